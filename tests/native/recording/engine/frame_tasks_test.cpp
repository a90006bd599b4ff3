#include "recording/engine/frame_tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "recording/engine/frame_list.h"
#include "tests/native/recording/engine/engine_test_support.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::TDeadlockGuard;
using test::TTempFolder;

using TFrames = std::vector<std::unique_ptr<TFrameStream>>;

#ifdef _WIN32
constexpr char kDelimiter = '\\';
#else
constexpr char kDelimiter = '/';
#endif

std::unique_ptr<TFrameStream> MakeFrame(TFrameStreamType type, uint8_t shade) {
  auto f = std::make_unique<TFrameStream>(type);
  f->FrameBitmap = std::make_unique<TFrameBitmap>(5, 3, 32);
  std::fill_n(f->FrameBitmap->Bits(), f->FrameBitmap->Stride() * 3, shade);
  return f;
}

TFrames MakeFrames(size_t n, TFrameStreamType type) {
  TFrames frames;
  for (size_t i = 0; i < n; ++i) frames.push_back(MakeFrame(type, static_cast<uint8_t>(i)));
  return frames;
}

size_t FilesIn(const fs::path& folder) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(FramesToDiskTask, WritesEveryQueuedFrameBeforeItEnds) {
  TDeadlockGuard guard;
  TTempFolder folder;
  TFrames frames = MakeFrames(10, fstDisk);
  TThreadFramesToDisk task;
  task.FolderPath = folder.Utf8();
  for (auto& f : frames) task.AddTask(f.get());
  task.Start();
  task.TerminateProcess();
  EXPECT_TRUE(task.WaitFor(InfiniteTimeout));
  EXPECT_EQ(task.ProcessStatus(), psNotWorking);
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string expected = folder.Utf8() + kDelimiter + std::to_string(i) + ".bmp";
    EXPECT_EQ(FrameFileName(folder.Utf8(), i), expected);
    EXPECT_TRUE(frames[i]->IsSavedToDisk());
    EXPECT_EQ(frames[i]->FileName(), expected);
    EXPECT_FALSE(frames[i]->FrameBitmap) << "freed after the write";
    EXPECT_TRUE(fs::exists(PathFromUtf8(expected)));
  }
  EXPECT_EQ(FilesIn(folder.Path()), 10u);
}

TEST(FramesToDiskTask, NumbersFramesByQueuePositionAndSkipsOnesWithoutABitmap) {
  TDeadlockGuard guard;
  TTempFolder folder;
  TFrames frames = MakeFrames(3, fstDisk);
  frames[1]->FrameBitmap.reset();
  TThreadFramesToDisk task;
  task.FolderPath = folder.Utf8();
  task.Start();
  for (auto& f : frames) task.AddTask(f.get());  // while it runs
  task.TerminateProcess();
  ASSERT_TRUE(task.WaitFor(InfiniteTimeout));
  EXPECT_TRUE(fs::exists(PathFromUtf8(FrameFileName(folder.Utf8(), 0))));
  EXPECT_FALSE(fs::exists(PathFromUtf8(FrameFileName(folder.Utf8(), 1))));
  EXPECT_TRUE(fs::exists(PathFromUtf8(FrameFileName(folder.Utf8(), 2))));
  EXPECT_FALSE(frames[1]->HasFileName());
}

TEST(FramesToDiskTask, TakesTheFolderAsItIsEvenWithPercentSigns) {
  TDeadlockGuard guard;
  TTempFolder base;
  // A user name may hold '%'; the folder path is data, never a pattern.
  const std::string folder = base.Utf8() + "/100%d %s %n Kullanıcı";
  fs::create_directories(PathFromUtf8(folder));
  TFrames frames = MakeFrames(2, fstDisk);
  TThreadFramesToDisk task;
  task.FolderPath = folder;
  for (auto& f : frames) task.AddTask(f.get());
  task.Start();
  task.TerminateProcess();
  ASSERT_TRUE(task.WaitFor(InfiniteTimeout));
  ASSERT_TRUE(frames[1]->IsSavedToDisk());
  EXPECT_EQ(frames[1]->FileName(), FrameFileName(folder, 1));
  EXPECT_NE(frames[1]->FileName().find("100%d %s %n Kullanıcı"), std::string::npos);
  EXPECT_TRUE(fs::exists(PathFromUtf8(frames[1]->FileName())));
}

// Without a folder the frames would land at the root of the drive: the task writes none and
// ends with a message, leaving the bitmaps to their owner.
TEST(FramesToDiskTask, WritesNothingWithoutAFolder) {
  TDeadlockGuard guard;
  TFrames frames = MakeFrames(2, fstDisk);
  TThreadFramesToDisk task;
  std::string error;
  task.OnErrorProc = [&](const std::string& m) { error = m; };
  for (auto& f : frames) task.AddTask(f.get());
  task.Start();
  task.TerminateProcess();
  ASSERT_TRUE(task.WaitFor(InfiniteTimeout));
  EXPECT_EQ(error, "TThreadFramesToDisk.FolderPath not assigned");
  for (auto& f : frames) {
    EXPECT_FALSE(f->HasFileName());
    EXPECT_TRUE(f->FrameBitmap);
    EXPECT_FALSE(f->WaitUntilSavedToDisk(InfiniteTimeout));
  }
}

TEST(FramesToDiskTask, SavesExternalBitmapsOnceMore) {
  TDeadlockGuard guard;
  TTempFolder frames, external;
  TFrames f = MakeFrames(2, fstDisk);
  TThreadFramesToDisk task;
  task.FolderPath = frames.Utf8();
  task.ExternalBitmapFolderPath = external.Utf8();
  std::vector<TThreadFramesToFileExternalBitmapStatus> events;
  task.OnExternalBitmapStatus = [&](TObject* sender, TThreadFramesToFileExternalBitmapStatus s) {
    EXPECT_EQ(sender, &task);
    events.push_back(s);
  };
  task.AddExternalBitmapInstance(f[1]->FrameBitmap.get());
  task.AddExternalBitmapInstance(f[1]->FrameBitmap.get());
  for (auto& frame : f) task.AddTask(frame.get());
  task.Start();
  task.TerminateProcess();
  ASSERT_TRUE(task.WaitFor(InfiniteTimeout));
  EXPECT_EQ(events, (std::vector{bsBegin, bsEnd}));
  ASSERT_EQ(FilesIn(external.Path()), 1u);
  const std::string name = fs::directory_iterator(external.Path())->path().filename().string();
  EXPECT_EQ(name.rfind("External_", 0), 0u) << name;  // External_dd-mm-yyyy_hh-nn-ss.bmp
  EXPECT_EQ(name.size(), std::string("External_05-03-2018_14-07-09.bmp").size()) << name;
  EXPECT_EQ(FilesIn(frames.Path()), 2u);
}

TEST(FrameTasks, WaitForATaskThatNeverStartedOrIsStillWorking) {
  TThreadFrameRemoveTask idle;
  EXPECT_TRUE(idle.WaitFor(InfiniteTimeout)) << "never started";
  TThreadFrameRemoveTask running;
  running.Start();
  EXPECT_FALSE(running.WaitFor(30)) << "idle but not asked to end";
  running.TerminateProcess();
  EXPECT_TRUE(running.WaitFor(5000));
}

TEST(FrameRemoveTask, ReleasesWhatIsNoLongerNeeded) {
  TDeadlockGuard guard;
  TTempFolder folder;
  TThreadFramesToDisk disk;
  disk.FolderPath = folder.Utf8();
  TThreadFrameRemoveTask remove;
  disk.Start();
  remove.Start();

  auto dropped = MakeFrame(fstDisk, 1);
  auto memory = MakeFrame(fstMemory, 2);
  auto onDisk = MakeFrame(fstDisk, 3);
  auto twice = MakeFrame(fstMemory, 4);
  auto untouched = MakeFrame(fstMemory, 5);
  for (TFrameStream* f : {dropped.get(), memory.get(), onDisk.get(), twice.get(), untouched.get()})
    f->OnEncoded = f->OnDropped = [&](PFrameStream frame) { remove.AddTask(frame); };
  onDisk->OnSendToDisk = [&](PFrameStream frame) { disk.AddTask(frame); };

  onDisk->SendToDisk();
  dropped->SetDropped(true);
  memory->SetEncoded(true);
  onDisk->SetEncoded(true);  // the remove task waits for its file
  twice->SetEncoded(true);
  twice->SetEncoded(true);
  remove.AddTask(twice.get());      // queued again by someone else: released once
  remove.AddTask(untouched.get());  // neither dropped nor encoded

  disk.TerminateProcess();
  remove.TerminateProcess();
  ASSERT_TRUE(disk.WaitFor(InfiniteTimeout));
  ASSERT_TRUE(remove.WaitFor(InfiniteTimeout));

  EXPECT_FALSE(dropped->FrameBitmap);
  EXPECT_TRUE(dropped->Removed);
  EXPECT_FALSE(dropped->HasFileName()) << "a dropped frame never gets a file";
  EXPECT_FALSE(memory->FrameBitmap);
  EXPECT_TRUE(memory->Removed);
  EXPECT_TRUE(onDisk->Removed);
  EXPECT_FALSE(onDisk->HasFileName());
  EXPECT_EQ(FilesIn(folder.Path()), 0u) << "the encoded frame's file is deleted";
  EXPECT_FALSE(twice->FrameBitmap);
  EXPECT_TRUE(untouched->FrameBitmap);
  EXPECT_FALSE(untouched->Removed);
}

#ifdef __linux__
// The thread names as the system lists them (what a debugger or top shows).
std::vector<std::string> ThreadNames() {
  std::vector<std::string> names;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  return names;
}

TEST(FrameRemoveTask, ItsThreadCarriesItsName) {
  TDeadlockGuard guard;
  TThreadFrameRemoveTask task;
  task.Start();
  const auto named = [] {
    const std::vector<std::string> names = ThreadNames();
    return std::find(names.begin(), names.end(), "TThreadFrameRem") != names.end();
  };
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!named() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(named()) << "the first 15 bytes of TThreadFrameRemoveTask";
  task.TerminateProcess();
  EXPECT_TRUE(task.WaitFor(InfiniteTimeout));
}
#endif

TEST(FrameRemoveTask, LeavesAFileThatSomeoneElseDeleted) {
  TDeadlockGuard guard;
  TFrameStream frame(fstDisk);
  frame.BeginFile();
  frame.FileWritten("/nonexistent/qv/0.bmp");
  frame.SetEncoded(true);
  TThreadFrameRemoveTask remove;
  remove.AddTask(&frame);
  remove.Start();
  remove.TerminateProcess();
  ASSERT_TRUE(remove.WaitFor(InfiniteTimeout));
  EXPECT_FALSE(frame.Removed);
  EXPECT_TRUE(frame.IsSavedToDisk());
}

// The recording's pipeline: frame ticks on several threads append to the frame
// list, an optimizer thread hands every frame to the disk task and to an encoder
// thread, the encoder waits for each file and marks it encoded, and the remove task
// deletes the files. Every frame ends up written, encoded and removed.
TEST(FrameTasks, HandOverUnderManyThreads) {
  TDeadlockGuard guard(std::chrono::seconds(60));
  TTempFolder folder;
  constexpr int kTickThreads = 4, kPerThread = 60;
  TThreadFramesToDisk disk;
  disk.FolderPath = folder.Utf8();
  TThreadFrameRemoveTask remove;
  std::atomic<int> errors{0};
  disk.OnErrorProc = remove.OnErrorProc = [&](const std::string&) { ++errors; };
  disk.Start();
  remove.Start();

  std::mutex framesLock;
  TFrames frames;
  TFrameList recorderList, encoderList;
  std::vector<std::thread> ticks;
  for (int t = 0; t < kTickThreads; ++t)
    ticks.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        auto f = MakeFrame(fstDisk, static_cast<uint8_t>(i));
        f->DiskWriter = disk.WriterState();
        f->OnSendToDisk = [&](PFrameStream frame) { disk.AddTask(frame); };
        f->OnEncoded = [&](PFrameStream frame) { remove.AddTask(frame); };
        PFrameStream p = f.get();
        {
          std::lock_guard lock(framesLock);
          frames.push_back(std::move(f));
        }
        recorderList.Add(p);
      }
    });
  std::atomic<bool> ticksDone{false};
  std::thread optimizer([&] {
    for (int n = 0;;) {
      if (PFrameStream f = recorderList.Get(n)) {
        f->SendToDisk();  // first to disk, then to the encoder
        encoderList.Add(f);
        ++n;
      } else if (ticksDone && n == recorderList.Count()) {
        return;
      } else {
        std::this_thread::yield();
      }
    }
  });
  std::atomic<int> encodedOk{0};
  std::thread encoder([&] {
    for (int n = 0; n < kTickThreads * kPerThread;) {
      PFrameStream f = encoderList.Get(n);
      if (!f) {
        std::this_thread::yield();
        continue;
      }
      if (f->WaitUntilSavedToDisk(InfiniteTimeout) && fs::exists(PathFromUtf8(f->FileName())))
        ++encodedOk;
      f->SetEncoded(true);
      ++n;
    }
  });
  for (auto& t : ticks) t.join();
  ticksDone = true;
  optimizer.join();
  encoder.join();
  disk.TerminateProcess();
  ASSERT_TRUE(disk.WaitFor(InfiniteTimeout));
  remove.TerminateProcess();
  ASSERT_TRUE(remove.WaitFor(InfiniteTimeout));

  EXPECT_EQ(errors, 0);
  EXPECT_EQ(encodedOk, kTickThreads * kPerThread);
  for (const auto& f : frames) {
    EXPECT_TRUE(f->Removed);
    EXPECT_FALSE(f->FrameBitmap);
    EXPECT_FALSE(f->HasFileName());
  }
  EXPECT_EQ(FilesIn(folder.Path()), 0u);
}

// Sees when its owner has told it to end.
struct TWatchedFramesToDisk : TThreadFramesToDisk {
  using TThreadFramesToDisk::Terminated;
};

TEST(FrameTasks, StoppingWithoutFinishingLeavesTheRestForTheOwner) {
  TDeadlockGuard guard;
  TTempFolder folder;
  TFrames frames = MakeFrames(300, fstDisk);
  {
    TWatchedFramesToDisk disk;
    disk.FolderPath = folder.Utf8();
    // The eleventh write lasts until the task is told to end, so that the stop always
    // comes while work is queued, however the threads are scheduled.
    std::atomic<int> calls{0};
    std::atomic<bool> inTheEleventh{false};
    disk.Writer = [&](const TFrameBitmap& bitmap, const std::string& file) {
      if (++calls == 11) {
        inTheEleventh = true;
        while (!disk.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      bitmap.SaveToFile(file);
    };
    for (auto& f : frames) disk.AddTask(f.get());
    disk.Start();
    while (!inTheEleventh) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }  // destroyed while working: ends without finishing the queue
  size_t written = 0;
  for (const auto& f : frames) {
    if (f->IsSavedToDisk()) {
      ++written;
      EXPECT_FALSE(f->FrameBitmap);
    } else {
      // Not begun, or begun when the task was told to end: the bitmap is still
      // there for the owner to release, and nobody waits for it.
      EXPECT_TRUE(f->FrameBitmap);
      EXPECT_FALSE(f->WaitUntilSavedToDisk(InfiniteTimeout));
    }
  }
  EXPECT_EQ(written, 11u);
}

// A failing disk ends the disk task with its message; every wait for one of its
// files then ends, and the remove task releases those frames' bitmaps instead.
TEST(FrameTasks, ADiskFailureEndsEveryWait) {
  TDeadlockGuard guard;
  TTempFolder base;
  const std::string folder = base.Utf8() + "/frames";
  fs::create_directories(PathFromUtf8(folder));
  TThreadFramesToDisk disk;
  disk.FolderPath = folder;
  TThreadFrameRemoveTask remove;
  std::mutex lock;
  std::vector<std::string> diskErrors;
  disk.OnErrorProc = [&](const std::string& m) {
    std::lock_guard g(lock);
    diskErrors.push_back(m);
  };
  disk.Start();
  remove.Start();

  TFrames frames = MakeFrames(6, fstDisk);
  for (auto& f : frames) f->OnEncoded = [&](PFrameStream p) { remove.AddTask(p); };
  disk.AddTask(frames[0].get());
  ASSERT_TRUE(frames[0]->WaitUntilSavedToDisk(InfiniteTimeout));
  fs::remove_all(PathFromUtf8(folder));  // the folder goes away under the recording
  for (size_t i = 1; i < frames.size(); ++i) disk.AddTask(frames[i].get());

  // The encoder's wait for the next file ends instead of hanging.
  EXPECT_FALSE(frames[1]->WaitUntilSavedToDisk(InfiniteTimeout));
  ASSERT_TRUE(disk.WaitFor(InfiniteTimeout)) << "the task ended by itself";
  {
    std::lock_guard g(lock);
    ASSERT_EQ(diskErrors.size(), 1u);
    EXPECT_NE(diskErrors[0].find("Cannot create file"), std::string::npos) << diskErrors[0];
  }
  for (size_t i = 1; i < frames.size(); ++i)
    EXPECT_FALSE(frames[i]->WaitUntilSavedToDisk(InfiniteTimeout));

  // An abort marks every frame encoded; the remove task gets through all of them.
  for (auto& f : frames) f->SetEncoded(true);
  remove.TerminateProcess();
  ASSERT_TRUE(remove.WaitFor(InfiniteTimeout));
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_TRUE(frames[i]->Removed) << i;
    EXPECT_FALSE(frames[i]->FrameBitmap) << i;
  }
}

// A frame the writer cannot write (a full disk) is told once, with the writer's reason, to
// OnWriteFailed: the task ends there, the files before it stay, and no wait hangs.
TEST(FrameTasks, AFailedWriteIsToldWithItsReasonAndTheFilesBeforeItStay) {
  TDeadlockGuard guard;
  TTempFolder folder;
  TThreadFramesToDisk disk;
  disk.FolderPath = folder.Utf8();
  int calls = 0;
  disk.Writer = [&](const TFrameBitmap& bitmap, const std::string& file) {
    if (calls++ == 3) throw std::runtime_error("No space left on device");
    bitmap.SaveToFile(file);
  };
  std::vector<std::string> told, errors;
  disk.OnWriteFailed = [&](const std::string& reason) { told.push_back(reason); };
  disk.OnErrorProc = [&](const std::string& m) { errors.push_back(m); };
  TFrames frames = MakeFrames(6, fstDisk);
  for (auto& f : frames) disk.AddTask(f.get());
  disk.Start();
  ASSERT_TRUE(disk.WaitFor(InfiniteTimeout)) << "the task ended by itself";
  EXPECT_EQ(told, std::vector<std::string>{"No space left on device"});
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(calls, 4);
  for (size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const bool written = i < 3;
    EXPECT_EQ(frames[i]->WaitUntilSavedToDisk(InfiniteTimeout), written);
    EXPECT_EQ(fs::exists(PathFromUtf8(FrameFileName(folder.Utf8(), i))), written);
  }
}

// A tick that raced the stop adds a frame after the optimizer's last hand-over:
// it never reaches the disk task, which has ended. Marked encoded at an abort, it
// must not hold up the remove task.
TEST(FrameTasks, AFrameThatNeverReachedTheDiskTaskIsReleasedAtAnAbort) {
  TDeadlockGuard guard;
  TTempFolder folder;
  TThreadFramesToDisk disk;
  disk.FolderPath = folder.Utf8();
  TThreadFrameRemoveTask remove;
  disk.Start();
  remove.Start();
  auto written = MakeFrame(fstDisk, 1);
  auto late = MakeFrame(fstDisk, 2);
  late->DiskWriter = disk.WriterState();  // made while the disk task ran
  disk.AddTask(written.get());
  disk.TerminateProcess();
  ASSERT_TRUE(disk.WaitFor(InfiniteTimeout));

  for (TFrameStream* f : {written.get(), late.get()}) {
    f->OnEncoded = [&](PFrameStream p) { remove.AddTask(p); };
    f->SetEncoded(true);
  }
  remove.TerminateProcess();
  ASSERT_TRUE(remove.WaitFor(InfiniteTimeout));
  EXPECT_TRUE(late->Removed);
  EXPECT_FALSE(late->FrameBitmap);
  EXPECT_TRUE(written->Removed);
  EXPECT_EQ(FilesIn(folder.Path()), 0u);
}

#ifdef __linux__
// An idle task sleeps until it is handed a frame, and then takes it at once: a poll would
// wake it every millisecond, and hand the frame over a whole system tick (15.6 ms) late on
// Windows.
TEST(FrameTasks, AnIdleTaskSleepsUntilItIsHandedAFrame) {
  TDeadlockGuard guard;
  TTempFolder folder;
  TThreadFramesToDisk disk;
  disk.FolderPath = folder.Utf8();
  TThreadFrameRemoveTask remove;
  disk.Start();
  remove.Start();
  int diskId = 0, removeId = 0;
  ASSERT_TRUE(test::WaitUntil([&] {
    diskId = test::ThreadIdNamed("TThreadFramesToDisk");
    removeId = test::ThreadIdNamed("TThreadFrameRemoveTask");
    return diskId && removeId;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both idle by now
  const long diskBefore = test::VoluntarySwitches(diskId);
  const long removeBefore = test::VoluntarySwitches(removeId);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(test::VoluntarySwitches(diskId) - diskBefore, 5) << "the disk task woke while idle";
  EXPECT_LT(test::VoluntarySwitches(removeId) - removeBefore, 5) << "the remove task woke";

  TFrames frames = MakeFrames(2, fstDisk);
  disk.AddTask(frames[0].get());
  frames[1]->SetDropped(true);
  remove.AddTask(frames[1].get());
  EXPECT_TRUE(test::WaitUntil([&] { return frames[0]->IsSavedToDisk() && frames[1]->Removed; }));
  disk.TerminateProcess();
  remove.TerminateProcess();
  EXPECT_TRUE(disk.WaitFor(InfiniteTimeout) && remove.WaitFor(InfiniteTimeout));
}
#endif

TEST(FrameTasks, AssignReplacesTheQueue) {
  TFrames frames = MakeFrames(2, fstMemory);
  frames[0]->SetDropped(true);
  TThreadFrameRemoveTask remove;
  std::vector<PFrameStream> list{frames[0].get()};
  remove.Assign(&list);
  try {
    remove.Assign(nullptr);
    ADD_FAILURE() << "nil list accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "TCustomTask.Assign's FrameList parameter is not assigned");
  }
  remove.Start();
  remove.TerminateProcess();
  ASSERT_TRUE(remove.WaitFor(InfiniteTimeout));
  EXPECT_FALSE(frames[0]->FrameBitmap);
  EXPECT_TRUE(frames[1]->FrameBitmap);
}

}  // namespace
}  // namespace qv
