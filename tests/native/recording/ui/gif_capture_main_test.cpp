#include "recording/ui/gif_capture_main.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/settings_store.h"

namespace qv {
namespace {

class GIFRecordingSetup : public ::testing::Test {
 protected:
  void SetUp() override { ResetSettingsToDefaults("C:\\Program"); }
  void TearDown() override { ResetSettingsToDefaults("C:\\Program"); }
};

TEST_F(GIFRecordingSetup, TheSelectionIsCutToItsMonitorAndPlacedForEachGrabber) {
  const struct {
    TRect Selection, Monitor;
    bool Duplication;
    TRect Client, Frame;
  } cases[] = {
      // Dragged beyond the left edge: from x = 0, 40 narrower.
      {TRect::Bounds(-40, 10, 300, 200), TRect::Bounds(0, 0, 1280, 800), false,
       TRect::Bounds(0, 10, 260, 200), TRect::Bounds(0, 10, 260, 200)},
      // Beyond the right and bottom edges.
      {TRect::Bounds(1200, 700, 300, 200), TRect::Bounds(0, 0, 1280, 800), false,
       TRect::Bounds(1200, 700, 80, 100), TRect::Bounds(1200, 700, 80, 100)},
      // A second monitor: GDI reads the virtual screen, duplication its monitor.
      {TRect::Bounds(100, 50, 640, 480), TRect::Bounds(1920, 0, 1280, 1024), false,
       TRect::Bounds(2020, 50, 640, 480), TRect::Bounds(2020, 50, 640, 480)},
      {TRect::Bounds(100, 50, 640, 480), TRect::Bounds(1920, 0, 1280, 1024), true,
       TRect::Bounds(100, 50, 640, 480), TRect::Bounds(2020, 50, 640, 480)},
  };
  for (const auto& c : cases) {
    const TGIFRecordingSetup s = MakeRecordingSetup(c.Selection, c.Monitor, c.Duplication);
    EXPECT_EQ(s.ClientArea, c.Client) << c.Selection.Left << "," << c.Selection.Top;
    EXPECT_EQ(s.FrameArea, c.Frame) << c.Selection.Left << "," << c.Selection.Top;
    // Without an output size setting the GIF keeps the recorded area's size.
    EXPECT_EQ(s.OutputSize.cx, c.Client.Width());
    EXPECT_EQ(s.OutputSize.cy, c.Client.Height());
  }
}

TEST_F(GIFRecordingSetup, TheGIFSettingsBecomeTheComponentsProperties) {
  const TGIFRecordingSetup defaults =
      MakeRecordingSetup(TRect::Bounds(0, 0, 100, 80), TRect::Bounds(0, 0, 1280, 800), false);
  EXPECT_EQ(defaults.FramePerSecond, 20);
  EXPECT_EQ(defaults.RecordTime, 12000);
  EXPECT_EQ(defaults.GIFColorReduction, rmQuantize);  // the setting's 6 is the list's index
  EXPECT_EQ(defaults.LoopCount, 0);                   // endless by default
  EXPECT_EQ(defaults.OptimizerMode, omVFR);
  EXPECT_TRUE(defaults.UseLoop);

  GIFOutputSize = 0x02D00500;
  GIFFilterType = 1;
  GIFFPSValue = 10;
  GIFRecordTime = 3;
  GIFLoopCount = 7;
  CheckInfinityGIFLoop = false;
  CheckRemoveDuplicateFrames = false;
  GIFDither = 2;
  const TGIFRecordingSetup s =
      MakeRecordingSetup(TRect::Bounds(0, 0, 100, 80), TRect::Bounds(0, 0, 1280, 800), false);
  EXPECT_EQ(s.OutputSize.cx, 1280);
  EXPECT_EQ(s.OutputSize.cy, 720);
  EXPECT_EQ(s.FilterType, fLinear);
  EXPECT_EQ(s.FramePerSecond, 10);
  EXPECT_EQ(s.RecordTime, 3000);
  EXPECT_EQ(s.LoopCount, 7);
  EXPECT_EQ(s.OptimizerMode, omCFR);
  EXPECT_EQ(s.GIFDitherMode, dmStucki);
  CheckInfinityGIFLoop = true;
  EXPECT_EQ(
      MakeRecordingSetup(TRect::Bounds(0, 0, 9, 9), TRect::Bounds(0, 0, 99, 99), false).LoopCount,
      0);
}

TEST(GIFAfterSave, APredefinedChoiceIsFixedToTheSettingsWhenTheRecordingStarts) {
  const TSetAfterSave save = AfterSaveSet({asSave}), upload = AfterSaveSet({asUpload}),
                      both = AfterSaveSet({asSave, asUpload}), pre = AfterSaveSet({asPreDefin});
  EXPECT_EQ(pre, 8);  // the set's byte: one bit per kind
  const struct {
    TSetAfterSave Set;
    bool CheckSave, CheckUpload;
    TSetAfterSave Resolved;
    TGIFFinishStep Step;
  } cases[] = {
      {pre, true, true, both, TGIFFinishStep::gfsSaveAndUpload},
      {pre, false, true, upload, TGIFFinishStep::gfsUpload},
      {pre, true, false, save, TGIFFinishStep::gfsSave},
      {pre, false, false, 0, TGIFFinishStep::gfsNone},
      // The explicit commands do not look at the settings.
      {save, false, true, save, TGIFFinishStep::gfsSave},
      {upload, true, false, upload, TGIFFinishStep::gfsUpload},
      {both, false, false, both, TGIFFinishStep::gfsSaveAndUpload},
  };
  for (const auto& c : cases) {
    const TSetAfterSave resolved = ResolveAfterSave(c.Set, c.CheckSave, c.CheckUpload);
    EXPECT_EQ(resolved, c.Resolved) << int(c.Set) << c.CheckSave << c.CheckUpload;
    EXPECT_EQ(FinishStepFor(resolved), c.Step) << int(c.Set) << c.CheckSave << c.CheckUpload;
  }
}

TEST(GIFKeyboardHook, OnlyTheSystemSwitchingKeysAreSwallowed) {
  constexpr uint32_t alt = 0x20;
  const struct {
    uint32_t Vk, Flags;
    bool Ctrl, Swallowed;
  } cases[] = {
      {0x1B, 0, true, true},                           // Ctrl+Esc
      {0x1B, alt, false, true},                        // Alt+Esc
      {0x09, alt, false, true},                        // Alt+Tab
      {91, 0, false, true},     {92, 0, false, true},  // the Windows keys
      {0x1B, 0, false, false},                         // Esc alone closes the screen
      {0x09, 0, true, false},                          // Ctrl+Tab
      {'C', 0, true, false},                           // Ctrl+C records
      {0x78, 0, false, false},                         // F9, the stop hotkey
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsSwallowedSystemKey(c.Vk, c.Flags, c.Ctrl), c.Swallowed) << c.Vk << " " << c.Flags;
}

TEST(GIFJobRow, PercentTextHasOneDecimalInTheLocalesStyle) {
  EXPECT_EQ(PercentText(1.0 / 40 * 100, "."), "2.5%");
  EXPECT_EQ(PercentText(100, "."), "100.0%");
  EXPECT_EQ(PercentText(12.5, ","), "12,5%");
  EXPECT_EQ(PercentText(0.05, "."), "0.1%");  // halves go up
  EXPECT_EQ(PercentText(0, "."), "0.0%");
}

TEST(GIFFramesFolder, OnlyAStrictSubfolderOfTheFramesFolderMayBeDeleted) {
  const std::string root = "C:\\Users\\u\\AppData\\Local\\Qvarlix\\Temp\\GIF\\Frames";
  const struct {
    std::string Folder;
    bool Deletable;
  } cases[] = {
      {root + "\\Frames_16-12-2026_10-20-00", true},
      {"  " + root + "\\Frames_1  ", true},
      {root, false},
      {root + "\\", false},
      {root + "\\..\\..", false},
      {root + "\\Frames_1\\..\\..", false},
      {"", false},
      {"   ", false},
      {"Frames_1", false},
      {"C:\\", false},
      {"C:\\Windows", false},
      {"D:\\Users\\u\\AppData\\Local\\Qvarlix\\Temp\\GIF\\Frames\\Frames_1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsRecordingFramesFolder(c.Folder, root), c.Deletable) << "[" << c.Folder << "]";
  EXPECT_FALSE(IsRecordingFramesFolder(root + "\\Frames_1", ""));
}

// A recording begins when the temp disk holds its first three seconds of frames beside
// what it keeps free, a second of frames and room for the system; not the whole record
// time's, since repeated frames are never written.
TEST(GIFRecordingDisk, ARecordingAsksRoomForItsFirstSecondsAndTheReserveOnly) {
  constexpr uint64_t kFullHD = 54 + 1920ull * 1080 * 4;
  constexpr uint64_t kSmall = 54 + 160ull * 120 * 4;
  constexpr uint64_t kHuge = 54 + 8192ull * 8192 * 4;
  constexpr uint64_t kSystem = 32ull << 20;
  const struct {
    TSize Size;
    int Fps, Ms;
    uint64_t Reserve, Start;
  } cases[] = {
      {{1920, 1080}, 20, 12000, kSystem + 20 * kFullHD, kSystem + 20 * kFullHD + 61 * kFullHD},
      {{1080, 1920}, 25, 12000, kSystem + 25 * kFullHD, kSystem + 25 * kFullHD + 76 * kFullHD},
      {{160, 120}, 1, 2000, kSystem + kSmall, kSystem + kSmall + 3 * kSmall},  // all of 2 s
      {{160, 120}, 5, 100000, kSystem + 5 * kSmall, kSystem + 5 * kSmall + 16 * kSmall},
      // Past 32 bits.
      {{8192, 8192}, 25, 12000, kSystem + 25 * kHuge, kSystem + 25 * kHuge + 76 * kHuge},
      {{0, 1080}, 20, 12000, kSystem, kSystem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size.cx) + "x" + std::to_string(c.Size.cy));
    EXPECT_EQ(RecordingDiskReserve(c.Size, c.Fps), c.Reserve);
    EXPECT_EQ(RecordingStartBytes(c.Size, c.Fps, c.Ms), c.Start);
  }
  // Full HD at its default rate and the highest begins with 1.5 GB free.
  EXPECT_LT(RecordingStartBytes({1920, 1080}, 20, 12000), 1'500'000'000u);
  EXPECT_LT(RecordingStartBytes({1920, 1080}, 25, 12000), 1'500'000'000u);
}

// The encode holds each kept frame's 8-bit pixels (twice that for an upload, whose GIF is made
// in memory) beside a reserve for its threads. A 12-s 4K recording at 20 fps whose every frame
// differs fits the 4 GB a large-address-aware 32-bit process has on 64-bit Windows, but not a
// 2 GB one (less under Wine), which the recording then stops in time for.
TEST(GIFRecordingMemory, A4KRecordingFitsTheAddressSpaceOfALargeAddressAware32BitProcess) {
  constexpr TSize k4K{3840, 2160};
  constexpr uint64_t kPixels = 3840ull * 2160;
  EXPECT_EQ(EncodeFrameBytes(k4K, false), kPixels);
  EXPECT_EQ(EncodeFrameBytes(k4K, true), 2 * kPixels);
  EXPECT_EQ(EncodeFrameBytes({0, 2160}, true), 0u);
  const auto framesHeld = [&](uint64_t budget, bool upload) {
    const uint64_t reserve = EncodeMemoryReserve(k4K, 20, 8);
    return budget > reserve ? (budget - reserve) / EncodeFrameBytes(k4K, upload) : 0;
  };
  constexpr uint64_t kGB = 1ull << 30;
  EXPECT_GE(framesHeld(4 * kGB - 300'000'000, false), 240u);  // what the program itself takes
  EXPECT_LT(framesHeld(2 * kGB - 300'000'000, false), 180u);
  EXPECT_LT(framesHeld(4 * kGB - 300'000'000, true), 240u);
  // The threads' reserve grows with the area and the helpers, not with the record time.
  EXPECT_GT(EncodeMemoryReserve(k4K, 20, 8), EncodeMemoryReserve(k4K, 20, 2));
  EXPECT_GT(EncodeMemoryReserve(k4K, 20, 2), EncodeMemoryReserve({1920, 1080}, 20, 2));
}

// What the start tells when the disk holds less than the record time: the whole seconds of
// frames, all differing, before the disk watch stops the recording at its reserve.
TEST(GIFRecordingDisk, TheRoomIsTheWholeSecondsAboveTheReserve) {
  constexpr uint64_t kFullHD = 54 + 1920ull * 1080 * 4;
  constexpr uint64_t kReserve = (32ull << 20) + 20 * kFullHD;
  const struct {
    TSize Size;
    int Fps;
    uint64_t Free;
    int Seconds;
  } cases[] = {
      {{1920, 1080}, 20, kReserve + 20 * kFullHD * 9 - 1, 8},
      {{1920, 1080}, 20, kReserve + 20 * kFullHD * 9, 9},
      {{1920, 1080}, 20, kReserve, 0},
      {{1920, 1080}, 20, kReserve / 2, 0},
      // 1.6 GB, the full HD recording cut at 9 s: about 8.
      {{1920, 1080}, 20, 1'600'000'000, 8},
      // Past 32 bits, and nothing to write at all.
      {{8192, 8192}, 25, 1ull << 40, 162},
      {{0, 1080}, 20, 0, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RecordingRoomSeconds(c.Size, c.Fps, c.Free), c.Seconds)
        << c.Size.cx << "x" << c.Size.cy << " with " << c.Free;
}

TEST(GIFLinkHistory, OnlyALetterAndDigitDeleteHashIsKept) {
  EXPECT_EQ(HistoryDeleteHash("aB3xY9"), "aB3xY9");
  for (const char* bad : {"", "../../3/image", "ab cd", "abc\r\n<link>", "h%2F", "abc<"})
    EXPECT_EQ(HistoryDeleteHash(bad), "") << bad;
}

}  // namespace
}  // namespace qv
