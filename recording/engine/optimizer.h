#pragma once
// The frame optimizer: on its own thread it walks the recorder's frame list while frames
// are still being added and hands each frame that stays on to the disk task and to the
// encoder. In omVFR a frame byte-for-byte equal to the run's first frame is dropped and
// its delay added to that frame; in omCFR every frame is handed on.

#include <atomic>
#include <functional>
#include <thread>

#include "platform/threading/completion.h"
#include "recording/engine/encoder.h"
#include "recording/engine/error_manager_support.h"
#include "recording/engine/frame_list.h"

namespace qv {

struct TOptimizerParameters {
  int FramePerSecond = 0;
  TFramePixelFormat PixelFormat = fpf32Bit;
};

using TOnCurrentFrameIndexes = std::function<void(TObject* sender, int masterIndex, int subIndex)>;

class TCustomOptimizer : public TErrorManagerSupportBase, public INotifierRecipient {
 public:
  explicit TCustomOptimizer(TComponent* owner = nullptr,
                            TMainThreadDispatcher& dispatcher = MainThread());
  // Ends a running pass at once and waits for it.
  ~TCustomOptimizer() override;

  std::string ClassName() const override { return "TCustomOptimizer"; }

  static TOptimizerParameters MakeOptimizerParameters(TFramePixelFormat pixelFormat,
                                                      int framePerSecond) {
    return {framePerSecond, pixelFormat};
  }
  // Both refuse (False) while a pass runs.
  bool SetOptimizerParameters(const TOptimizerParameters& parameters);
  bool SetTaskList(TFrameList* taskList);
  void FirstAddHandler(TObject* sender);

  // Starts a pass (and, unless it starts on a signal, the encoder). False while running or
  // without a task list.
  bool SendStarterSignal();
  // Finish the list, then end; then finalises the encoder. False when idle or already asked.
  bool SendFinalizerSignal(bool blockUntilTerminated);
  // End now, without handing on the frame being compared; the encoder is not told.
  bool Stop(bool blockUntilTerminated);
  // True when the pass has ended within `milliseconds` (or none runs). The end signal is
  // made before the pass starts, so a wait right after the start still waits.
  virtual bool WaitForWorkingThread(uint32_t milliseconds);

  // Not owned; it outlives the optimizer or is unset first (the optimizer unregisters from it).
  TCustomEncoder* Encoder() const { return FEncoder; }
  void SetEncoder(TCustomEncoder* value);
  TOptimizerMode OptimizerMode() const { return FOptimizerMode; }
  void SetOptimizerMode(TOptimizerMode value) { FOptimizerMode = value; }
  TFrameAccessKind FrameAccessKind = akFromMemory;  // kept; the pass compares in memory
  bool NotifyCurrentFrameIndexes = false;
  bool IsRunning() const { return FIsRunning.load(); }
  int DroppedFramesCount() const { return FDroppedFramesCount.load(); }

  void ReceiveNotification(TObject* sender, TNotificationType type) override;

  TNotifyEvent OnStarting;
  TNotifyEvent OnStarted;
  TNotifyEvent OnFinished;
  TOnCurrentFrameIndexes OnCurrentFrameIndexes;

 protected:
  void ErrorManagerChanged(TErrorManager* manager) override;
  virtual void StartOptimizationForVFR();
  virtual void StartOptimizationForCFR();
  virtual void FinalizeEncoder();

 private:
  void StartEncoder();
  void StartPass(void (TCustomOptimizer::*pass)(), const char* methodName);
  void PassVFR();
  void PassCFR();
  void SendMaster(PFrameStream frame);
  void NotifyFrameIndexes(int masterIndex, int subIndex);
  void QueueEvent(const TNotifyEvent& event);
  void JoinPass();
  // The pass's idle wait for more than `count` frames, and the end of that wait when a stop
  // flag changes.
  void WaitForFrames(int count);
  void WakePass();

  TMainThreadDispatcher& FDispatcher;
  TFrameList* FTaskList = nullptr;
  TOptimizerParameters FOptimizerParameters;
  TOptimizerMode FOptimizerMode = omCFR;
  TCustomEncoder* FEncoder = nullptr;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FStopPromptly{false};
  std::atomic<bool> FIsRunning{false};
  std::atomic<int> FDroppedFramesCount{0};
  TCompletion FPassDone;
  std::thread FThread;
};

class TOptimizer : public TCustomOptimizer {
 public:
  using TCustomOptimizer::TCustomOptimizer;
  std::string ClassName() const override { return "TOptimizer"; }
};

}  // namespace qv
