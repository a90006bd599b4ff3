#include "recording/engine/frame_stream.h"

#include <chrono>
#include <thread>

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
  FFileState.store(fsWritten, std::memory_order_release);
}

void TFrameStream::ReleaseFileName() {
  FFileState.store(fsNone, std::memory_order_release);
  FFileName.clear();
}

bool TFrameStream::WaitUntilSavedToDisk(uint32_t timeOut) {
  using TClock = std::chrono::steady_clock;
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeOut);
  for (;;) {
    if (IsSavedToDisk()) return true;
    // The writer's end is read before the file state: a file completed just
    // before the writer ended is still seen.
    if (!DiskWriter || DiskWriter->Ended()) return IsSavedToDisk();
    if (timeOut != InfiniteTimeout && TClock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace qv
