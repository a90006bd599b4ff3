/*
 * Runs an encoding pass on a worker thread that walks the task list by index, takes each frame's
 * prepared half from helpers or makes it itself, and finishes the frames one after another.
 * Requests to finish, stop or abort set a flag and wake the list, and the worker reads the flags
 * between frames. With estSignal a watcher thread asks for the end at once, waits for the worker
 * and sends the closing notification. Both completions are reset before a thread exists, so no
 * waiter can mistake an earlier run's end for this one's.
 */
#include "recording/engine/encoder.h"

#include <chrono>
#include <optional>

#include "platform/threading/thread.h"
#include "recording/gif/ordered_work.h"

namespace qv {

TCustomEncoder::TCustomEncoder(TComponent* owner, TMainThreadDispatcher& dispatcher)
    : TErrorManagerSupportBase(owner),
      FDispatcher(dispatcher),
      FWorkerDone(dispatcher),
      FRunDone(dispatcher) {
  // Both begin set, so a wait before the first run, the destructor's included, returns at once.
  FWorkerDone.Set();
  FRunDone.Set();
}

TCustomEncoder::~TCustomEncoder() {
  FAbortEncoder.store(true);
  FTaskList.Wake();
  FRunDone.Wait();
  JoinThreads();
  FDispatcher.Cancel(this);
}

void TCustomEncoder::JoinThreads() {
  for (std::thread* t : {&FWorker, &FWatcher}) {
    if (!t->joinable()) continue;
    if (t->get_id() == std::this_thread::get_id()) {
      t->detach();  // the watcher's own notification starts a new run: it ends on its own
    } else {
      t->join();
    }
  }
}

bool TCustomEncoder::SetEncoderParameters(const TEncoderParameters& parameters) {
  if (IsRunning()) return false;
  FEncoderParameters = parameters;
  return true;
}

bool TCustomEncoder::SendStarterSignal() {
  if (FIsRunning.load()) return false;
  // FIsRunning falls before the threads return, so those of the last run may still be joinable,
  // and assigning to a joinable std::thread ends the program.
  JoinThreads();
  FStop.store(false);
  FStopPromptly.store(false);
  FAbortEncoder.store(false);
  BeforeStart();
  if (OnStarting) OnStarting(this);
  if (FEncoderStartTime == estSignal) Notify(ntCheckFirstStatusOfRemovingFrames);
  StartEncoder();
  return true;
}

void TCustomEncoder::StartEncoder() {
  FIsRunning.store(true);
  FIsAborted.store(false);
  const bool watched = FEncoderStartTime == estSignal;
  FWorkerDone.Reset();
  FRunDone.Reset();
  // Thread ids may be reused: an old one left here could send an unrelated thread to the watcher's
  // shorter wait.
  FWatcherId.store(std::thread::id());
  try {
    FWorker = std::thread([this, watched] {
      Work();
      if (!watched) FRunDone.Set();
    });
  } catch (...) {
    // No thread exists to signal the end, so the idle state is restored here before the exception
    // goes on.
    FIsRunning.store(false);
    FWorkerDone.Set();
    FRunDone.Set();
    throw;
  }
  if (watched) {
    try {
      FWatcher = std::thread([this] { Watch(); });
    } catch (...) {
      FWorkerDone.Wait();
      FRunDone.Set();
      throw;
    }
  }
}

namespace {

// A frame whose preparing cannot wait on another stage: a frame file that is not written yet
// is left to the worker, which waits for it as a serial encoder would.
bool ReadyToPrepare(PFrameStream frame) {
  return !frame || frame->FrameStreamType() != fstDisk || frame->IsSavedToDisk();
}

}  // namespace

void TCustomEncoder::Work() {
  SetCurrentThreadName("TCustomEncoder.StartEncoder");
  try {
    FDispatcher.Synchronize(this, [this] { RunSynchronisedEvent(OnStarted); });
    const int helpers = PrepareHelpers();
    std::optional<TOrderedWork<PPreparedFrame>> ahead;
    if (helpers > 0) ahead.emplace(helpers);
    // Frames handed to the helpers: from masterIndex up to handed; a few per helper, so that
    // none idles while the worker finishes, and memory holds only those few.
    const size_t window = 2 * static_cast<size_t>(helpers);
    size_t handed = 0;
    for (int masterIndex = 0;;) {
      if (FStopPromptly.load() || FAbortEncoder.load()) break;
      // The flag before the list: a frame added before the finaliser is always seen.
      const bool stop = FStop.load();
      const size_t index = static_cast<size_t>(masterIndex);
      PFrameStream frame = nullptr;
      bool present;
      {
        std::vector<PFrameStream>& list = FTaskList.LockList();
        present = index < list.size();
        if (present) frame = list[index];
        // With 2 helpers the window is 4: at index 3 with handed at 5, frames 5 and 6 are added
        // and 7 must wait, as 7 - 3 is not below 4.
        for (; ahead && handed < list.size() && handed - index < window &&
               ReadyToPrepare(list[handed]);
             ++handed) {
          const PFrameStream next = list[handed];
          ahead->Add([this, next] { return PrepareFrame(next); });
        }
        FTaskList.UnLockList();
      }
      if (!present) {
        if (stop) break;
        FTaskList.WaitForMore(masterIndex, TFrameList::IdleWaitMs, [this] {
          return FStop.load() || FStopPromptly.load() || FAbortEncoder.load();
        });
        continue;
      }
      PPreparedFrame prepared;
      if (index < handed) {
        prepared = ahead->Take();
      } else {
        // This index was not handed out, as there are no helpers or its file was not yet saved.
        // Moving handed past it keeps Take in step with the list and handed - index from wrapping.
        prepared = PrepareFrame(frame);
        handed = index + 1;
      }
      FinishFrame(frame, std::move(prepared));
      if (frame) frame->SetEncoded(true);
      if (FNotifyCurrentWorkingIndex) CurrentWorkingIndex(masterIndex);
      ++masterIndex;
    }
    // Frames prepared for nothing are dropped; none is still read once the run ends.
    ahead.reset();
    AfterFinish();
    if (FAbortEncoder.load()) {
      FIsAborted.store(true);
      FDispatcher.Queue(this, [this] {
        if (OnAborted) OnAborted(this);
      });
    } else {
      FFinishing.store(true);
      FDispatcher.Synchronize(this, [this] { RunSynchronisedEvent(OnFinished); });
    }
  } catch (const std::exception& e) {
    BroadcastError(e, TOptimizerException::Create, "TCustomEncoder.StartEncoder", typeid(*this),
                   resUnknown);
  } catch (...) {
    BroadcastError(std::runtime_error("Unknown error"), TOptimizerException::Create,
                   "TCustomEncoder.StartEncoder", typeid(*this), resUnknown);
  }
  // Reached after success, abort and failure alike. FIsRunning falls before FWorkerDone is set, so
  // whoever that signal wakes can start a new run.
  AfterRun();
  FFinishing.store(false);
  FIsRunning.store(false);
  FWorkerDone.Set();
}

void TCustomEncoder::Watch() {
  FWatcherId.store(std::this_thread::get_id());
  // The id stored above makes the wait inside this call use FWorkerDone; on FRunDone, which this
  // thread sets last, it would never return.
  SendFinalizerSignal(true);
  // Still needed when the request was refused, because the end was already asked for, and so did
  // not wait.
  FWorkerDone.Wait();
  try {
    Notify(ntCheckLastStatusOfRemovingFrames);
  } catch (const std::exception& e) {
    BroadcastError(e, TOptimizerException::Create, "TCustomEncoder.CheckForSignaledWait",
                   typeid(*this), resUnknown);
  }
  FRunDone.Set();
}

void TCustomEncoder::RunSynchronisedEvent(const TNotifyEvent& event) {
  if (!event) return;
  FInSyncEvent.store(true);
  // Lowers the flag even when the handler throws; left raised, it would make later waits on the
  // main thread return without waiting.
  struct TReset {
    std::atomic<bool>& Flag;
    ~TReset() { Flag.store(false); }
  } reset{FInSyncEvent};
  event(this);
}

bool TCustomEncoder::InsideSynchronisedEvent() const {
  return FDispatcher.IsMainThread() && FInSyncEvent.load();
}

// The wait depends on the caller: a handler the worker is waiting for only gets the present state,
// the watcher waits for the worker alone, and others wait for the whole run.
bool TCustomEncoder::WaitForWorkingThread(uint32_t milliseconds) {
  if (InsideSynchronisedEvent()) return FWorkerDone.IsSet();
  if (FWatcherId.load() == std::this_thread::get_id()) return FWorkerDone.Wait(milliseconds);
  return FRunDone.Wait(milliseconds);
}

bool TCustomEncoder::SendFinalizerSignal(bool blockUntilTerminated) {
  // The exchange lets one request through per run; a later one returns false without waiting, even
  // if it asked to block.
  if (!FIsRunning.load() || FStop.exchange(true)) return false;
  FTaskList.Wake();
  if (blockUntilTerminated) WaitForWorkingThread(InfiniteTimeout);
  return true;
}

bool TCustomEncoder::Stop(bool blockUntilTerminated) {
  if (!FIsRunning.load() || FStopPromptly.exchange(true)) return false;
  FTaskList.Wake();
  if (blockUntilTerminated) WaitForWorkingThread(InfiniteTimeout);
  return true;
}

bool TCustomEncoder::AbortEncoder() {
  if (!FIsRunning.load()) return false;
  if (InsideSynchronisedEvent()) {
    if (FFinishing.load() || FAbortEncoder.exchange(true)) return false;
    FTaskList.Wake();
    return true;
  }
  if (FAbortEncoder.exchange(true)) return false;
  FTaskList.Wake();
  WaitForWorkingThread(InfiniteTimeout);
  return true;
}

}  // namespace qv
