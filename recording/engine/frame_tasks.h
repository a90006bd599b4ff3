#pragma once
// The two worker threads that keep a recording's memory small: one writes the
// frames the optimizer passes on as numbered BMP files and frees their bitmaps,
// the other releases what is no longer needed (dropped frames' bitmaps, encoded
// frames' bitmaps or files). Each works through its growing queue in order,
// waiting for the next item when idle, and on TerminateProcess first finishes what
// is queued.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/component.h"
#include "recording/engine/frame_stream.h"

namespace qv {

enum TThreadProcessStatus { psNotWorking, psWorking };
enum TThreadFramesToFileExternalBitmapStatus { bsBegin, bsEnd };

using TGetStrProc = std::function<void(const std::string& s)>;
// Takes a bitmap the task no longer needs (to use its memory again).
using TBitmapProc = std::function<void(std::unique_ptr<TFrameBitmap> bitmap)>;
// Writes one frame file; throws with the system's reason when it cannot.
using TFrameWriter = std::function<void(const TFrameBitmap& bitmap, const std::string& fileName)>;
using TOnExternalBitmapStatus =
    std::function<void(TObject* sender, TThreadFramesToFileExternalBitmapStatus status)>;

class TCustomTask : public TObject {
 public:
  // Ends the thread (without finishing the queue) and waits for it; never from the
  // task's own thread (its error callback).
  ~TCustomTask() override;
  TCustomTask(const TCustomTask&) = delete;
  TCustomTask& operator=(const TCustomTask&) = delete;

  // The task is made suspended; the owner starts it.
  void Start();
  TThreadProcessStatus ProcessStatus() const { return FProcessStatus.load(); }

  // Replaces the queue by a copy of `frameList`; throws for nullptr.
  virtual void Assign(const std::vector<PFrameStream>* frameList);
  // True when the thread has ended within `timeOut` ms, or was never started.
  virtual bool WaitFor(uint32_t timeOut);
  // Work through everything queued, then end.
  virtual void TerminateProcess();
  // The record must stay alive until the task has dealt with it.
  virtual void AddTask(PFrameStream item);

  // Called on the task's thread with the message of the failure that ended it.
  // Set before Start.
  TGetStrProc OnErrorProc;
  // Given every bitmap the task lets go of, instead of freeing it; on the task's thread.
  // Set before Start.
  TBitmapProc OnBitmapReleased;

 protected:
  // Frees the frame's bitmap, or hands it to OnBitmapReleased.
  void LetGoOfBitmap(TFrameStream& frame);
  TCustomTask() = default;

  // Runs on the task's thread; a thrown exception ends the task and is reported.
  virtual void Execute() = 0;
  // After Execute has returned or thrown, before the error report.
  virtual void ExecuteEnded() {}
  // Derived destructors call it first: Execute uses their members.
  void StopThread();

  bool Terminated() const { return FTerminated.load(); }
  void Terminate();
  void SetProcessStatus(TThreadProcessStatus value) { FProcessStatus.store(value); }
  // The working loop of Execute: marks the task working, then hands each queued record
  // (nullptr ones too) with its queue position to `process`, in order. While the queue is
  // exhausted it waits for the next item; it returns when the task is terminated, or when
  // the queue is done after TerminateProcess.
  void ProcessQueue(const std::function<void(PFrameStream item, size_t position)>& process);

  mutable std::mutex FQueueLock;
  std::vector<PFrameStream> FFrameList;  // items stay; the task keeps its own position
  // A new item, TerminateProcess or Terminate; with FQueueLock. Not a sleep: a system tick
  // on Windows lasts 15.6 ms.
  std::condition_variable FQueueSignal;

 private:
  void Run() noexcept;
  // The queued record at `position`; false when the queue is not that long yet.
  // `finishing` tells whether TerminateProcess was asked for before the queue was
  // read, so that a false result then means the queue is done.
  bool NextItem(size_t position, PFrameStream& item, bool& finishing) const;
  void Wake();

  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FWaitProcessAndTerminate{false};
  std::atomic<TThreadProcessStatus> FProcessStatus{psNotWorking};
  std::mutex FEndLock;
  std::condition_variable FEndSignal;
  bool FEnded = false;
};

class TThreadFramesToDisk : public TCustomTask {
 public:
  TThreadFramesToDisk();
  ~TThreadFramesToDisk() override;

  // Also makes the record wait for this task's files.
  void AddTask(PFrameStream item) override;
  // The bitmap is saved once more, under a time-stamped name, when its frame is
  // written.
  void AddExternalBitmapInstance(const TFrameBitmap* bitmap);

  // The writer whose end the records' waits watch; give it to every record made
  // while the task runs.
  std::shared_ptr<const TFrameWriterState> WriterState() const { return FWriterState; }

  // Set before Start.
  std::string FolderPath;
  std::string ExternalBitmapFolderPath;
  TOnExternalBitmapStatus OnExternalBitmapStatus;
  // The bitmap's own SaveToFile unless replaced.
  TFrameWriter Writer;
  // A frame file that could not be written ends the task, with the writer's reason, here
  // instead of OnErrorProc: the files written so far stay. On the task's thread.
  TGetStrProc OnWriteFailed;

 protected:
  void Execute() override;
  void ExecuteEnded() override;

 private:
  bool TakeExternal(const TFrameBitmap* bitmap);

  std::shared_ptr<TFrameWriterState> FWriterState = std::make_shared<TFrameWriterState>();
  std::vector<const TFrameBitmap*> FExternalBitmapInstance;  // under FQueueLock
};

class TThreadFrameRemoveTask : public TCustomTask {
 public:
  TThreadFrameRemoveTask() = default;
  ~TThreadFrameRemoveTask() override;

 protected:
  void Execute() override;

 private:
  void RemoveFrame(TFrameStream& frame);
  void ReleaseBitmap(TFrameStream& frame);
};

// The frame file of position N: folder, path delimiter (unless the folder ends in
// one), the decimal number, ".bmp". Plain concatenation: the folder may hold any
// character, '%' included.
std::string FrameFileName(const std::string& folder, uint64_t position);

}  // namespace qv
