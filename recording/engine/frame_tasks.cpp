#include "recording/engine/frame_tasks.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/text/paths.h"
#include "platform/threading/thread.h"

namespace qv {

namespace {

// "dd-mm-yyyy_hh-nn-ss" in local time.
std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  const size_t n = std::strftime(text, sizeof text, "%d-%m-%Y_%H-%M-%S", &local);
  return std::string(text, n);
}

}  // namespace

std::string FrameFileName(const std::string& folder, uint64_t position) {
  return IncludeTrailingPathDelimiter(folder) + std::to_string(position) + ".bmp";
}

// ---- TCustomTask ----

void TCustomTask::LetGoOfBitmap(TFrameStream& frame) {
  if (OnBitmapReleased) {
    OnBitmapReleased(std::move(frame.FrameBitmap));
  } else {
    frame.FrameBitmap.reset();
  }
}

TCustomTask::~TCustomTask() {
  StopThread();
}

void TCustomTask::Start() {
  if (FThread.joinable()) throw std::logic_error("Task already started");
  FThread = std::thread([this] { Run(); });
}

void TCustomTask::StopThread() {
  if (!FThread.joinable()) return;
  Terminate();
  FThread.join();
}

void TCustomTask::Run() noexcept {
  std::string error;
  bool failed = false;
  try {
    Execute();
  } catch (const std::exception& e) {
    failed = true;
    error = e.what();
  } catch (...) {
    failed = true;
    error = "Unknown error";
  }
  Terminate();
  SetProcessStatus(psNotWorking);
  ExecuteEnded();
  if (failed && OnErrorProc) {
    try {
      OnErrorProc(error);
    } catch (...) {
      // The report itself failed; the task ends anyway.
    }
  }
  {
    std::lock_guard lock(FEndLock);
    FEnded = true;
  }
  FEndSignal.notify_all();
}

void TCustomTask::Assign(const std::vector<PFrameStream>* frameList) {
  if (!frameList)
    throw std::invalid_argument("TCustomTask.Assign's FrameList parameter is not assigned");
  std::lock_guard lock(FQueueLock);
  FFrameList = *frameList;
}

bool TCustomTask::WaitFor(uint32_t timeOut) {
  if (!FThread.joinable()) return true;
  std::unique_lock lock(FEndLock);
  if (timeOut == InfiniteTimeout) {
    FEndSignal.wait(lock, [this] { return FEnded; });
    return true;
  }
  return FEndSignal.wait_for(lock, std::chrono::milliseconds(timeOut), [this] { return FEnded; });
}

void TCustomTask::Wake() {
  // Taken between the change and the signal, so a wait cannot miss it.
  { std::lock_guard lock(FQueueLock); }
  FQueueSignal.notify_all();
}

void TCustomTask::Terminate() {
  FTerminated.store(true);
  Wake();
}

void TCustomTask::TerminateProcess() {
  FWaitProcessAndTerminate.store(true);
  Wake();
}

void TCustomTask::AddTask(PFrameStream item) {
  {
    std::lock_guard lock(FQueueLock);
    FFrameList.push_back(item);
  }
  FQueueSignal.notify_all();
}

bool TCustomTask::NextItem(size_t position, PFrameStream& item, bool& finishing) const {
  // The flag first: everything queued before TerminateProcess is then in the queue.
  finishing = FWaitProcessAndTerminate.load();
  std::lock_guard lock(FQueueLock);
  if (position >= FFrameList.size()) return false;
  item = FFrameList[position];
  return true;
}

void TCustomTask::ProcessQueue(
    const std::function<void(PFrameStream item, size_t position)>& process) {
  SetProcessStatus(psWorking);
  for (size_t position = 0; !Terminated();) {
    PFrameStream item = nullptr;
    bool finishing;
    if (NextItem(position, item, finishing)) {
      process(item, position);
      ++position;
    } else if (finishing) {
      Terminate();
    } else {
      std::unique_lock lock(FQueueLock);
      FQueueSignal.wait(lock, [&] {
        return position < FFrameList.size() || FWaitProcessAndTerminate.load() || Terminated();
      });
    }
  }
}

// ---- TThreadFramesToDisk ----

TThreadFramesToDisk::TThreadFramesToDisk() = default;

TThreadFramesToDisk::~TThreadFramesToDisk() {
  StopThread();
  FWriterState->SetEnded();  // also when it never ran
}

void TThreadFramesToDisk::AddTask(PFrameStream item) {
  if (item && !item->DiskWriter) item->DiskWriter = FWriterState;
  TCustomTask::AddTask(item);
}

void TThreadFramesToDisk::AddExternalBitmapInstance(const TFrameBitmap* bitmap) {
  std::lock_guard lock(FQueueLock);
  if (std::find(FExternalBitmapInstance.begin(), FExternalBitmapInstance.end(), bitmap) ==
      FExternalBitmapInstance.end())
    FExternalBitmapInstance.push_back(bitmap);
}

bool TThreadFramesToDisk::TakeExternal(const TFrameBitmap* bitmap) {
  std::lock_guard lock(FQueueLock);
  const auto found =
      std::find(FExternalBitmapInstance.begin(), FExternalBitmapInstance.end(), bitmap);
  if (found == FExternalBitmapInstance.end()) return false;
  FExternalBitmapInstance.erase(found);
  return true;
}

void TThreadFramesToDisk::Execute() {
  SetCurrentThreadName("TThreadFramesToDisk");
  // An empty folder would put the frames at the root of the drive.
  if (FolderPath.empty())
    throw std::invalid_argument("TThreadFramesToDisk.FolderPath not assigned");
  const std::string externalFolder = IncludeTrailingPathDelimiter(ExternalBitmapFolderPath);
  // A frame without a bitmap keeps its number unused.
  ProcessQueue([&](PFrameStream frame, size_t position) {
    if (!frame || !frame->FrameBitmap) return;
    const TFrameBitmap& bitmap = *frame->FrameBitmap;
    if (TakeExternal(&bitmap)) {
      if (OnExternalBitmapStatus) OnExternalBitmapStatus(this, bsBegin);
      bitmap.SaveToFile(externalFolder + "External_" + TimeStamp() + ".bmp");
      if (OnExternalBitmapStatus) OnExternalBitmapStatus(this, bsEnd);
    }
    frame->BeginFile();
    std::string path = FrameFileName(FolderPath, position);
    try {
      if (Writer)
        Writer(bitmap, path);
      else
        bitmap.SaveToFile(path);
    } catch (const std::exception& e) {
      if (!OnWriteFailed) throw;
      // The frames after this one wait for files that never come: the task's end lets them go.
      OnWriteFailed(e.what());
      Terminate();
      return;
    }
    // Back to the pool before the file is announced: a grab that follows the announcement
    // finds the bitmap there instead of taking a new one.
    LetGoOfBitmap(*frame);
    frame->FileWritten(std::move(path));  // from here on others may use the file
    FWriterState->Signal();
  });
}

void TThreadFramesToDisk::ExecuteEnded() {
  FWriterState->SetEnded();
}

// ---- TThreadFrameRemoveTask ----

TThreadFrameRemoveTask::~TThreadFrameRemoveTask() {
  StopThread();
}

void TThreadFrameRemoveTask::Execute() {
  SetCurrentThreadName("TThreadFrameRemoveTask");
  ProcessQueue([this](PFrameStream frame, size_t) {
    if (frame) RemoveFrame(*frame);
  });
}

// Frees the frame's bitmap and marks the frame removed; nothing when it has none.
void TThreadFrameRemoveTask::ReleaseBitmap(TFrameStream& frame) {
  if (!frame.FrameBitmap) return;
  frame.Removed.store(true);
  LetGoOfBitmap(frame);
}

void TThreadFrameRemoveTask::RemoveFrame(TFrameStream& frame) {
  if (frame.Dropped()) {
    ReleaseBitmap(frame);
    return;
  }
  if (!frame.Encoded() || frame.Removed.load()) return;
  if (frame.FrameStreamType() == fstMemory) {
    ReleaseBitmap(frame);
    return;
  }
  if (!frame.IsSavedToDisk() && !frame.WaitUntilSavedToDisk(InfiniteTimeout)) {
    // The writer has ended without this frame's file (it failed, or the frame never
    // reached it, e.g. at an abort): the bitmap is all there is to release.
    ReleaseBitmap(frame);
    return;
  }
  const std::filesystem::path path = PathFromUtf8(frame.FileName());
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;  // deleted by someone else: left as it is
  frame.Removed.store(true);
  std::filesystem::remove(path, ec);
  frame.ReleaseFileName();
}

}  // namespace qv
