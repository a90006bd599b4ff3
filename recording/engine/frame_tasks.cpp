#include "recording/engine/frame_tasks.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace qv {

namespace {

#ifdef _WIN32
constexpr char kPathDelim = '\\';
bool IsDelimiter(char c) {
  return c == '\\' || c == '/';
}
#else
constexpr char kPathDelim = '/';
bool IsDelimiter(char c) {
  return c == '/';
}
#endif

std::string WithTrailingDelimiter(const std::string& folder) {
  std::string result = folder;
  if (result.empty() || !IsDelimiter(result.back())) result += kPathDelim;
  return result;
}

std::filesystem::path Utf8Path(const std::string& name) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(name.data()), name.size()));
}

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
  return WithTrailingDelimiter(folder) + std::to_string(position) + ".bmp";
}

// ---- TCustomTask ----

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

void TCustomTask::TerminateProcess() {
  FWaitProcessAndTerminate.store(true);
}

void TCustomTask::AddTask(PFrameStream item) {
  std::lock_guard lock(FQueueLock);
  FFrameList.push_back(item);
}

bool TCustomTask::NextItem(size_t position, PFrameStream& item, bool& finishing) const {
  // The flag first: everything queued before TerminateProcess is then in the queue.
  finishing = FWaitProcessAndTerminate.load();
  std::lock_guard lock(FQueueLock);
  if (position >= FFrameList.size()) return false;
  item = FFrameList[position];
  return true;
}

void TCustomTask::IdleWait() {
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
  const std::string externalFolder = WithTrailingDelimiter(ExternalBitmapFolderPath);
  SetProcessStatus(psWorking);
  for (uint64_t n = 0; !Terminated();) {
    PFrameStream frame = nullptr;
    bool finishing;
    if (!NextItem(n, frame, finishing)) {
      if (finishing)
        Terminate();
      else
        IdleWait();
      continue;
    }
    if (frame && frame->FrameBitmap) {
      const TFrameBitmap& bitmap = *frame->FrameBitmap;
      if (TakeExternal(&bitmap)) {
        if (OnExternalBitmapStatus) OnExternalBitmapStatus(this, bsBegin);
        bitmap.SaveToFile(externalFolder + "External_" + TimeStamp() + ".bmp");
        if (OnExternalBitmapStatus) OnExternalBitmapStatus(this, bsEnd);
      }
      frame->BeginFile();
      std::string path = FrameFileName(FolderPath, n);
      bitmap.SaveToFile(path);
      frame->FileWritten(std::move(path));  // from here on others may use the file
      frame->FrameBitmap.reset();
    }
    ++n;  // a frame without a bitmap keeps its number unused
  }
}

void TThreadFramesToDisk::ExecuteEnded() {
  FWriterState->SetEnded();
}

// ---- TThreadFrameRemoveTask ----

TThreadFrameRemoveTask::~TThreadFrameRemoveTask() {
  StopThread();
}

void TThreadFrameRemoveTask::Execute() {
  SetProcessStatus(psWorking);
  for (size_t n = 0; !Terminated();) {
    PFrameStream frame = nullptr;
    bool finishing;
    if (!NextItem(n, frame, finishing)) {
      if (finishing)
        Terminate();
      else
        IdleWait();
      continue;
    }
    if (frame) RemoveFrame(*frame);
    ++n;
  }
}

void TThreadFrameRemoveTask::RemoveFrame(TFrameStream& frame) {
  if (frame.Dropped()) {
    if (frame.FrameBitmap) {
      frame.Removed.store(true);
      frame.FrameBitmap.reset();
    }
    return;
  }
  if (!frame.Encoded() || frame.Removed.load()) return;
  if (frame.FrameStreamType() == fstMemory) {
    if (frame.FrameBitmap) {
      frame.Removed.store(true);
      frame.FrameBitmap.reset();
    }
    return;
  }
  if (!frame.IsSavedToDisk() && !frame.WaitUntilSavedToDisk(InfiniteTimeout)) {
    // The writer has ended without this frame's file (it failed, or the frame never
    // reached it, e.g. at an abort): the bitmap is all there is to release.
    if (frame.FrameBitmap) {
      frame.Removed.store(true);
      frame.FrameBitmap.reset();
    }
    return;
  }
  const std::filesystem::path path = Utf8Path(frame.FileName());
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;  // deleted by someone else: left as it is
  frame.Removed.store(true);
  std::filesystem::remove(path, ec);
  frame.ReleaseFileName();
}

}  // namespace qv
