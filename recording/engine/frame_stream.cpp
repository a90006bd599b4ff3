/*
 * Tracks a frame's flags and file state across threads and lets a thread sleep until the frame's
 * file is complete or its writer has ended. The disk task calls BeginFile, then FileWritten, which
 * publishes the path and wakes the waiters through the shared DiskWriter.
 */
#include "recording/engine/frame_stream.h"

#include <chrono>

namespace qv {

void TFrameStream::SendToDisk() {
  if (OnSendToDisk) OnSendToDisk(this);
}

void TFrameStream::SetEncoded(bool value) {
  if (FEncoded.exchange(value) == value) return;
  if (value && OnEncoded) OnEncoded(this);
}

void TFrameStream::SetDropped(bool value) {
  if (FDropped.exchange(value) == value) return;
  if (value && OnDropped) OnDropped(this);
}

void TFrameStream::BeginFile() {
  FFileName.clear();
  FFileState.store(fsWriting, std::memory_order_release);
}

void TFrameStream::FileWritten(std::string path) {
  FFileName = std::move(path);
  // The release store pairs with the acquire load in IsSavedToDisk: a thread that sees fsWritten
  // also sees the whole path.
  FFileState.store(fsWritten, std::memory_order_release);
  if (DiskWriter) DiskWriter->Signal();
}

void TFrameStream::ReleaseFileName() {
  FFileState.store(fsNone, std::memory_order_release);
  FFileName.clear();
}

bool TFrameStream::WaitUntilSavedToDisk(uint32_t timeOut) {
  if (IsSavedToDisk()) return true;
  // Without a DiskWriter nothing is waited for.
  if (DiskWriter) DiskWriter->Wait([this] { return IsSavedToDisk(); }, timeOut);
  // After the writer's end: a file completed just before it ended is still seen.
  return IsSavedToDisk();
}

void TFrameWriterState::Signal() const {
  // Taken between the change and the signal, so a wait cannot miss it.
  { std::lock_guard lock(FLock); }
  FSignal.notify_all();
}

void TFrameWriterState::Wait(const std::function<bool()>& done, uint32_t timeOut) const {
  std::unique_lock lock(FLock);
  // One signal serves all frames of a writer, so a wake-up for another frame's file goes back to
  // sleep.
  const auto ready = [&] { return Ended() || done(); };
  if (timeOut == InfiniteTimeout) {
    FSignal.wait(lock, ready);
  } else {
    FSignal.wait_for(lock, std::chrono::milliseconds(timeOut), ready);
  }
}

}  // namespace qv
