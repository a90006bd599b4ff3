// The GIF frame encoder's output as giflib reads it: delays in hundredths that add up to the
// time recorded, the loop
// extension right after the first frame's control extension, frames whose files vanished
// left out with their time given to the frame before.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "recording/engine/frame_tasks.h"
#include "recording/engine/gif_frame_encoder.h"
#include "tests/native/recording/engine/engine_test_support.h"
#include "tests/native/recording/engine/giflib_decode.h"
#include "tests/native/recording/engine/pipeline_test_support.h"

namespace qv {
namespace {

using test::ShadeFrame;
using test::TDeadlockGuard;

std::vector<uint8_t> Encode(TGIFEncoder& encoder, const std::vector<PFrameStream>& frames) {
  for (PFrameStream f : frames) encoder.AddToFrameList(f);
  EXPECT_TRUE(encoder.SendStarterSignal());
  encoder.WaitForWorkingThread(InfiniteTimeout);
  TMemoryByteStream out;
  encoder.SaveToMemory(out);
  return out.Bytes();
}

TEST(TGIFEncoderWithGiflib, DelaysInHundredthsAndTheLoopExtension) {
  TDeadlockGuard guard;
  for (bool useLoop : {true, false}) {
    TGIFEncoder encoder;
    encoder.SetEncoderStartTime(estSignal);
    encoder.UseLoop = useLoop;
    encoder.LoopCount = useLoop ? 0 : 3;
    auto a = ShadeFrame(10, 40), b = ShadeFrame(90, 45), c = ShadeFrame(200, 1235);
    const test::TGiflibGIF gif =
        test::DecodeWithGiflib(Encode(encoder, {a.get(), b.get(), c.get()}));
    EXPECT_EQ(gif.Width, 4);
    EXPECT_EQ(gif.Height, 3);
    EXPECT_EQ(gif.Delays, (std::vector<int>{4, 5, 123}));
    if (useLoop) {
      EXPECT_EQ(gif.Loops, 0);
      EXPECT_TRUE(gif.LoopAfterControl);
    } else {
      EXPECT_FALSE(gif.Loops.has_value());
    }
    EXPECT_TRUE(a->Encoded() && b->Encoded() && c->Encoded());
  }
}

// A recording plays in the time it was recorded: at 15 fps no longer 7 hundredths a frame
// (4.5 % slow), and a frame grabbed right after a late one is not played for 100 ms.
TEST(TGIFEncoderWithGiflib, PlaysInTheTimeRecorded) {
  TDeadlockGuard guard;
  struct TCase {
    std::vector<double> Ms;
    int Frames, Hundredths;
  };
  std::vector<double> fps15(180, 1000.0 / 15);
  fps15[0] = 66;
  std::vector<double> late = {50, 50, 100, 0, 50, 50};
  for (const TCase& c : {TCase{fps15, 180, 1200}, TCase{late, 5, 30}}) {
    std::vector<std::unique_ptr<TFrameStream>> frames;
    std::vector<PFrameStream> list;
    for (size_t i = 0; i < c.Ms.size(); ++i) {
      frames.push_back(ShadeFrame(static_cast<uint8_t>(i * 37), c.Ms[i]));
      list.push_back(frames.back().get());
    }
    TGIFEncoder encoder;
    encoder.SetEncoderStartTime(estSignal);
    const test::TGiflibGIF gif = test::DecodeWithGiflib(Encode(encoder, list));
    EXPECT_EQ(static_cast<int>(gif.Delays.size()), c.Frames);
    EXPECT_EQ(std::accumulate(gif.Delays.begin(), gif.Delays.end(), 0), c.Hundredths);
    EXPECT_GE(*std::min_element(gif.Delays.begin(), gif.Delays.end()), 2);
  }
}

// Another program deleted or cut a frame file: the frame is left out and the picture before it
// stays on for its time (a first frame's time goes to the next), so the GIF plays as long as
// the recording took.
TEST(TGIFEncoderWithGiflib, AFrameFileThatCannotBeReadBackGivesItsTimeToTheFrameBefore) {
  TDeadlockGuard guard;
  const struct {
    const char* What;
    int Damaged;
    bool Cut;  // else deleted
    std::vector<int> Delays;
  } cases[] = {{"a vanished file", 1, false, {30, 30}},
               {"a file cut short", 1, true, {30, 30}},
               {"the first frame's file", 0, false, {30, 30}},
               {"the last frame's file", 2, true, {10, 50}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    test::TTempFolder folder;
    TThreadFramesToDisk disk;
    disk.FolderPath = folder.File("");
    disk.Start();
    std::vector<std::unique_ptr<TFrameStream>> frames;
    for (int i = 0; i < 3; ++i) {
      auto f = std::make_unique<TFrameStream>(fstDisk);
      f->FrameBitmap = std::move(ShadeFrame(static_cast<uint8_t>(60 * i), 0)->FrameBitmap);
      f->FrameDelay = 100.0 * (i + 1);
      f->DiskWriter = disk.WriterState();
      disk.AddTask(f.get());
      frames.push_back(std::move(f));
    }
    disk.TerminateProcess();
    disk.WaitFor(InfiniteTimeout);
    const std::filesystem::path damaged = frames[c.Damaged]->FileName();
    if (c.Cut)
      std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
    else
      std::filesystem::remove(damaged);
    TGIFEncoder encoder;
    encoder.SetEncoderStartTime(estSignal);
    const auto gif = test::DecodeWithGiflib(
        Encode(encoder, {frames[0].get(), frames[1].get(), frames[2].get()}));
    EXPECT_EQ(gif.Delays, c.Delays);
    EXPECT_EQ(encoder.LostFrames(), 1);
  }
}

}  // namespace
}  // namespace qv
