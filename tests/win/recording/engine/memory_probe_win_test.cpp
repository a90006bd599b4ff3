/*
 * Prints how much memory the process has committed while frames are encoded and recorded, for a
 * person to compare; no amount of memory makes a test fail. The first test writes synthetic
 * full-HD frames to disk and encodes the same list three times with one encoder. The second
 * records the real screen three times with newly made objects and destroys them before the last
 * reading of each run. In both, a figure that climbs from run to run points to memory kept after
 * the work. Both remove their temporary folder at the end.
 */
#include <windows.h>
// Has to stand before psapi.h, which picks the names of its functions by this value.
#define PSAPI_VERSION 2
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "platform/text/paths.h"
#include "recording/engine/frame_tasks.h"
#include "recording/engine/gif_frame_encoder.h"
#include "tests/support/ui_test_support_win.h"
#include "platform/clock/clock_gen_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "recording/engine/screen_recorder.h"

namespace qv {
namespace {

// Committed memory of this process in whole megabytes, rounded down: 5,000,000 bytes give 4. The
// peak covers the whole life of the process, so it does not fall between runs. If the query fails,
// the zeroed structure gives 0.
int64_t Mb(bool peak) {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof(c);
  K32GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof(c));
  return static_cast<int64_t>(peak ? c.PeakPagefileUsage : c.PagefileUsage) >> 20;
}

TEST(MemoryProbe, Encoder) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv_mem_probe";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // One frame takes 1920 * 1080 * 4 = 8,294,400 bytes, so all 60 held in memory at once would need
  // about 474 MB.
  constexpr int kFrames = 60, w = 1920, h = 1080;
  std::vector<std::unique_ptr<TFrameStream>> frames;
  {
    TThreadFramesToDisk disk;
    disk.FolderPath = Utf8FromPath(folder);
    disk.Start();
    std::mt19937 r(1);
    for (int i = 0; i < kFrames; ++i) {
      auto f = std::make_unique<TFrameStream>(fstDisk);
      f->FrameDelay = 50;
      f->FrameBitmap = std::make_unique<TFrameBitmap>(w, h, 32);
      for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(f->FrameBitmap->ScanLine(y));
        // Cells of 40 by 30 pixels, one in three white and the others noise. In frame 0 the top
        // left cell gives 0 and is white, its right neighbour gives 1 and is noise; each further
        // frame shifts the pattern by one cell.
        for (int x = 0; x < w; ++x) row[x] = (x / 40 + y / 30 + i) % 3 ? r() : 0x00FFFFFFu;
      }
      f->DiskWriter = disk.WriterState();
      // The task refers to the frame by plain pointer. Moving the unique_ptr into the list
      // afterwards leaves the frame at the same address.
      disk.AddTask(f.get());
      frames.push_back(std::move(f));
    }
    disk.TerminateProcess();
    disk.WaitFor(InfiniteTimeout);
  }
  std::printf("frames written, %lld MB\n", (long long)Mb(false));
  TGIFEncoder encoder;
  encoder.SetEncoderStartTime(estSignal);
  for (int run = 0; run < 3; ++run) {
    for (const auto& f : frames) encoder.AddToFrameList(f.get());
    bool finished = false;
    encoder.OnFinished = [&](TObject*) {
      std::printf("  encoded %lld MB\n", (long long)Mb(false));
      encoder.SaveToDisk(Utf8FromPath(folder / "out.gif"), false);
      std::printf("  saved %lld MB gif, %lld MB\n",
                  (long long)(std::filesystem::file_size(folder / "out.gif") >> 20),
                  (long long)Mb(false));
      encoder.ClearGIFObject();
      // Set last, so the wait below also covers saving and clearing.
      finished = true;
    };
    ASSERT_TRUE(encoder.SendStarterSignal());
    ASSERT_TRUE(MainThread().WaitServing([&] { return finished && !encoder.IsRunning(); },
                                         std::chrono::seconds(300)));
    encoder.WaitForWorkingThread(InfiniteTimeout);
    std::printf("run %d: %lld MB after (peak %lld)\n", run, (long long)Mb(false),
                (long long)Mb(true));
  }
  std::filesystem::remove_all(folder);
}

class MemoryProbeUi : public test::TUiTest {};

TEST_F(MemoryProbeUi, Recorder) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  std::printf("screen %d x %d, %lld MB\n", w, h, (long long)Mb(false));
  for (int run = 0; run < 3; ++run) {
    const std::filesystem::path frames = std::filesystem::temp_directory_path() / "qv_probe_rec";
    std::filesystem::remove_all(frames);
    std::filesystem::create_directories(frames);
    auto grabber = std::make_unique<TGDIScreenGrabber>();
    grabber->ClientArea().SetBounds(0, 0, w, h);
    grabber->OutputSize().SetSize(w, h);
    auto encoder = std::make_unique<TGIFEncoder>();
    encoder->SetEncoderStartTime(estSignal);
    auto optimizer = std::make_unique<TOptimizer>();
    optimizer->SetOptimizerMode(omVFR);
    optimizer->SetEncoder(encoder.get());
    auto recorder = std::make_unique<TScreenRecorder>();
    recorder->ClockFactory = [] { return std::make_unique<TWinClockGen>(); };
    recorder->SetGrabber(grabber.get());
    recorder->SetOptimizer(optimizer.get());
    recorder->SetFramePerSecond(20);
    // 12 seconds at 20 frames a second is at most about 240 frames.
    recorder->SetRecordTime(12000);
    recorder->UseFPSCalculation = false;
    recorder->FrameOutputParameters().SaveKind = fskToDisk;
    recorder->FrameOutputParameters().SaveFolderPath = Utf8FromPath(frames);
    bool captured = false;
    recorder->OnCaptured = [&](TObject*) { captured = true; };
    recorder->CaptureScreen();
    ASSERT_TRUE(PumpUntil([&] { return captured; }, 20000));
    std::printf("  recorded %d frames, %lld MB\n", recorder->readcount(), (long long)Mb(false));
    bool finished = false;
    encoder->OnFinished = [&](TObject*) {
      encoder->SaveToDisk(Utf8FromPath(frames / "out.gif"), false);
      encoder->ClearGIFObject();
      finished = true;
    };
    ASSERT_TRUE(encoder->SendStarterSignal());
    ASSERT_TRUE(PumpUntil([&] { return finished && !encoder->IsRunning(); }, 120000));
    ASSERT_TRUE(PumpUntil([&] { return recorder->readcount() == 0; }, 20000));
    std::printf("  saved, %lld MB\n", (long long)Mb(false));
    // Users go before what they point to: the recorder before the optimizer and the grabber, the
    // optimizer before the encoder. The pause then lets pending messages run before the reading.
    recorder.reset();
    optimizer.reset();
    encoder.reset();
    grabber.reset();
    Pump(300);
    std::printf("run %d: %lld MB after\n", run, (long long)Mb(false));
    std::filesystem::remove_all(frames);
  }
}

}  // namespace
}  // namespace qv
