/*
 * Hands recorded frames from the task list to the encoder on a thread of its own, one by one or
 * with runs of equal frames merged into one longer frame. SendStarterSignal, also triggered by the
 * list's first frame, resets the flags, starts the encoder unless that waits for its own signal,
 * and then starts a pass. SendFinalizerSignal lets the pass work off the list and finalises the
 * encoder, while Stop ends the pass at its next check. FIsRunning bars changes to the parameters
 * and the list during a pass, and FPassDone releases those who wait for its end.
 */
#include "recording/engine/optimizer.h"

#include <chrono>

#include "platform/threading/thread.h"
#include "recording/engine/recorder_misc.h"

namespace qv {

namespace {

// A missing frame or bitmap gives an empty view instead of a null access.
TImageView ViewOf(PFrameStream frame) {
  return frame && frame->FrameBitmap ? frame->FrameBitmap->View() : TImageView{};
}

}  // namespace

TCustomOptimizer::TCustomOptimizer(TComponent* owner, TMainThreadDispatcher& dispatcher)
    : TErrorManagerSupportBase(owner), FDispatcher(dispatcher), FPassDone(dispatcher) {
  // Set from the start, so that a wait before the first pass, such as the destructor's, returns at
  // once.
  FPassDone.Set();
}

TCustomOptimizer::~TCustomOptimizer() {
  // The pass uses this object's members, so it is stopped, woken and joined first. Queued events
  // are cancelled after that, because a running pass could still queue more.
  FStopPromptly.store(true);
  WakePass();
  FPassDone.Wait();
  JoinPass();
  FDispatcher.Cancel(this);
  SetEncoder(nullptr);
}

void TCustomOptimizer::JoinPass() {
  // A thread cannot join itself, so a call from the pass's own thread does nothing.
  if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

bool TCustomOptimizer::SetOptimizerParameters(const TOptimizerParameters& parameters) {
  if (IsRunning()) return false;
  FOptimizerParameters = parameters;
  return true;
}

bool TCustomOptimizer::SetTaskList(TFrameList* taskList) {
  if (IsRunning()) return false;
  FTaskList = taskList;
  if (taskList) taskList->OnFirstAdd = [this](TObject* sender) { FirstAddHandler(sender); };
  return true;
}

void TCustomOptimizer::FirstAddHandler(TObject*) {
  if (!IsRunning()) SendStarterSignal();
}

void TCustomOptimizer::ErrorManagerChanged(TErrorManager* manager) {
  if (FEncoder) FEncoder->SetErrorManager(manager);
}

void TCustomOptimizer::SetEncoder(TCustomEncoder* value) {
  if (value == FEncoder) return;
  const TNotificationRecipient me = AsRecipient();
  if (FEncoder) FEncoder->DeleteNotification(ntCheckLastStatusOfRemovingFrames, me);
  FEncoder = value;
  if (FEncoder) {
    FEncoder->RegisterNotification(ntCheckLastStatusOfRemovingFrames, me);
    // A manager set before the encoder is handed over here, one set later by ErrorManagerChanged,
    // so either order works.
    if (ErrorManager()) FEncoder->SetErrorManager(ErrorManager());
  }
}

void TCustomOptimizer::ReceiveNotification(TObject* sender, TNotificationType type) {
  if (!IsRunTime() || type != ntCheckLastStatusOfRemovingFrames || sender != FEncoder) return;
  // Passed on with this optimizer as sender, so its recipients need not know the encoder.
  Notify(ntCheckLastStatusOfRemovingFrames);
}

bool TCustomOptimizer::SendStarterSignal() {
  if (IsRunning() || !FTaskList) return false;
  // The thread of an earlier pass stays joinable after it ends, and assigning to a joinable
  // std::thread would terminate the program.
  JoinPass();
  FDroppedFramesCount.store(0);
  // Both flags may still be set from the last run and would end the new pass early.
  FStop.store(false);
  FStopPromptly.store(false);
  if (OnStarting) OnStarting(this);
  if (!(FEncoder && FEncoder->EncoderStartTime() == estSignal)) StartEncoder();
  if (FOptimizerMode == omVFR) {
    StartOptimizationForVFR();
  } else {
    StartOptimizationForCFR();
  }
  return true;
}

void TCustomOptimizer::StartEncoder() {
  const char* failure = nullptr;
  if (!FEncoder) {
    failure = "Encoder is not assigned";
  } else {
    FEncoder->SetEncoderParameters(
        TCustomEncoder::MakeEncoderParameters(FOptimizerParameters.FramePerSecond, FOptimizerMode));
    if (!FEncoder->SendStarterSignal()) failure = "Encoder can not start";
  }
  if (failure) {
    BroadcastError(std::runtime_error(failure), TOptimizerException::Create,
                   "TCustomOptimizer.StartEncoder", typeid(*this), resUnknown);
  }
}

void TCustomOptimizer::StartOptimizationForVFR() {
  StartPass(&TCustomOptimizer::PassVFR, "StartOptimizationForVFR");
}

void TCustomOptimizer::StartOptimizationForCFR() {
  StartPass(&TCustomOptimizer::PassCFR, "StartOptimizationForCFR");
}

void TCustomOptimizer::StartPass(void (TCustomOptimizer::*pass)(), const char* methodName) {
  if (IsRunning() || !FTaskList) return;
  // Set before the thread exists, so that a second start is refused at once. If the thread cannot
  // be created, the outer catch undoes both, or waiters would hang.
  FIsRunning.store(true);
  FPassDone.Reset();
  try {
    FThread = std::thread([this, pass, methodName] {
      SetCurrentThreadName(std::string("TCustomOptimizer.") + methodName);
      try {
        QueueEvent(OnStarted);
        (this->*pass)();
        QueueEvent(OnFinished);
      } catch (const std::exception& e) {
        BroadcastError(e, TOptimizerException::Create, methodName, typeid(*this), resUnknown);
      } catch (...) {
        BroadcastError(std::runtime_error("Unknown error"), TOptimizerException::Create, methodName,
                       typeid(*this), resUnknown);
      }
      // Reached after an exception too. FIsRunning is cleared before waiters are released, so that
      // a caller back from WaitForWorkingThread can change parameters or start again.
      FIsRunning.store(false);
      FPassDone.Set();
    });
  } catch (...) {
    FIsRunning.store(false);
    FPassDone.Set();
    throw;
  }
}

void TCustomOptimizer::SendMaster(PFrameStream frame) {
  frame->SendToDisk();
  if (FEncoder) FEncoder->AddToFrameList(frame);
}

// Each frame is compared with the first frame of the current run of equal frames (the
// master), which is handed on when a different frame comes or the list is finished.
void TCustomOptimizer::PassVFR() {
  int masterIndex = 0;
  int subIndex = 1;
  for (;;) {
    // A prompt stop leaves the current master unsent.
    if (FStopPromptly.load()) return;
    // The flag before the list: a frame added before the finaliser is always seen.
    const bool stop = FStop.load();
    const PFrameStream master = FTaskList->Get(masterIndex);
    const PFrameStream sub = master ? FTaskList->Get(subIndex) : nullptr;
    if (!sub) {
      if (!stop) {
        WaitForFrames(master ? subIndex : masterIndex);
        continue;
      }
      // The last run has no different frame after it to push its master out, so that happens here;
      // master is null only when the list stayed empty.
      if (master) SendMaster(master);
      return;
    }
    if (NotifyCurrentFrameIndexes) NotifyFrameIndexes(masterIndex, subIndex);
    // Three equal frames with a delay of 40 each, then a different one: the master's delay grows
    // to 120, two frames are dropped, and masterIndex becomes 3 and subIndex 4. The master is sent
    // only then, because its delay is not final before.
    if (CompareBitmaps(ViewOf(master), ViewOf(sub))) {
      master->FrameDelay += sub->FrameDelay;
      sub->SetDropped(true);
      FDroppedFramesCount.fetch_add(1);
      ++subIndex;
    } else {
      SendMaster(master);
      masterIndex = subIndex;
      subIndex = masterIndex + 1;
    }
  }
}

// Sends each frame on with its own delay, equal to the one before or not, and drops none.
void TCustomOptimizer::PassCFR() {
  for (int position = 0;;) {
    if (FStopPromptly.load()) return;
    const bool stop = FStop.load();
    const PFrameStream frame = FTaskList->Get(position);
    if (!frame) {
      if (stop) return;
      WaitForFrames(position);
      continue;
    }
    if (NotifyCurrentFrameIndexes) NotifyFrameIndexes(position, 0);
    SendMaster(frame);
    ++position;
  }
}

void TCustomOptimizer::NotifyFrameIndexes(int masterIndex, int subIndex) {
  // The indexes are captured by value, since the pass moves on before the main thread runs this.
  // Queuing under this object lets the destructor cancel it.
  FDispatcher.Queue(this, [this, masterIndex, subIndex] {
    if (OnCurrentFrameIndexes) OnCurrentFrameIndexes(this, masterIndex, subIndex);
  });
}

void TCustomOptimizer::QueueEvent(const TNotifyEvent& event) {
  if (!event) return;
  FDispatcher.Queue(this, [this, event] { event(this); });
}

void TCustomOptimizer::WaitForFrames(int count) {
  // The condition ends the wait on either stop flag. The passes read flags and list again
  // afterwards, so waking early does no harm.
  FTaskList->WaitForMore(count, TFrameList::IdleWaitMs,
                         [this] { return FStop.load() || FStopPromptly.load(); });
}

void TCustomOptimizer::WakePass() {
  if (FTaskList && IsRunning()) FTaskList->Wake();  // a list read by a running pass is alive
}

bool TCustomOptimizer::WaitForWorkingThread(uint32_t milliseconds) {
  return FPassDone.Wait(milliseconds);
}

bool TCustomOptimizer::SendFinalizerSignal(bool blockUntilTerminated) {
  // The exchange lets only the first call of a run through, so the encoder is finalised once. When
  // blocking, the pass has ended before that.
  if (!IsRunning() || FStop.exchange(true)) return false;
  WakePass();
  if (blockUntilTerminated) WaitForWorkingThread(InfiniteTimeout);
  FinalizeEncoder();
  return true;
}

bool TCustomOptimizer::Stop(bool blockUntilTerminated) {
  // A flag of its own, so Stop can still cut short a pass that is working off the list after
  // SendFinalizerSignal. The encoder is not finalised here.
  if (!IsRunning() || FStopPromptly.exchange(true)) return false;
  WakePass();
  if (blockUntilTerminated) WaitForWorkingThread(InfiniteTimeout);
  return true;
}

void TCustomOptimizer::FinalizeEncoder() {
  if (FEncoder) FEncoder->SendFinalizerSignal(true);
}

}  // namespace qv
