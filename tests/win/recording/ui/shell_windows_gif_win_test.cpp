/*
 * Plants two folders and a plain file in the GIF frames folder, builds the wrapper around a window
 * double, and checks on disk that construction alone deleted just the dated frames folder.
 */
#include "recording/ui/shell_windows_gif_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/file_names_win.h"
#include "platform/text/paths.h"
#include "tests/support/shell_windows_double_win.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(GIFShellWindows, TheStartRemovesOnlyTheFramesFoldersALostRunLeft) {
  const fs::path root = PathFromUtf8(GetGIFFramesFolder());
  const fs::path lost = root / "Frames_16-12-2026_09-00-00";
  const fs::path other = root / "Keep";
  fs::create_directories(lost);
  fs::create_directories(other);
  std::ofstream(lost / "1.bmp") << "screen contents";
  // Shares the prefix but is no folder, so the clean-up cannot go by the name's beginning alone.
  std::ofstream(root / "Frames_file") << "not a folder";
  test::TShellWindowsDouble inner;
  // The clean-up runs in this constructor, so what it should find has to be on disk before this
  // line.
  TGIFShellWindows windows(inner);
  EXPECT_FALSE(fs::exists(lost));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(root / "Frames_file"));
  EXPECT_EQ(windows.GIFCaptureScreen(), nullptr);
  fs::remove_all(other);
  fs::remove(root / "Frames_file");
}

}  // namespace
}  // namespace qv
