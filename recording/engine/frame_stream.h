#pragma once
// One grabbed frame on its way from the recorder through the optimizer to the
// encoder, while the frame tasks write its bitmap to disk or release it.
//
// Several threads use a record at once, each for its own part: the flags and the
// file-name state are atomic; the bitmap belongs to whichever stage holds the
// frame (the optimizer, then the disk task or the encoder, then the remove task),
// and each hand-over goes through a locked queue.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "recording/engine/frame_bitmap.h"
#include "recording/engine/recorder_types.h"

namespace qv {

// Whether the task that writes frame files can still write any: once it has ended
// (drained, failed or freed), a frame it has not written never gets its file.
class TFrameWriterState {
 public:
  bool Ended() const { return FEnded.load(std::memory_order_acquire); }
  void SetEnded() {
    FEnded.store(true, std::memory_order_release);
    Signal();
  }
  // A file of the writer's is complete.
  void Signal() const;
  // Until `done` holds, the writer has ended or `timeOut` ms have passed.
  void Wait(const std::function<bool()>& done, uint32_t timeOut) const;

 private:
  std::atomic<bool> FEnded{false};
  mutable std::mutex FLock;
  mutable std::condition_variable FSignal;
};

struct TFrameStream;
using PFrameStream = TFrameStream*;

struct TFrameStream {
  using TOnWorked = std::function<void(PFrameStream frame)>;

  explicit TFrameStream(TFrameStreamType type = fstMemory) : FFrameStreamType(type) {}
  TFrameStream(const TFrameStream&) = delete;
  TFrameStream& operator=(const TFrameStream&) = delete;

  TFrameStreamType FrameStreamType() const { return FFrameStreamType; }

  // Fires OnSendToDisk; the optimizer calls it for every frame it passes on.
  void SendToDisk();
  bool Encoded() const { return FEncoded.load(); }
  // Fires OnEncoded when the value becomes true (once, whoever calls it).
  void SetEncoded(bool value);
  bool Dropped() const { return FDropped.load(); }
  void SetDropped(bool value);

  // The file: none, then being written (an empty name), then written (the path).
  bool HasFileName() const { return FFileState.load(std::memory_order_acquire) != fsNone; }
  bool IsSavedToDisk() const { return FFileState.load(std::memory_order_acquire) == fsWritten; }
  // The full path once the file is complete, else empty.
  std::string FileName() const { return IsSavedToDisk() ? FFileName : std::string(); }
  // Disk task: about to write the file.
  void BeginFile();
  // Disk task: the file is complete; from now on others may use it.
  void FileWritten(std::string path);
  // The file is gone (deleted by the remove task) or the record is released.
  void ReleaseFileName();

  // Waits until the file is complete (True). Returns False when the time runs out,
  // or when the writer has ended without writing it (it failed, or the frame never
  // reached it), so that no caller waits for a file that cannot come.
  bool WaitUntilSavedToDisk(uint32_t timeOut);

  TOnWorked OnEncoded;
  TOnWorked OnDropped;
  TOnWorked OnSendToDisk;

  double FrameDelay = 0;  // ms on screen; duplicates dropped after it add theirs
  // The frame's bitmap; empty once written to disk or released.
  std::unique_ptr<TFrameBitmap> FrameBitmap;
  // Set by the maker of the record while a disk task runs: the writer whose end
  // tells the waits that this frame's file will not come.
  std::shared_ptr<const TFrameWriterState> DiskWriter;
  std::atomic<bool> Removed{false};

 private:
  enum TFileState : uint8_t { fsNone, fsWriting, fsWritten };

  const TFrameStreamType FFrameStreamType;
  std::atomic<bool> FEncoded{false};
  std::atomic<bool> FDropped{false};
  std::atomic<TFileState> FFileState{fsNone};
  std::string FFileName;  // written before FFileState becomes fsWritten
};

}  // namespace qv
