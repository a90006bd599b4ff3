/*
 * Records a screen as timed frames: a frame clock grabs bitmaps into FrameList, which the
 * optimizer walks while other tasks write frames to disk or release them. Start prepares the
 * clocks and sets a request; BeginCapture and EndCapture act on that request, move FRecordState
 * and fire the matching event. Callbacks on each frame lead to the disk and remove tasks, and
 * released bitmaps return to a small pool for later grabs. Teardown depends on order: clocks off,
 * optimizer and encoder ended, disk task ended, and then the frames freed.
 */
#include "recording/engine/screen_recorder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "recording/engine/frame_delay.h"
#include "recording/engine/grabber_overlay.h"
#include "recording/engine/recorder_misc.h"

namespace qv {

namespace {

// A failed grab is usually a moment of a secure desktop (Ctrl+Alt+Del, an elevation prompt);
// only a screen that stays unreadable this long ends the recording.
constexpr int64_t kPersistentGrabFailureMs = 1000;

// Accepts an empty pointer, so the clocks can be turned off before they were made or after
// FreeClocks.
template <class T>
void Disable(const std::unique_ptr<T>& clock) {
  if (clock) clock->SetEnabled(false);
}

// Marks a state change under way for as long as it runs, nested ones included.
class TTransition {
 public:
  // Remembers the old value, so an inner transition leaves the flag set and it drops when the
  // outermost one ends. While it is set, pause, resume, stop and abort requests return without
  // effect.
  explicit TTransition(bool& flag) : FFlag(flag), FOld(flag) { FFlag = true; }
  ~TTransition() { FFlag = FOld; }
  TTransition(const TTransition&) = delete;
  TTransition& operator=(const TTransition&) = delete;

 private:
  bool& FFlag;
  const bool FOld;
};

}  // namespace

TCustomScreenRecorder::TCustomScreenRecorder(TComponent* owner, TMainThreadDispatcher& dispatcher)
    : TErrorManagerSupportBase(owner), FDispatcher(dispatcher) {
  // Errors sent to the recorder's own manager come back through HandleError to OnError.
  FOwnErrorManager.OnException = [this](TObject* sender, const std::exception& e) {
    HandleError(sender, e);
  };
  SetErrorManager(&FOwnErrorManager);
  // Frames of 32 bits per pixel: the grabber's resize works on 4 channels.
  FFrameOutputParameters.PixelFormat = fpf32Bit;
  // The factory keeps a reference to the dispatcher, which therefore has to outlive the recorder.
  ClockFactory = [&dispatcher] { return std::make_unique<TTLClockGen>(dispatcher); };
  PerformanceCounter = &TPerformanceCalculator::GetPerformanceCounter;
}

// The clocks go first so that no new frame arrives, then the readers of the frames, then the
// frames. The optimizer is detached after that, because StopWorkersOnFrames reaches both it and
// its encoder through FOptimizer. Cancel comes last, for calls the ticks left with the dispatcher
// under this recorder.
TCustomScreenRecorder::~TCustomScreenRecorder() {
  IsStopSignal.store(true);
  FreeClocks();
  StopWorkersOnFrames();
  StopFramesToDiskTask();
  ReleaseFrames();
  SetGrabber(nullptr);
  SetOptimizer(nullptr);
  FDispatcher.Cancel(this);
}

// Nothing may read the frames once they are freed: the optimizer's pass and an encoder
// still working through them end first.
void TCustomScreenRecorder::StopWorkersOnFrames() {
  if (!FOptimizer) return;
  // The pass hands frames to the encoder, so it ends first; afterwards the encoder can be aborted,
  // waited for and emptied without a new frame coming in.
  FOptimizer->Stop(true);
  if (TCustomEncoder* encoder = FOptimizer->Encoder()) {
    encoder->AbortEncoder();
    encoder->WaitForWorkingThread(InfiniteTimeout);
    encoder->ClearTaskList();
  }
  FOptimizer->SetTaskList(nullptr);
}

void TCustomScreenRecorder::SetRecordTime(int value) {
  // Out of range on either side means 12000: 500 and 20000 both become 12000, while 5000 stays.
  // The result fits the 16-bit field.
  FRecordTime = static_cast<uint16_t>(value < 1000 || value > 12000 ? 12000 : value);
}

// A component let go may outlive the recorder: it must not report to the recorder's manager.
void TCustomScreenRecorder::LeaveErrorManager(TErrorManagerSupportBase& component) const {
  TErrorManager* const manager = component.ErrorManager();
  // Matches the manager now in use as well as the built-in one; a component that was given some
  // other manager keeps it.
  if (manager && (manager == ErrorManager() || manager == &FOwnErrorManager))
    component.SetErrorManager(nullptr);
}

void TCustomScreenRecorder::SetGrabber(TCustomGrabber* value) {
  if (value == FGrabber) return;
  const TNotificationRecipient me = AsRecipient();
  if (FGrabber) {
    FGrabber->DeleteNotification(ntOutputSizeChanged, me);
    FGrabber->SetSimpleRelationObject(nullptr);
    // Has to run before FGrabber changes, since it takes the items off whatever FGrabber points
    // to. The old grabber must still be alive here.
    UpdateOverlayNotifications(false);
    LeaveErrorManager(*FGrabber);
  }
  FGrabber = value;
  if (FGrabber) {
    FGrabber->RegisterNotification(ntOutputSizeChanged, me);
    FGrabber->SetSimpleRelationObject(this);
  }
}

// Every item, however deep in a chain of items, sizes its picture for this grabber's output.
void TCustomScreenRecorder::UpdateOverlayNotifications(bool add) {
  if (!FGrabber) return;
  // The list grows while it is walked, hence the index instead of an iterator. A grabber already
  // listed is not added again, which ends the walk on a cycle: if A shows B and B shows A, the
  // list stops at those two.
  std::vector<TCustomGrabber*> grabbers{FGrabber};
  for (size_t g = 0; g < grabbers.size(); ++g) {
    TGrabberOverlays& items = grabbers[g]->Overlay().Overlays();
    for (int i = 0; i < items.Count(); ++i) {
      TGrabberOverlayItem& item = items.Items(i);
      // Taken off first, so that an item registered before is registered once.
      FGrabber->DeleteNotification(ntOutputSizeChanged, item.AsRecipient());
      if (add) FGrabber->RegisterNotification(ntOutputSizeChanged, item.AsRecipient());
      TCustomGrabber* inner = item.Grabber();
      if (inner && std::find(grabbers.begin(), grabbers.end(), inner) == grabbers.end())
        grabbers.push_back(inner);
    }
  }
}

void TCustomScreenRecorder::SetOptimizer(TCustomOptimizer* value) {
  if (value == FOptimizer) return;
  const TNotificationRecipient me = AsRecipient();
  if (FOptimizer) {
    FOptimizer->DeleteNotification(ntCheckLastStatusOfRemovingFrames, me);
    LeaveErrorManager(*FOptimizer);  // and the optimizer's encoder with it
    if (FOptimizer->Encoder()) LeaveErrorManager(*FOptimizer->Encoder());
  }
  FOptimizer = value;
  if (FOptimizer) FOptimizer->RegisterNotification(ntCheckLastStatusOfRemovingFrames, me);
}

void TCustomScreenRecorder::CaptureScreen() {
  Start(srcmLimitedTime);
}

void TCustomScreenRecorder::CaptureScreenInfinite() {
  Start(srcmTimeless);
}

void TCustomScreenRecorder::CheckCanStart() const {
  // A paused recording cannot be started anew; it has to be resumed, stopped or aborted first.
  const TRecordState state = RecordState();
  if (state != rsNone && state != rsAborted && state != rsFinished)
    throw std::runtime_error("Recorder not starting, because operation state is running");
  if (!FGrabber) throw std::runtime_error("Recorder not starting, because Grabber not assigned");
  if (!FOptimizer)
    throw std::runtime_error("Recorder not starting, because Optimizer not assigned");
  if (IsSavingToDisk() && FFrameOutputParameters.SaveFolderPath.empty())
    throw std::runtime_error("Recorder not starting, because frames folder not assigned");
}

void TCustomScreenRecorder::Start(TScreenRecorderCaptureMode mode) {
  CheckCanStart();
  // Set before InitCaptureTimeOut, which uses it as the timer's interval.
  if (mode == srcmLimitedTime) FRemainingRecordTime = FRecordTime;
  InitFrameClock();
  InitPassingTimeClock();
  if (mode == srcmLimitedTime) InitCaptureTimeOut();
  CaptureMode = mode;
  RecorderTaskRequest = rtrCapture;
  UpdateOverlayNotifications(true);
  // The clocks exist but are still off; BeginCapture turns them on. Failures up to this point are
  // thrown to the caller, while those inside BeginCapture's try block go to the error manager.
  BeginCapture();
}

void TCustomScreenRecorder::InitFrameClock() {
  try {
    // Caught below and replaced by the one timer message. On a fresh start this also keeps a zero
    // rate from reaching the division by FFramePerSecond in BeginCapture.
    if (FFramePerSecond <= 0) throw std::invalid_argument("FramePerSecond");
    if (!ClockGen_Frame_Tick) ClockGen_Frame_Tick = ClockFactory();
    // A clock kept from before is turned off before its handler and rate are replaced.
    ClockGen_Frame_Tick->SetEnabled(false);
    ClockGen_Frame_Tick->OnClock = [this](TObject*) { OnClockGen_Frame_Tick(); };
    ClockGen_Frame_Tick->SetRate(FFramePerSecond);
  } catch (const std::exception&) {
    // Dropped on failure, so no half-configured clock is left for a later start to reuse.
    ClockGen_Frame_Tick.reset();
    throw std::runtime_error("FPS Timer not initialize");
  }
}

void TCustomScreenRecorder::InitPassingTimeClock() {
  try {
    if (!ClockGen_PassingTime_Tick) ClockGen_PassingTime_Tick = ClockFactory();
    ClockGen_PassingTime_Tick->SetEnabled(false);
    ClockGen_PassingTime_Tick->OnClock = [this](TObject*) { OnClockGen_PassingTime_Tick(); };
    ClockGen_PassingTime_Tick->SetRate(1);
  } catch (const std::exception&) {
    ClockGen_PassingTime_Tick.reset();
    throw std::runtime_error("PassingTime Timer not initialize");
  }
}

void TCustomScreenRecorder::InitCaptureTimeOut() {
  try {
    if (FRecordTime < 1000) throw std::invalid_argument("RecordTime");
    if (!WaitableTimer_CaptureTimeOut)
      WaitableTimer_CaptureTimeOut = std::make_unique<TWaitableTimer>(FDispatcher);
    WaitableTimer_CaptureTimeOut->SetEnabled(false);
    WaitableTimer_CaptureTimeOut->OnTimer = [this](TObject*) { CaptureTimeOut(); };
    // The remaining time, not FRecordTime: after a resume the timer covers just what earlier
    // segments left over.
    WaitableTimer_CaptureTimeOut->SetInterval(static_cast<uint32_t>(FRemainingRecordTime));
    // CaptureTimeOut leads through StopCapture and EndCapture to FreeClocks, which destroys this
    // very timer; bear that in mind before changing how the call is delivered.
    WaitableTimer_CaptureTimeOut->SetSyncMethod(smQueue);
    WaitableTimer_CaptureTimeOut->SetDebugName("TWaitableTimer.CaptureTimeOut");
  } catch (const std::exception&) {
    WaitableTimer_CaptureTimeOut.reset();
    throw std::runtime_error("Capture Timeout Timer not initialize");
  }
}

void TCustomScreenRecorder::StartFPSClock() {
  Disable(ClockGen_FPS_Tick);
  ClockGen_FPS_Tick.reset();
  {
    std::lock_guard lock(CriticalSectionForSharedFPSCount);
    // BeginCapture zeroes CurrentFrameCount for the segment, so both counters start level and the
    // first difference is not negative.
    TempFrameCount = 0;
  }
  ClockGen_FPS_Tick = ClockFactory();
  ClockGen_FPS_Tick->OnClock = [this](TObject*) { OnClockGen_FPS_Tick(); };
  ClockGen_FPS_Tick->SetRate(1);
  ClockGen_FPS_Tick->SetEnabled(true);
}

// Turning a clock off waits for its tick in progress, so no frame arrives afterwards.
void TCustomScreenRecorder::DisableClocks() {
  Disable(ClockGen_Frame_Tick);
  Disable(ClockGen_PassingTime_Tick);
  Disable(ClockGen_FPS_Tick);
  Disable(WaitableTimer_CaptureTimeOut);
}

void TCustomScreenRecorder::FreeClocks() {
  // All clocks are off before the first is destroyed, so no tick is still running in an object
  // being freed.
  DisableClocks();
  ClockGen_FPS_Tick.reset();
  ClockGen_Frame_Tick.reset();
  WaitableTimer_CaptureTimeOut.reset();
  ClockGen_PassingTime_Tick.reset();
}

int64_t TCustomScreenRecorder::Milliseconds(int64_t counterTicks) const {
  // Truncates to whole milliseconds: 1999.9 ms counts as 1999.
  return static_cast<int64_t>(static_cast<double>(counterTicks) /
                              static_cast<double>(TPerformanceCalculator::Frequency()) * 1000.0);
}

// Both callers hold CSectionForOutputSizeChanged, the lock under which TakeBitmap reads
// OutputSize; a new caller must do the same.
void TCustomScreenRecorder::UpdateOutputSize() {
  const TSize size = FGrabber->SyncOutputSize();
  OutputSize = size;
}

void TCustomScreenRecorder::BeginCapture() {
  if (RecorderTaskRequest != rtrCapture && RecorderTaskRequest != rtrResume) return;
  const TRecordState state = RecordState();
  if (state == rsRunning || state == rsFinalizing) return;
  // The state, not the request, decides whether this continues a recording.
  const bool resume = state == rsPaused;
  // NextStartTime moves with each resume, so the difference is the length of the last segment
  // alone. Of 12000 ms, a segment of 5000 leaves 7000; a next one of 7020 would leave -20, which
  // becomes 0.
  if (resume && CaptureMode == srcmLimitedTime) {
    // What the segment just ended used may reach or pass what remained: nothing is left,
    // and the recording ends as the time limit would have ended it.
    FRemainingRecordTime =
        std::max<int64_t>(0, FRemainingRecordTime - Milliseconds(PauseTime - NextStartTime));
    if (FRemainingRecordTime == 0) {
      // The state is still rsPaused, which EndCapture accepts, so the recording finishes through
      // the normal stop path and fires OnCaptured.
      RecorderTaskRequest = rtrStop;
      EndCapture();
      return;
    }
  }
  try {
    const TTransition transition(FInTransition);
    totalesc.store(0);
    FFailing = false;
    // These two survive a pause, so a lasting failure is reported once per recording. FFailing is
    // reset for each segment, which keeps paused time from counting as time without a picture.
    if (!resume) {
      FFailedGrabs.store(0);
      FFailureReported = false;
    }
    FrameList.SetFirstAddMode();
    {
      FGrabber->Lock();
      CaptureArea = FGrabber->SyncClientArea();
      std::lock_guard lock(CSectionForOutputSizeChanged);
      UpdateOutputSize();
      FGrabber->UnLock();
    }
    FramePixelFormat = FFrameOutputParameters.PixelFormat;
    // Integer division gives the nominal frame time in whole milliseconds: 30 frames per second
    // give 33, 60 give 16.
    TFrameDelay::Start(1000 / FFramePerSecond);
    {
      std::lock_guard lock(CriticalSectionForSharedFPSCount);
      CurrentFrameCount = 0;
    }
    if (resume) {
      // The pause freed the clocks, so they are built again here.
      InitFrameClock();
      InitPassingTimeClock();
      if (CaptureMode == srcmLimitedTime) InitCaptureTimeOut();
      NextStartTime = PerformanceCounter();
      // Adds up the paused time while FirstStartTime stays put. Started at 0 s, paused at 5 and
      // resumed at 8, the recording has 3 s of standby, and a tick at 10 s reports 7 s.
      TotalStandByTime += NextStartTime - PauseTime;
    } else {
      TotalStandByTime = 0;
      FirstStartTime = NextStartTime = PerformanceCounter();
    }
    FRecordState.store(rsRunning);
    RecorderTaskRequest = rtrNone;
    // Must be cleared before the frame clock is enabled: EndCapture left it set, and a tick that
    // finds it set grabs nothing.
    IsStopSignal.store(false);
    // Done once per recording, because a pause leaves the optimizer's pass and the frame tasks
    // running, and the optimizer refuses new parameters or another list during a pass.
    if (!resume) {
      FOptimizer->SetOptimizerParameters(TCustomOptimizer::MakeOptimizerParameters(
          FFrameOutputParameters.PixelFormat, FFramePerSecond));
      FOptimizer->SetTaskList(&FrameList);
      FOptimizer->SetErrorManager(ErrorManager());
      FGrabber->SetErrorManager(ErrorManager());
      FFramesSentToDisk.store(0);
      if (IsSavingToDisk()) StartFramesToDiskTask();
      // Both tasks have to exist before the first tick: AddFrame takes the writer state from the
      // disk task, and the frame callbacks pass over a task that is not there.
      StartFramesRemoveTask();
    }
    ClockGen_Frame_Tick->SetEnabled(true);
    ClockGen_PassingTime_Tick->SetEnabled(true);
    if (UseFPSCalculation) StartFPSClock();
    if (IsLimitedTime()) WaitableTimer_CaptureTimeOut->SetEnabled(true);
  } catch (const std::exception& e) {
    BroadcastError(e, TRecorderException::Create, "BeginCapture", typeid(*this), resUnknown);
    if (!resume) {
      // A fresh start that failed half-way must not leave a recording that records nothing:
      // it is aborted, with what it had started.
      FRecordState.store(rsRunning);
      // EndCapture acts only on a running or paused recording, which is why the state was forced
      // to rsRunning just above.
      RecorderTaskRequest = rtrAbortWithError;
      EndCapture();
    }
    return;
  }
  // Fired after the transition has ended, so a handler may itself pause or stop the recording.
  if (resume) {
    if (OnResume) OnResume(this);
  } else if (OnBegin) {
    OnBegin(this);
  }
}

void TCustomScreenRecorder::EndCapture() {
  // Copied because RecorderTaskRequest is reset to rtrNone half-way, while later steps still
  // depend on it.
  const TRecorderTaskRequest request = RecorderTaskRequest;
  if (request != rtrPause && request != rtrStop && request != rtrAbort &&
      request != rtrAbortWithError)
    return;
  const TRecordState state = RecordState();
  if (state != rsRunning && state != rsPaused) return;
  const bool aborting = request == rtrAbort || request == rtrAbortWithError;
  try {
    const TTransition transition(FInTransition);
    // Raised before the clocks are turned off, so a tick that starts in between returns without
    // grabbing.
    IsStopSignal.store(true);
    DisableClocks();
    TFrameDelay::Stop();
    bool realTime = false;
    if (request != rtrPause) {
      TCustomEncoder* encoder = FOptimizer ? FOptimizer->Encoder() : nullptr;
      realTime = encoder && encoder->EncoderStartTime() == estRealTime;
      // Waits until the pass has gone through the rest of the list. The disk task is stopped after
      // it, since the pass is still handing frames to that task until then.
      if (FOptimizer) FOptimizer->SendFinalizerSignal(true);
      StopFramesToDiskTask();
    }
    if (request == rtrStop) {
      FRecordState.store(rsFinalizing);
    } else if (request == rtrPause) {
      // Taken once the clocks are off; it closes the segment for both the remaining time and the
      // standby time.
      PauseTime = PerformanceCounter();
      FRecordState.store(rsPaused);
    } else {
      FRecordState.store(rsAborted);
    }
    RecorderTaskRequest = rtrNone;
    FreeClocks();
    if (request != rtrPause) EmptyBitmapPool();  // no more grabs; the memory goes back
    if (request != rtrPause) {
      // Only once the optimizer has finished: it adds the delays of dropped frames.
      double sum = 0;
      // Dropped frames are left out because their delay already sits in the frame that was kept.
      // With three frames of 33 ms and the second dropped, the first holds 66, and 66 + 33 = 99 is
      // still the full length.
      std::vector<PFrameStream>& list = FrameList.LockList();
      for (PFrameStream frame : list)
        if (frame && !frame->Dropped()) sum += frame->FrameDelay;
      FrameList.UnLockList();
      totald = sum;
    }
    if (aborting) {
      // An encoder that the finaliser did not reach (its optimizer had ended) may still read
      // a frame: it lets go before any frame is released.
      if (TCustomEncoder* encoder = FOptimizer ? FOptimizer->Encoder() : nullptr;
          encoder && encoder->IsRunning())
        encoder->AbortEncoder();
      // The pointers are copied so that the list's lock is not held while the frames are marked as
      // encoded.
      std::vector<PFrameStream> frames;
      {
        std::vector<PFrameStream>& list = FrameList.LockList();
        frames = list;
        FrameList.UnLockList();
      }
      for (PFrameStream frame : frames)
        if (frame && !frame->Removed.load()) frame->SetEncoded(true);
      if (FOptimizer && FOptimizer->Encoder()) FOptimizer->Encoder()->ClearTaskList();
    }
    // A real-time encoder has been finalised by now and an aborted recording needs no frames.
    // Otherwise they stay for an encoder the owner starts later, until
    // ntCheckLastStatusOfRemovingFrames or the destructor releases them.
    if ((realTime && request != rtrPause) || aborting) ReleaseFrames();
  } catch (const std::exception& e) {
    BroadcastError(e, TRecorderException::Create, "EndCapture", typeid(*this), resUnknown);
  }
  switch (RecordState()) {
    case rsFinalizing:
      // Set before the event, so that an OnCaptured handler already finds a state from which
      // CheckCanStart allows a new recording.
      FRecordState.store(rsFinished);
      if (OnCaptured) OnCaptured(this);
      break;
    case rsPaused:
      if (OnPaused) OnPaused(this);
      break;
    case rsAborted:
      if (OnAborted) OnAborted(this);
      break;
    default:
      break;
  }
}

void TCustomScreenRecorder::PauseCapture() {
  if (FInTransition || RecordState() != rsRunning) return;
  RecorderTaskRequest = rtrPause;
  EndCapture();
}

void TCustomScreenRecorder::ResumeCapture() {
  if (FInTransition || RecordState() != rsPaused) return;
  RecorderTaskRequest = rtrResume;
  BeginCapture();
}

void TCustomScreenRecorder::StopCapture() {
  const TRecordState state = RecordState();
  // A paused recording can be stopped or aborted directly, without resuming it first.
  if (FInTransition || (state != rsRunning && state != rsPaused)) return;
  RecorderTaskRequest = rtrStop;
  EndCapture();
}

void TCustomScreenRecorder::AbortCapture() {
  const TRecordState state = RecordState();
  if (FInTransition || (state != rsRunning && state != rsPaused)) return;
  RecorderTaskRequest = rtrAbort;
  EndCapture();
}

void TCustomScreenRecorder::CaptureTimeOut() {
  StopCapture();
}

void TCustomScreenRecorder::OnClockGen_Frame_Tick() {
  if (IsStopSignal.load()) {
    // Counts ticks that came after the stop signal.
    totalesc.fetch_add(1);
    return;
  }
  FGrabber->Lock();
  // Gives the grabber's lock back on each way out: the early return after a failed grab, an
  // exception and the normal end.
  struct TUnlock {
    TCustomGrabber& G;
    ~TUnlock() { G.UnLock(); }
  } unlock{*FGrabber};
  try {
    std::unique_ptr<TFrameBitmap> bitmap = TakeBitmap();
    if (!FGrabber->Grab(bitmap.get())) {
      GrabFailed();
      return;
    }
    FFailing = false;
    {
      std::lock_guard lock(CriticalSectionForSharedFPSCount);
      ++CurrentFrameCount;
    }
    // The delay is asked for only after a good grab. With ticks 33 ms apart and two failures in a
    // row, the next frame carries about 99 ms.
    AddFrame(std::move(bitmap), TFrameDelay::GetDelay());
  } catch (const std::exception& e) {
    BroadcastError(e, TRecorderException::Create, "OnClockGen_Frame_Tick", typeid(*this),
                   resUnknown);
  }
}

// No frame for this tick: the next good frame's delay covers the gap, so the picture before
// stays on for that long, as a repeated frame would. Reported once a run has lasted.
void TCustomScreenRecorder::GrabFailed() {
  FFailedGrabs.fetch_add(1);
  const int64_t now = PerformanceCounter();
  // Only the first failure of a run sets the start time; a good grab clears FFailing, so the next
  // failure begins a new run.
  if (!FFailing) {
    FFailing = true;
    FFailingSince = now;
  }
  // Failures at 0, 400 and 1000 ms are reported at the third, as 1000 is no longer below the
  // limit. A good grab at 500 would have restarted the count.
  if (FFailureReported || Milliseconds(now - FFailingSince) < kPersistentGrabFailureMs) return;
  FFailureReported = true;
  BroadcastError(std::runtime_error(FGrabber->LastGrabError()), TRecorderException::Create, "Grab",
                 typeid(*FGrabber), resUnknown);
}

namespace {

// A few frames' worth: the disk task gives back about one bitmap per tick.
constexpr size_t kBitmapPoolSize = 4;

}  // namespace

std::unique_ptr<TFrameBitmap> TCustomScreenRecorder::TakeBitmap() {
  TSize size;
  {
    // The size is copied under the lock, so width and height belong together even if the output
    // changes during a tick.
    std::lock_guard lock(CSectionForOutputSizeChanged);
    size = OutputSize;
  }
  const int bits = FramePixelFormatBits(FramePixelFormat);
  std::unique_ptr<TFrameBitmap> bitmap;
  {
    std::lock_guard lock(FPoolLock);
    if (!FBitmapPool.empty()) {
      bitmap = std::move(FBitmapPool.back());
      FBitmapPool.pop_back();
    }
  }
  // The grab writes every pixel: a kept bitmap of the right shape needs no clearing.
  if (bitmap && bitmap->Width() == size.cx && bitmap->Height() == size.cy &&
      bitmap->BitsPerPixel() == bits)
    return bitmap;
  // A pooled bitmap of another shape was already taken out and is freed by this assignment, so old
  // sizes drain from the pool one grab at a time.
  bitmap = std::make_unique<TFrameBitmap>(FramePixelFormat);
  bitmap->SetSize(size.cx, size.cy);
  return bitmap;
}

void TCustomScreenRecorder::KeepBitmap(std::unique_ptr<TFrameBitmap> bitmap) {
  if (!bitmap) return;
  std::lock_guard lock(FPoolLock);
  // The disk and remove tasks both return bitmaps here, hence the lock. With four already kept, a
  // fifth is simply freed.
  if (FBitmapPool.size() < kBitmapPoolSize) FBitmapPool.push_back(std::move(bitmap));
}

void TCustomScreenRecorder::EmptyBitmapPool() {
  // Declared before the lock, so it is destroyed after it: the bitmaps are freed with the pool
  // already unlocked.
  std::vector<std::unique_ptr<TFrameBitmap>> pool;
  std::lock_guard lock(FPoolLock);
  pool.swap(FBitmapPool);
}

void TCustomScreenRecorder::AddFrame(std::unique_ptr<TFrameBitmap> bitmap, double delay) {
  auto frame = std::make_unique<TFrameStream>(
      FFrameOutputParameters.SaveKind == fskToMemory ? fstMemory : fstDisk);
  frame->FrameDelay = delay;
  frame->FrameBitmap = std::move(bitmap);
  // The handlers are set before Add because the optimizer's thread may take the frame as soon as
  // it is listed.
  frame->OnEncoded = [this](PFrameStream f) { FrameEncoded(f); };
  frame->OnDropped = [this](PFrameStream f) { FrameDropped(f); };
  frame->OnSendToDisk = [this](PFrameStream f) { FrameSendToDisk(f); };
  {
    std::lock_guard lock(FTasksLock);
    if (FramesToDiskTask) frame->DiskWriter = FramesToDiskTask->WriterState();
  }
  // Ownership passes to the list here; the frame must not be touched afterwards.
  FrameList.Add(frame.release());
}

void TCustomScreenRecorder::FrameEncoded(PFrameStream frame) {
  // Held across AddTask so that the task cannot be taken away and destroyed meanwhile. Once it has
  // been stopped the pointer is empty and the call does nothing.
  std::lock_guard lock(FTasksLock);
  if (FramesRemoveTask) FramesRemoveTask->AddTask(frame);
}

void TCustomScreenRecorder::FrameDropped(PFrameStream frame) {
  std::lock_guard lock(FTasksLock);
  if (FramesRemoveTask) FramesRemoveTask->AddTask(frame);
}

void TCustomScreenRecorder::FrameSendToDisk(PFrameStream frame) {
  // Counts frames handed over, not finished writes.
  FFramesSentToDisk.fetch_add(1);
  std::lock_guard lock(FTasksLock);
  if (FramesToDiskTask) FramesToDiskTask->AddTask(frame);
}

void TCustomScreenRecorder::OnClockGen_PassingTime_Tick() {
  const double ms = static_cast<double>(PerformanceCounter() - FirstStartTime - TotalStandByTime) /
                    static_cast<double>(TPerformanceCalculator::Frequency()) * 1000.0;
  // Rounds halves up: 999.5 ms is reported as 1000.
  const uint32_t passing = TPerformanceCalculator::RoundMiliSeconds(ms, 0.5);
  FDispatcher.Synchronize(this, [this, passing] {
    if (OnTimeProgress) OnTimeProgress(this, passing);
  });
}

void TCustomScreenRecorder::OnClockGen_FPS_Tick() {
  int fps;
  {
    std::lock_guard lock(CriticalSectionForSharedFPSCount);
    // Frames since the previous tick: totals of 90 and then 120 give 30.
    fps = CurrentFrameCount - TempFrameCount;
    TempFrameCount = CurrentFrameCount;
  }
  FDispatcher.Queue(this, [this, fps] {
    if (OnFPS) OnFPS(this, fps);
  });
}

void TCustomScreenRecorder::StartFramesToDiskTask() {
  auto task = std::make_unique<TThreadFramesToDisk>();
  task->FolderPath = FFrameOutputParameters.SaveFolderPath;
  task->OnBitmapReleased = [this](std::unique_ptr<TFrameBitmap> b) { KeepBitmap(std::move(b)); };
  task->OnErrorProc = [this](const std::string& message) {
    BroadcastError(std::runtime_error(message), TRecorderException::Create,
                   "FramesToDiskTaskErrorProc", typeid(*this), resUnknown);
  };
  task->Writer = FrameWriter;
  // Decided when the task starts: an OnFrameWriteFailed handler assigned later has no effect on
  // this recording.
  if (OnFrameWriteFailed)
    task->OnWriteFailed = [this](const std::string& reason) { OnFrameWriteFailed(this, reason); };
  task->Start();
  // The task is configured and started before it is published, so frame callbacks cannot reach a
  // half-built one.
  std::lock_guard lock(FTasksLock);
  FramesToDiskTask = std::move(task);
}

void TCustomScreenRecorder::StopFramesToDiskTask() {
  std::unique_ptr<TThreadFramesToDisk> task;
  {
    std::lock_guard lock(FTasksLock);
    // Taken out under the lock but waited for without it, so frame callbacks that need FTasksLock
    // are not held up for the whole wait. A second call finds nothing and returns.
    task = std::move(FramesToDiskTask);
  }
  if (!task) return;
  task->TerminateProcess();
  task->WaitFor(InfiniteTimeout);
}

void TCustomScreenRecorder::StartFramesRemoveTask() {
  // A recording that kept its frames also kept its remove task, which is ended before a new one
  // replaces it.
  StopFramesRemoveTask();
  auto task = std::make_unique<TThreadFrameRemoveTask>();
  task->OnBitmapReleased = [this](std::unique_ptr<TFrameBitmap> b) { KeepBitmap(std::move(b)); };
  task->OnErrorProc = [this](const std::string& message) {
    BroadcastError(std::runtime_error(message), TRecorderException::Create,
                   "FramesRemoveTaskErrorProc", typeid(*this), resUnknown);
  };
  task->Start();
  std::lock_guard lock(FTasksLock);
  FramesRemoveTask = std::move(task);
}

void TCustomScreenRecorder::StopFramesRemoveTask() {
  std::unique_ptr<TThreadFrameRemoveTask> task;
  {
    std::lock_guard lock(FTasksLock);
    task = std::move(FramesRemoveTask);
  }
  if (!task) return;
  task->TerminateProcess();
  task->WaitFor(InfiniteTimeout);
}

void TCustomScreenRecorder::ReleaseFrames() {
  // EndCapture, a notification and the destructor can all come here, so they take turns. The
  // remove task ends before the frames it works on are freed, and the pool is emptied last because
  // that task may still have returned bitmaps to it.
  std::lock_guard lock(FReleaseLock);
  StopFramesRemoveTask();
  FreeFrames(FrameList);
  EmptyBitmapPool();
}

void TCustomScreenRecorder::ReceiveNotification(TObject*, TNotificationType type) {
  if (!IsRunTime()) return;
  if (type == ntOutputSizeChanged && FGrabber) {
    std::lock_guard lock(CSectionForOutputSizeChanged);
    // TakeBitmap picks up the new size at the next tick; frames already grabbed keep theirs.
    UpdateOutputSize();
  } else if (type == ntCheckLastStatusOfRemovingFrames) {
    ReleaseFrames();
  }
}

void TCustomScreenRecorder::HandleError(TObject*, const std::exception& e) {
  if (!OnError) return;
  // A recorder exception carries its module and place; anything else is passed on as rmtUnknown
  // with an empty detail.
  if (const auto* x = dynamic_cast<const TCustomRecorderException*>(&e)) {
    OnError(x->ModuleType(), x->ErrorDetail(), x->what());
  } else {
    OnError(rmtUnknown, TRecorderErrorDetail{}, e.what());
  }
}

}  // namespace qv
