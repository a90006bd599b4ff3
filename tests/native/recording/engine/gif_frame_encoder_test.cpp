// The encoder's run: its events and the threads they arrive on, its requests (finalise,
// stop, abort, also from inside its own handlers), saving, and frame files that another
// process has changed.
#include "recording/engine/gif_frame_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>

#include "tests/native/recording/engine/engine_test_support.h"
#include "tests/native/recording/engine/pipeline_test_support.h"
#include "tests/support/error_of.h"

namespace qv {
namespace {

using test::ErrorOf;
using test::ShadeFrame;
using test::TDeadlockGuard;
using test::TRecordingEncoder;

// What each frame's delay in ms becomes in the file: the frames written and their delays in
// hundredths. The file plays as long as the frames were recorded.
std::vector<int> WrittenDelays(const std::vector<double>& ms) {
  TGIFDelays delays;
  std::vector<int> written;
  for (double d : ms) {
    const TGIFDelays::TStep step = delays.Next(d);
    if (step.NewFrame) {
      written.push_back(step.Delay);
    } else {
      written.back() = step.Delay;
    }
  }
  return written;
}

TEST(TGIFDelays, CarryTheRemainderAndWriteNoFrameTooShortToPlay) {
  struct TCase {
    std::vector<double> Ms;
    std::vector<int> Written;
    const char* What;
  };
  const TCase cases[] = {
      {{40, 45, 1235}, {4, 5, 123}, "halves go up, on the time so far"},
      {{66, 66.7, 66.7, 66.7, 66.7, 66.7}, {7, 6, 7, 7, 6, 7}, "15 fps"},
      {{41, 41.7, 41.7, 41.7, 41.7, 41.7}, {4, 4, 4, 5, 4, 4}, "24 fps"},
      {{50, 50, 100, 0, 50}, {5, 5, 10, 5}, "a frame right after a late grab goes"},
      {{50, 10, 50}, {6, 5}, "one hundredth goes to the frame before"},
      {{50, 14, 14, 50}, {6, 2, 5}, "short frames in a row"},
      {{5, 50}, {2, 4}, "a first frame raised to the least gives it back"},
      {{5, 5, 5, 50}, {2, 5}, "...also when the next frames are short"},
      {{0}, {2}, "a single frame"},
      {{-3, 40}, {2, 2}, "a negative delay counts as none"},
      {{700000, 10}, {65535, 4466}, "what does not fit goes on"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WrittenDelays(c.Ms), c.Written) << c.What;

  // A long recording at a rate whose frame time is no whole number of hundredths ends within
  // half a hundredth of the time recorded, and no frame is shorter than two.
  for (double fps : {7.0, 15.0, 24.0, 25.0}) {
    std::vector<double> ms(240, 1000.0 / fps);
    const std::vector<int> written = WrittenDelays(ms);
    EXPECT_EQ(written.size(), ms.size());
    const double total = std::accumulate(written.begin(), written.end(), 0.0) * 10;
    EXPECT_NEAR(total, 240 * 1000.0 / fps, 5) << fps << " fps";
    EXPECT_GE(*std::min_element(written.begin(), written.end()), 2);
  }
}

// A recipient of the encoder's notifications that keeps their order.
struct TNotes : INotifierRecipient {
  std::mutex Lock;
  std::vector<TNotificationType> Types;
  void ReceiveNotification(TObject*, TNotificationType type) override {
    std::lock_guard l(Lock);
    Types.push_back(type);
  }
};

TEST(TGIFEncoder, ASignalledRunEncodesTheListThenReportsOnTheMainThread) {
  TDeadlockGuard guard;
  TGIFEncoder encoder;
  encoder.SetEncoderStartTime(estSignal);
  TNotes notes;
  encoder.RegisterNotification(ntCheckFirstStatusOfRemovingFrames, notes.AsRecipient());
  encoder.RegisterNotification(ntCheckLastStatusOfRemovingFrames, notes.AsRecipient());
  std::vector<std::string> events;
  std::vector<int> indexes;
  bool offMain = false;
  const auto note = [&](const char* name) {
    return [&, name](TObject*) {
      if (!MainThread().IsMainThread()) offMain = true;
      events.push_back(name);
    };
  };
  encoder.OnStarting = note("starting");
  encoder.OnStarted = note("started");
  encoder.OnFinished = note("finished");
  encoder.OnAborted = note("aborted");
  encoder.OnEncodedFrameIndex = [&](TObject*, int i) { indexes.push_back(i); };
  std::vector<std::unique_ptr<TFrameStream>> frames;
  for (int i = 0; i < 4; ++i) {
    frames.push_back(ShadeFrame(static_cast<uint8_t>(i * 50), 40));
    encoder.AddToFrameList(frames.back().get());
  }
  encoder.AddToFrameList(nullptr);  // skipped
  ASSERT_TRUE(encoder.SendStarterSignal());
  EXPECT_FALSE(encoder.SendStarterSignal());  // running
  encoder.WaitForWorkingThread(InfiniteTimeout);
  ASSERT_TRUE(test::WaitUntil([&] {
    MainThread().ProcessPending();
    std::lock_guard l(notes.Lock);
    return notes.Types.size() == 2 && !indexes.empty() && indexes.back() == 4;
  }));
  EXPECT_EQ(events, (std::vector<std::string>{"starting", "started", "finished"}));
  EXPECT_FALSE(offMain);
  EXPECT_EQ(notes.Types, (std::vector<TNotificationType>{ntCheckFirstStatusOfRemovingFrames,
                                                         ntCheckLastStatusOfRemovingFrames}));
  // The main thread was busy meanwhile: one report waited, and it tells the last frame.
  EXPECT_EQ(indexes, (std::vector<int>{4}));
  EXPECT_EQ(encoder.GIFObj().Images().Count(), 4);
  EXPECT_EQ(encoder.GetTaskCount(), 0);  // cleared at the end
  for (const auto& f : frames) EXPECT_TRUE(f->Encoded());
  encoder.DeleteNotification(ntCheckFirstStatusOfRemovingFrames, notes.AsRecipient());
  encoder.DeleteNotification(ntCheckLastStatusOfRemovingFrames, notes.AsRecipient());
}

TEST(TGIFEncoder, RequestsWhileRunningAndFromInsideItsHandlers) {
  TDeadlockGuard guard;
  std::vector<std::unique_ptr<TFrameStream>> frames;
  for (int i = 0; i < 30; ++i) frames.push_back(ShadeFrame(static_cast<uint8_t>(i), 10));
  const auto fill = [&](TCustomEncoder& e) {
    for (auto& f : frames) e.AddToFrameList(f.get());
  };
  {  // abort mid-way: OnAborted (queued), no OnFinished
    TRecordingEncoder encoder;
    encoder.SleepMs = 5;
    int finished = 0, aborted = 0;
    encoder.OnFinished = [&](TObject*) { ++finished; };
    encoder.OnAborted = [&](TObject*) { ++aborted; };
    fill(encoder);
    ASSERT_TRUE(encoder.SendStarterSignal());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(encoder.AbortEncoder());
    EXPECT_FALSE(encoder.AbortEncoder());
    EXPECT_TRUE(encoder.IsAborted());
    EXPECT_LT(encoder.Encoded().size(), frames.size());
    MainThread().ProcessPending();
    EXPECT_EQ(aborted, 1);
    EXPECT_EQ(finished, 0);
  }
  {  // a blocking request from inside OnStarted and an abort from inside OnFinished
    TRecordingEncoder encoder;
    bool abortedInFinished = true;
    encoder.OnStarted = [&](TObject*) { EXPECT_TRUE(encoder.SendFinalizerSignal(true)); };
    encoder.OnFinished = [&](TObject*) { abortedInFinished = encoder.AbortEncoder(); };
    fill(encoder);
    ASSERT_TRUE(encoder.SendStarterSignal());
    encoder.WaitForWorkingThread(InfiniteTimeout);
    EXPECT_FALSE(abortedInFinished);
    EXPECT_EQ(encoder.Encoded().size(), frames.size());
    EXPECT_FALSE(encoder.IsAborted());
  }
  {  // Stop: ends before the next frame, with OnFinished
    TRecordingEncoder encoder;
    encoder.SleepMs = 5;
    int finished = 0;
    encoder.OnFinished = [&](TObject*) { ++finished; };
    fill(encoder);
    ASSERT_TRUE(encoder.SendStarterSignal());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(encoder.Stop(true));
    EXPECT_FALSE(encoder.Stop(true));
    EXPECT_EQ(finished, 1);
    EXPECT_LT(encoder.Encoded().size(), frames.size());
  }
}

TEST(TGIFEncoder, SavesToAFileOrMemoryAndRefusesAnEmptyImage) {
  TDeadlockGuard guard;
  test::TTempFolder folder;
  TGIFEncoder encoder;
  EXPECT_EQ(ErrorOf([&] { encoder.SaveToDisk(folder.File("a.gif"), false); }), "GIFObj is empty");
  EXPECT_FALSE(std::filesystem::exists(folder.File("a.gif")));
  auto frame = ShadeFrame(7, 100);
  encoder.AddToFrameList(frame.get());
  ASSERT_TRUE(encoder.SendStarterSignal());
  EXPECT_TRUE(encoder.SendFinalizerSignal(true));
  encoder.SaveToDisk(folder.File("a.gif"), false);
  bool saved = false;
  encoder.OnAsyncSavedToDisk = [&](TObject*) {
    saved = std::filesystem::file_size(folder.File("b.gif")) > 0;
  };
  encoder.SaveToDisk(folder.File("b.gif"), true);
  encoder.WaitForSave();
  EXPECT_TRUE(saved);
  TMemoryByteStream memory;
  encoder.SaveToMemory(memory);
  EXPECT_EQ(memory.Bytes().size(), std::filesystem::file_size(folder.File("a.gif")));
  EXPECT_EQ(std::string(memory.Bytes().begin(), memory.Bytes().begin() + 6), "GIF89a");
}

// Frames of a recording's kinds: files of many colours, memory frames of many and of few
// colours, 8-bit ones with a palette, a record without a frame and a file that has gone.
std::vector<std::unique_ptr<TFrameStream>> MixedFrames(test::TTempFolder& folder) {
  std::mt19937 random(7);
  std::vector<std::unique_ptr<TFrameStream>> frames;
  for (int i = 0; i < 16; ++i) {
    const int kind = i % 4;
    auto bitmap = std::make_unique<TFrameBitmap>(320, 240, kind == 0 ? 24 : kind == 2 ? 8 : 32);
    for (int y = 0; y < 240; ++y) {
      uint8_t* row = bitmap->ScanLine(y);
      for (size_t x = 0; x < static_cast<size_t>(bitmap->View().RowBytes()); ++x) {
        const int wave = (x * 3 + y * (i + 1)) & 0xFF;
        row[x] = static_cast<uint8_t>(kind == 3 ? (wave & 0xC0) : wave ^ (random() & 0x0F));
      }
    }
    for (size_t c = 0; c < bitmap->Palette.size(); ++c)
      bitmap->Palette[c] = static_cast<uint32_t>(c * 0x010203u) & 0xFFFFFF;
    auto frame = std::make_unique<TFrameStream>(kind == 0 ? fstDisk : fstMemory);
    frame->FrameDelay = 40 + i;
    if (kind == 0) {
      const std::string file = folder.File(std::to_string(i) + ".bmp");
      bitmap->SaveToFile(file);
      frame->FileWritten(file);
    } else {
      frame->FrameBitmap = std::move(bitmap);
    }
    frames.push_back(std::move(frame));
  }
  frames.push_back(nullptr);
  auto gone = std::make_unique<TFrameStream>(fstDisk);
  gone->FileWritten(folder.File("gone.bmp"));
  frames.insert(frames.begin() + 5, std::move(gone));
  return frames;
}

// The frames read and converted on helper threads ahead of the worker, and compressed on them
// while saving, give the serial encoder's file and events.
TEST(TGIFEncoder, ConcurrentEncodingGivesTheSerialBytesAndEvents) {
  TDeadlockGuard guard;
  test::TTempFolder folder;
  const std::vector<std::unique_ptr<TFrameStream>> frames = MixedFrames(folder);
  struct TRun {
    std::vector<uint8_t> Bytes;
    std::vector<int> Indexes;
    int Finished = 0;
  };
  const auto encode = [&](int concurrency, bool reduce) {
    TGIFEncoder encoder;
    encoder.SetEncoderStartTime(estSignal);
    encoder.Concurrency = concurrency;
    encoder.UseColorQuantizationDithering = reduce;
    encoder.GIFColorReduction = rmQuantize;
    encoder.GIFDitherMode = dmFloydSteinberg;
    TRun run;
    encoder.OnEncodedFrameIndex = [&](TObject*, int i) { run.Indexes.push_back(i); };
    encoder.OnFinished = [&](TObject*) { ++run.Finished; };
    for (const auto& f : frames) encoder.AddToFrameList(f.get());
    EXPECT_TRUE(encoder.SendStarterSignal());
    encoder.WaitForWorkingThread(InfiniteTimeout);
    EXPECT_TRUE(test::WaitUntil([&] {
      MainThread().ProcessPending();
      return !run.Indexes.empty() && run.Indexes.back() == static_cast<int>(frames.size()) - 1;
    }));
    TMemoryByteStream out;
    encoder.SaveToMemory(out);
    run.Bytes = out.TakeBytes();
    return run;
  };
  const std::vector<int> lastOnly{static_cast<int>(frames.size()) - 1};
  for (bool reduce : {false, true}) {
    const TRun serial = encode(1, reduce);
    ASSERT_GT(serial.Bytes.size(), 1000u);
    EXPECT_EQ(serial.Indexes, lastOnly);
    EXPECT_EQ(serial.Finished, 1);
    for (int concurrency : {2, 5}) {
      const TRun concurrent = encode(concurrency, reduce);
      EXPECT_TRUE(concurrent.Bytes == serial.Bytes) << reduce << " " << concurrency;
      EXPECT_EQ(concurrent.Indexes, lastOnly);
      EXPECT_EQ(concurrent.Finished, 1);
    }
  }
}

// A frame file is read back from a folder that any local process can write to: one that was
// changed is left out, its time given to the frame before, and the rest becomes the GIF.
TEST(TGIFEncoder, AChangedFrameFileIsLeftOutAndTheRunGoesOn) {
  TDeadlockGuard guard;
  test::TTempFolder folder;
  TErrorManager errors;
  std::vector<std::string> reports;
  errors.OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
  // A header claiming 60000 x 60000 pixels in a file of a few bytes.
  std::vector<uint8_t> bmp(54 + 16, 0);
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(10, 54), put32(14, 40), put32(18, 60000), put32(22, 60000);
  bmp[26] = 1, bmp[28] = 32;
  put32(34, 16);  // biSizeImage: a lie
  std::vector<std::unique_ptr<TFrameStream>> frames;
  for (int i = 0; i < 3; ++i) {
    const std::string file = folder.File(std::to_string(i) + ".bmp");
    if (i == 1) {
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(bmp.data()),
                 static_cast<std::streamsize>(bmp.size()));
    } else {
      ShadeFrame(static_cast<uint8_t>(90 * i), 0)->FrameBitmap->SaveToFile(file);
    }
    frames.push_back(std::make_unique<TFrameStream>(fstDisk));
    frames.back()->FrameDelay = 100;
    frames.back()->FileWritten(file);
  }
  TGIFEncoder encoder;
  encoder.SetErrorManager(&errors);
  bool finished = false;
  encoder.OnFinished = [&](TObject*) { finished = true; };
  for (auto& f : frames) encoder.AddToFrameList(f.get());
  ASSERT_TRUE(encoder.SendStarterSignal());
  encoder.SendFinalizerSignal(true);
  EXPECT_TRUE(finished);
  EXPECT_TRUE(reports.empty()) << reports.front();
  EXPECT_EQ(encoder.LostFrames(), 1);
  EXPECT_FALSE(encoder.RanOutOfMemory());
  EXPECT_EQ(encoder.EncodedFrames(), 3);
  EXPECT_EQ(encoder.GIFObj().Images().Count(), 2);
}

}  // namespace
}  // namespace qv
