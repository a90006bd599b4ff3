#pragma once
// The screen recorder: one GIF recording at a time. It owns the state machine, the frame
// clock, the elapsed-time and FPS clocks, the time limit, the frame list and the two frame
// tasks; it asks its grabber for each frame and hands the list to the optimizer, which
// passes kept frames on to the disk task and the encoder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/clock/clock_gen.h"
#include "platform/threading/dispatcher.h"
#include "platform/ui/geometry.h"
#include "recording/engine/error_manager.h"
#include "recording/engine/error_manager_support.h"
#include "recording/engine/frame_list.h"
#include "recording/engine/frame_output_parameters.h"
#include "recording/engine/frame_tasks.h"
#include "recording/engine/grabber.h"
#include "recording/engine/optimizer.h"
#include "recording/engine/record_state.h"
#include "recording/engine/waitable_timer.h"

namespace qv {

enum TRecorderTaskRequest {
  rtrNone,
  rtrCapture,
  rtrPause,
  rtrResume,
  rtrStop,
  rtrAbort,
  rtrAbortWithError
};

enum TScreenRecorderCaptureMode { srcmLimitedTime, srcmTimeless };

using TTimeProgress = std::function<void(TObject* sender, uint32_t passingTime)>;
using TOnFPS = std::function<void(TObject* sender, double fps)>;
using TOnErrorProc = std::function<void(
    TRecorderModuleType errorType, const TRecorderErrorDetail& detail, const std::string& message)>;

class TCustomScreenRecorder : public TErrorManagerSupportBase,
                              public INotifierRecipient,
                              public ISimpleRelationObject {
 public:
  using TClockFactory = std::function<std::unique_ptr<TCustomClockGen>()>;
  using TCounter = std::function<int64_t()>;

  explicit TCustomScreenRecorder(TComponent* owner = nullptr,
                                 TMainThreadDispatcher& dispatcher = MainThread());
  // Stops the clocks (waiting for a tick in progress), stops the optimizer and the
  // encoder, drains the frame tasks, and only then frees the frames.
  ~TCustomScreenRecorder() override;

  std::string ClassName() const override { return "TCustomScreenRecorder"; }

  // Raise when the recorder cannot start; a start that fails later ends in rsAborted.
  void CaptureScreen();
  void CaptureScreenInfinite();
  // These four do nothing while a start, resume, pause, stop or abort is under way (its
  // waits serve the workers, and a worker's call may ask for another one).
  void PauseCapture();
  void ResumeCapture();
  void StopCapture();
  void AbortCapture();

  TRecordState RecordState() const { return FRecordState.load(); }

  TFrameOutputParameters& FrameOutputParameters() { return FFrameOutputParameters; }
  void SetFrameOutputParameters(const TFrameOutputParameters& value) {
    FFrameOutputParameters.Assign(value);
  }
  uint16_t RecordTime() const { return FRecordTime; }
  // Below 1000 or above 12000 ms is stored as 12000.
  void SetRecordTime(int value);
  int FramePerSecond() const { return FFramePerSecond; }
  void SetFramePerSecond(int value) { FFramePerSecond = value; }
  TCustomGrabber* Grabber() const { return FGrabber; }
  void SetGrabber(TCustomGrabber* value);
  TCustomOptimizer* Optimizer() const { return FOptimizer; }
  void SetOptimizer(TCustomOptimizer* value);
  bool UseFPSCalculation = true;

  TErrorManager& OwnErrorManager() { return FOwnErrorManager; }

  // Diagnostics.
  int readcount() const { return FrameList.Count(); }
  double totaldelay() const { return totald; }
  int totalesc_() const { return totalesc.load(); }
  int64_t RemainingRecordTime() const { return FRemainingRecordTime; }
  // Ticks of this recording whose grab failed (their frame was left out: the one before
  // stays on the screen for longer).
  int FailedGrabCount() const { return FFailedGrabs.load(); }
  TFrameList& Frames() { return FrameList; }
  // The frames of this recording handed on to be written: those the encoder will hold.
  int64_t FramesSentToDisk() const { return FFramesSentToDisk.load(); }

  void ReceiveNotification(TObject* sender, TNotificationType type) override;
  std::string RelationClassName() const override { return ClassName(); }
  bool IsRecorderRelation() const override { return true; }

  TNotifyEvent OnBegin;
  TNotifyEvent OnPaused;
  TNotifyEvent OnResume;
  TNotifyEvent OnCaptured;
  TNotifyEvent OnAborted;
  TTimeProgress OnTimeProgress;
  TOnErrorProc OnError;
  TOnFPS OnFPS;
  // A frame file could not be written (a full disk, any write error): no frame is written
  // after it, the ones before stay. On the writing thread; without it the failure goes to
  // OnError.
  std::function<void(TObject* sender, const std::string& reason)> OnFrameWriteFailed;
  // Writes the frame files; the bitmap's own SaveToFile unless replaced. Set before a start.
  TFrameWriter FrameWriter;

  // Makes the three clocks; the periodic clock of the platform unless replaced.
  TClockFactory ClockFactory;
  // The performance counter, in TPerformanceCalculator::Frequency() ticks per second.
  TCounter PerformanceCounter;

 protected:
  virtual bool IsSavingToDisk() const { return FFrameOutputParameters.SaveKind == fskToDisk; }
  virtual bool IsLimitedTime() const {
    return CaptureMode == srcmLimitedTime && WaitableTimer_CaptureTimeOut != nullptr;
  }
  virtual void HandleError(TObject* sender, const std::exception& e);

 private:
  void Start(TScreenRecorderCaptureMode mode);
  void CheckCanStart() const;
  void InitFrameClock();
  void InitPassingTimeClock();
  void InitCaptureTimeOut();
  void StartFPSClock();
  void FreeClocks();
  void DisableClocks();
  void BeginCapture();
  void EndCapture();
  void UpdateOutputSize();
  void StartFramesToDiskTask();
  void StopFramesToDiskTask();
  void StartFramesRemoveTask();
  void StopFramesRemoveTask();
  void ReleaseFrames();
  void StopWorkersOnFrames();
  // Registers (or removes) every overlay item drawn into the grabber's frames, through any
  // depth of items, for the grabber's output size changes.
  void UpdateOverlayNotifications(bool add);
  void LeaveErrorManager(TErrorManagerSupportBase& component) const;

  void OnClockGen_Frame_Tick();
  void OnClockGen_PassingTime_Tick();
  void OnClockGen_FPS_Tick();
  void CaptureTimeOut();
  void GrabFailed();
  void AddFrame(std::unique_ptr<TFrameBitmap> bitmap, double delay);
  // A bitmap of the output size for the next grab: one the tasks let go of when there is
  // one, since a new one costs a page fault per 4 KB (a third of a full-HD frame's time).
  std::unique_ptr<TFrameBitmap> TakeBitmap();
  void KeepBitmap(std::unique_ptr<TFrameBitmap> bitmap);
  void EmptyBitmapPool();
  void FrameEncoded(PFrameStream frame);
  void FrameDropped(PFrameStream frame);
  void FrameSendToDisk(PFrameStream frame);
  int64_t Milliseconds(int64_t counterTicks) const;

  TMainThreadDispatcher& FDispatcher;
  TErrorManager FOwnErrorManager;
  std::unique_ptr<TThreadFramesToDisk> FramesToDiskTask;
  std::unique_ptr<TThreadFrameRemoveTask> FramesRemoveTask;
  std::mutex FTasksLock;    // the two task pointers, read by the frame events' threads
  std::mutex FReleaseLock;  // ReleaseFrames may run on the encoder's watcher
  std::mutex FPoolLock;
  std::vector<std::unique_ptr<TFrameBitmap>> FBitmapPool;  // under FPoolLock
  TFrameList FrameList;
  int CurrentFrameCount = 0;
  int TempFrameCount = 0;
  std::atomic<int64_t> FFramesSentToDisk{0};
  TRect CaptureArea;
  TSize OutputSize;
  TFramePixelFormat FramePixelFormat = fpf32Bit;
  TRecorderTaskRequest RecorderTaskRequest = rtrNone;
  TScreenRecorderCaptureMode CaptureMode = srcmLimitedTime;
  int64_t FRemainingRecordTime = 0;  // signed: a segment may outlast what remained
  std::atomic<bool> IsStopSignal{false};
  bool FInTransition = false;  // main thread: BeginCapture or EndCapture is running
  int64_t FirstStartTime = 0, NextStartTime = 0, PauseTime = 0, TotalStandByTime = 0;
  std::unique_ptr<TCustomClockGen> ClockGen_Frame_Tick, ClockGen_FPS_Tick,
      ClockGen_PassingTime_Tick;
  std::unique_ptr<TWaitableTimer> WaitableTimer_CaptureTimeOut;
  int FFramePerSecond = 0;
  uint16_t FRecordTime = 0;
  std::atomic<TRecordState> FRecordState{rsNone};
  TFrameOutputParameters FFrameOutputParameters;
  TCustomGrabber* FGrabber = nullptr;
  TCustomOptimizer* FOptimizer = nullptr;
  std::mutex CSectionForOutputSizeChanged;
  std::mutex CriticalSectionForSharedFPSCount;
  double totald = 0;
  std::atomic<int> totalesc{0};
  // The frame clock's thread only (reset before the clock starts): the current run of failed
  // grabs, and whether it has been reported.
  std::atomic<int> FFailedGrabs{0};
  int64_t FFailingSince = 0;
  bool FFailing = false;
  bool FFailureReported = false;
};

class TScreenRecorder : public TCustomScreenRecorder {
 public:
  using TCustomScreenRecorder::TCustomScreenRecorder;
  std::string ClassName() const override { return "TScreenRecorder"; }
};

}  // namespace qv
