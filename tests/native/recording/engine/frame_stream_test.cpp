#include "recording/engine/frame_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#ifdef __linux__
#include <unistd.h>
#endif
#include <thread>
#include <vector>

#include "recording/engine/frame_delay.h"
#include "recording/engine/frame_output_parameters.h"
#include "recording/engine/recorder_misc.h"
#include "tests/native/recording/engine/engine_test_support.h"

namespace qv {
namespace {

using std::chrono::milliseconds;

TEST(FrameStream, FlagsFireTheirEventOnceWhenTheyBecomeTrue) {
  TFrameStream frame(fstDisk);
  EXPECT_EQ(frame.FrameStreamType(), fstDisk);
  std::atomic<int> encoded{0}, dropped{0}, sent{0};
  frame.OnEncoded = [&](PFrameStream f) {
    EXPECT_EQ(f, &frame);
    ++encoded;
  };
  frame.OnDropped = [&](PFrameStream) { ++dropped; };
  frame.OnSendToDisk = [&](PFrameStream) { ++sent; };

  frame.SetEncoded(false);
  EXPECT_EQ(encoded, 0);
  // The encoder and an abort may mark a frame at the same time.
  std::vector<std::thread> markers;
  for (int i = 0; i < 8; ++i) markers.emplace_back([&] { frame.SetEncoded(true); });
  for (auto& t : markers) t.join();
  EXPECT_EQ(encoded, 1);
  EXPECT_TRUE(frame.Encoded());

  frame.SetDropped(true);
  frame.SetDropped(true);
  EXPECT_EQ(dropped, 1);
  frame.SendToDisk();
  frame.SendToDisk();
  EXPECT_EQ(sent, 2);

  TFrameStream silent;
  EXPECT_NO_THROW(silent.SetEncoded(true));  // no events bound
  EXPECT_NO_THROW(silent.SendToDisk());
}

TEST(FrameStream, FileNameGoesFromNoneToEmptyToThePath) {
  TFrameStream frame(fstDisk);
  EXPECT_FALSE(frame.HasFileName());
  frame.BeginFile();
  EXPECT_TRUE(frame.HasFileName());
  EXPECT_FALSE(frame.IsSavedToDisk());
  EXPECT_EQ(frame.FileName(), "");
  frame.FileWritten("/f/0.bmp");
  EXPECT_TRUE(frame.IsSavedToDisk());
  EXPECT_EQ(frame.FileName(), "/f/0.bmp");
  frame.ReleaseFileName();
  EXPECT_FALSE(frame.HasFileName());
  EXPECT_EQ(frame.FileName(), "");
}

TEST(FrameStream, WaitingForTheFileEndsWhenItCannotCome) {
  test::TDeadlockGuard guard;
  auto writer = std::make_shared<TFrameWriterState>();

  {  // Written by another thread: the wait sees the finished path.
    TFrameStream frame(fstDisk);
    frame.DiskWriter = writer;
    std::thread disk([&] {
      std::this_thread::sleep_for(milliseconds(20));
      frame.BeginFile();
      std::this_thread::sleep_for(milliseconds(20));
      frame.FileWritten("x.bmp");
    });
    EXPECT_TRUE(frame.WaitUntilSavedToDisk(InfiniteTimeout));
    EXPECT_EQ(frame.FileName(), "x.bmp");
    disk.join();
  }
  {  // A time limit runs out.
    TFrameStream frame(fstDisk);
    frame.DiskWriter = writer;
    EXPECT_FALSE(frame.WaitUntilSavedToDisk(30));
  }
  {  // The writer ends (drained or failed) without this frame: no endless wait.
    TFrameStream frame(fstDisk);
    frame.DiskWriter = writer;
    std::thread end([&] {
      std::this_thread::sleep_for(milliseconds(30));
      writer->SetEnded();
    });
    EXPECT_FALSE(frame.WaitUntilSavedToDisk(InfiniteTimeout));
    end.join();
    frame.BeginFile();  // a write that broke off
    EXPECT_FALSE(frame.WaitUntilSavedToDisk(InfiniteTimeout));
    frame.FileWritten("late.bmp");  // written before the writer's end was seen
    EXPECT_TRUE(frame.WaitUntilSavedToDisk(InfiniteTimeout));
  }
  {  // No writer at all.
    TFrameStream frame(fstDisk);
    EXPECT_FALSE(frame.WaitUntilSavedToDisk(InfiniteTimeout));
  }
}

#ifdef __linux__
// A wait for a frame's file sleeps until the file is complete, then ends at once.
TEST(FrameStream, AWaitForTheFileSleepsUntilItIsWritten) {
  test::TDeadlockGuard guard;
  TFrameStream frame(fstDisk);
  frame.DiskWriter = std::make_shared<TFrameWriterState>();
  std::atomic<int> waiterId{0};
  std::atomic<bool> saved{false};
  std::thread waiter([&] {
    waiterId = static_cast<int>(gettid());
    saved = frame.WaitUntilSavedToDisk(InfiniteTimeout);
  });
  ASSERT_TRUE(test::WaitUntil([&] { return waiterId.load() != 0; }));
  std::this_thread::sleep_for(milliseconds(20));  // inside its wait by now
  const long before = test::VoluntarySwitches(waiterId);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_LT(test::VoluntarySwitches(waiterId) - before, 5) << "the wait polled";
  frame.BeginFile();
  frame.FileWritten("0.bmp");
  waiter.join();
  EXPECT_TRUE(saved);
}
#endif

TEST(FrameDelay, FirstFramesGetTheFirstFrameDelay) {
  // Right after start-up the first delay is the first-frame delay, not the time
  // since the counter's origin.
  TFrameDelay::Start(50);
  EXPECT_EQ(TFrameDelay::GetDelay(), 50.0);
  std::this_thread::sleep_for(milliseconds(20));
  const double second = TFrameDelay::GetDelay();
  EXPECT_GE(second, 19.0);
  EXPECT_LT(second, 2000.0);
  // Stop (a pause): the gap never becomes a delay.
  TFrameDelay::Stop();
  std::this_thread::sleep_for(milliseconds(30));
  TFrameDelay::Start(66);
  EXPECT_EQ(TFrameDelay::GetDelay(), 66.0);
  TFrameDelay::Stop();
}

TEST(FrameDelay, DelaysOfASegmentAddUpToItsLength) {
  TFrameDelay::Stop();
  TFrameDelay::Start(40);
  constexpr int kFrames = 200000;
  const int64_t beforeFirst = TPerformanceCalculator::GetPerformanceCounter();
  TFrameDelay::GetDelay();
  const int64_t afterFirst = TPerformanceCalculator::GetPerformanceCounter();
  double sum = 0;
  for (int i = 1; i < kFrames - 1; ++i) sum += TFrameDelay::GetDelay();
  const int64_t beforeLast = TPerformanceCalculator::GetPerformanceCounter();
  sum += TFrameDelay::GetDelay();
  const int64_t afterLast = TPerformanceCalculator::GetPerformanceCounter();
  TFrameDelay::Stop();

  const double perMs = static_cast<double>(TPerformanceCalculator::Frequency()) / 1000.0;
  // The sum is the time from the first frame's reading to the last one's; a second
  // reading per frame would lose the time between the two readings every frame.
  const double slack = 1e-6;
  EXPECT_GE(sum, (beforeLast - afterFirst) / perMs - slack);
  EXPECT_LE(sum, (afterLast - beforeFirst) / perMs + slack);
}

TEST(FrameOutputParameters, DefaultsRulesAndAssign) {
  TFrameOutputParameters p;
  EXPECT_EQ(p.SaveKind, fskToDisk);
  EXPECT_TRUE(p.SaveFolderPath.empty());
  EXPECT_EQ(p.PixelFormat, fpf24Bit);
  EXPECT_EQ(p.FrameRemoveDirections().Bits(), 6);

  p.SetFrameRemoveDirections(
      {frdEachAfterEncodingFromDisk, frdAllAfterEncodingFromDisk, frdAllAfterEncodingFromMemory});
  EXPECT_EQ(p.FrameRemoveDirections(),
            (TFrameRemoveDirections{frdEachAfterEncodingFromDisk, frdAllAfterEncodingFromMemory}));
  p.SetFrameRemoveDirections(TFrameRemoveDirections::FromBits(0x0F));
  EXPECT_EQ(p.FrameRemoveDirections(),
            (TFrameRemoveDirections{frdEachAfterEncodingFromDisk, frdEachAfterEncodingFromMemory}));

  TFrameOutputParameters q;
  q.SaveKind = fskToMemory;
  q.SaveFolderPath = "C:\\frames";
  q.PixelFormat = fpf32Bit;
  p.Assign(q);
  EXPECT_EQ(p.SaveKind, fskToMemory);
  EXPECT_EQ(p.SaveFolderPath, "C:\\frames");
  EXPECT_EQ(p.PixelFormat, fpf32Bit);
  EXPECT_EQ(p.FrameRemoveDirections(), q.FrameRemoveDirections());

  struct TOther : TObject {
  } other;
  p.Assign(other);  // ignored
  EXPECT_EQ(p.SaveFolderPath, "C:\\frames");
}

}  // namespace
}  // namespace qv
