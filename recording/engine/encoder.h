#pragma once
// The encoder base: turns the frame records handed to it into an encoded result on a
// worker of its own, frame by frame in list order, and reports its start, progress and
// end to the main thread. Every wait for the worker is on an end signal made before
// the worker starts, and waits on the main thread keep serving synchronised calls.
// A derived encoder may split a frame's work so that helper threads do the part that needs
// no other frame ahead of the worker, which finishes the frames in list order.

#include <atomic>
#include <memory>
#include <thread>

#include "platform/threading/completion.h"
#include "platform/threading/dispatcher.h"
#include "recording/engine/error_manager_support.h"
#include "recording/engine/frame_list.h"

namespace qv {

struct TEncoderParameters {
  int FramePerSecond = 0;
  TOptimizerMode EncoderMode = omCFR;
};

class TCustomEncoder : public TErrorManagerSupportBase {
 public:
  explicit TCustomEncoder(TComponent* owner = nullptr,
                          TMainThreadDispatcher& dispatcher = MainThread());
  // Aborts a running worker and waits for it and the watcher.
  ~TCustomEncoder() override;

  std::string ClassName() const override { return "TCustomEncoder"; }

  static TEncoderParameters MakeEncoderParameters(int framePerSecond, TOptimizerMode mode) {
    return {framePerSecond, mode};
  }
  // False while running.
  bool SetEncoderParameters(const TEncoderParameters& parameters);
  TEncoderParameters EncoderParameters() const { return FEncoderParameters; }

  void AddToFrameList(PFrameStream frameStream) { FTaskList.Add(frameStream); }
  // False while running.
  bool SendStarterSignal();
  // Encode what is listed, then end. False when not running or already asked.
  bool SendFinalizerSignal(bool blockUntilTerminated);
  // End before the next frame (OnFinished). False when not running or already asked.
  bool Stop(bool blockUntilTerminated);
  // End before the next frame (OnAborted); waits. False when not running, already asked,
  // or asked from inside OnFinished, when there is nothing left to abort.
  bool AbortEncoder();
  void ClearTaskList() { FTaskList.Clear(); }
  int GetTaskCount() const { return FTaskList.Count(); }
  // True when the run has ended within `milliseconds` (or none runs): the worker, and with
  // estSignal the watcher's notification too, so that the owner may then go.
  virtual bool WaitForWorkingThread(uint32_t milliseconds);

  bool IsRunning() const { return FIsRunning.load(); }
  bool IsAborted() const { return FIsAborted.load(); }
  TEncoderStartTime EncoderStartTime() const { return FEncoderStartTime; }
  void SetEncoderStartTime(TEncoderStartTime value) { FEncoderStartTime = value; }
  virtual void SetNotifyCurrentWorkingIndex(bool value) { FNotifyCurrentWorkingIndex = value; }

  TNotifyEvent OnStarting;
  TNotifyEvent OnStarted;
  TNotifyEvent OnFinished;
  TNotifyEvent OnAborted;

 protected:
  // On the worker, for every record in list order (nullptr ones too).
  virtual bool EncodeFrame(PFrameStream frame) = 0;

  // What PrepareFrame hands on to FinishFrame.
  class TPreparedFrame {
   public:
    virtual ~TPreparedFrame() = default;
  };
  using PPreparedFrame = std::unique_ptr<TPreparedFrame>;
  // The two halves of encoding a frame. PrepareFrame may run on a helper thread while
  // earlier frames are still being finished; FinishFrame runs on the worker in list order.
  // By default nothing is prepared and FinishFrame is EncodeFrame.
  virtual PPreparedFrame PrepareFrame(PFrameStream) { return nullptr; }
  virtual bool FinishFrame(PFrameStream frame, PPreparedFrame) { return EncodeFrame(frame); }
  // Helper threads for PrepareFrame; 0 prepares every frame on the worker right before it
  // is finished. Asked at each start.
  virtual int PrepareHelpers() const { return 0; }
  virtual void BeforeStart() {}
  virtual void AfterFinish() { ClearTaskList(); }
  // On the worker as it ends, however the run ended (a failed frame skips AfterFinish).
  virtual void AfterRun() {}
  virtual void CurrentWorkingIndex(int index) = 0;

  TMainThreadDispatcher& Dispatcher() { return FDispatcher; }
  // Joins the worker and the watcher unless called from one of them.
  void JoinThreads();

 private:
  void StartEncoder();
  void Work();
  void Watch();
  // A blocking request from inside OnStarted or OnFinished cannot wait: the worker waits
  // for that very handler.
  bool InsideSynchronisedEvent() const;
  // On the main thread, for the worker that waits.
  void RunSynchronisedEvent(const TNotifyEvent& event);

  TMainThreadDispatcher& FDispatcher;
  TFrameList FTaskList;
  TEncoderParameters FEncoderParameters;
  TEncoderStartTime FEncoderStartTime = estRealTime;
  bool FNotifyCurrentWorkingIndex = false;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FStopPromptly{false};
  std::atomic<bool> FAbortEncoder{false};
  std::atomic<bool> FIsRunning{false};
  std::atomic<bool> FIsAborted{false};
  std::atomic<bool> FInSyncEvent{false};
  std::atomic<bool> FFinishing{false};
  TCompletion FWorkerDone;
  // The whole run: the worker and, with estSignal, the watcher's notification after it.
  TCompletion FRunDone;
  std::atomic<std::thread::id> FWatcherId{};
  std::thread FWorker;
  std::thread FWatcher;
};

}  // namespace qv
