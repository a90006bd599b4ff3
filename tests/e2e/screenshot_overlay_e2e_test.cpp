// The screenshot overlay of the real program, driven as a user would: the capture
// hotkey as real input, drags of the selection and its nodes, Shift over a window of
// a known colour, Escape, and a second capture. What it shows is read off the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/e2e/driver_win.h"
#include "tests/e2e/test_windows_win.h"
#include "tests/support/frame_fault.h"

namespace qv::e2e {
namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kWaitMs = 10000;
const wchar_t kSettingsKey[] = L"Software\\Qvarlix";
class OverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteRegTree(kSettingsKey);
    MouseMoveTo(1200, 780);  // away from everything: no cursor in the pixels compared
    ASSERT_TRUE(Program.StartDebugged(BinDir() + L"Quenvarlix.exe", L""))
        << "CreateProcess failed: error " << Program.StartError();
    Main = WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", Program.Pid(), kStartMs);
    ASSERT_NE(Main, nullptr);
    Sleep(500);
  }
  void TearDown() override {
    Program.Kill();
    DeleteRegTree(kSettingsKey);
  }
  bool Shown() const { return IsWindowVisible(Main) != FALSE; }
  void Capture() { ASSERT_TRUE(Probe.Capture(Main, kWaitMs)); }
  void Escape() {
    SendKeyCombo({VK_ESCAPE});
    ASSERT_TRUE(WaitUntil([&] { return !Shown(); }, kWaitMs)) << "Escape did not hide it";
    Sleep(200);
  }
  TOverlayProbe Probe;
  TProcess Program;
  HWND Main = nullptr;
};

// Inside r, off its 1-pixel border and off the sizing nodes (7 pixels around the
// corners and edge middles).
bool OffEdgesAndNodes(const RECT& r, int x, int y) {
  if (x <= r.left || y <= r.top || x >= r.right - 1 || y >= r.bottom - 1) return false;
  const int xs[] = {int(r.left), int(r.left + (r.right - r.left) / 2), int(r.right)};
  const int ys[] = {int(r.top), int(r.top + (r.bottom - r.top) / 2), int(r.bottom)};
  for (int nx : xs)
    for (int ny : ys)
      if (std::abs(x - nx) <= 8 && std::abs(y - ny) <= 8) return false;
  return true;
}

// The pixels of the grab in r (off edges and nodes) equal the screen's; those around
// it (a ring 20 pixels out) are the screen's dimmed.
void ExpectSelection(const TScreenGrab& shown, const TScreenGrab& screen, const RECT& r) {
  int compared = 0, wrong = 0;
  for (int y = r.top - 20; y < r.bottom + 20; y += 3) {
    for (int x = r.left - 20; x < r.right + 20; x += 3) {
      if (x < 0 || y < 0 || x >= shown.Width || y >= shown.Height) continue;
      const bool inside = x >= r.left && y >= r.top && x < r.right && y < r.bottom;
      // The position, upload and save badges above it, the size badge below.
      const bool badges = (y < r.top || y >= r.bottom) && x >= r.left && x < r.left + 190;
      const bool ring =
          !badges && (x < r.left - 10 || y < r.top - 10 || x >= r.right + 10 || y >= r.bottom + 10);
      if (inside && OffEdgesAndNodes(r, x, y)) {
        ++compared;
        if (!Near(shown.At(x, y), screen.At(x, y), 2)) ++wrong;
      } else if (ring) {
        ++compared;
        if (!Near(shown.At(x, y), Dimmed(screen.At(x, y)), 2)) ++wrong;
      }
    }
  }
  EXPECT_GT(compared, 100);
  EXPECT_EQ(wrong, 0) << "of " << compared << " pixels around (" << r.left << "," << r.top << ")-("
                      << r.right << "," << r.bottom << ")";
}

// What is wrong with the dashed frame of r on the screen: r's own first and last columns
// and rows show the screen undimmed. Empty when all is right.
std::string FrameFault(const TScreenGrab& shown, const TScreenGrab& screen, const RECT& r) {
  return test::SelectionFrameFault(
      shown.Width, shown.Height, r.left, r.top, r.right, r.bottom,
      [&](int x, int y) { return shown.At(x, y); }, [&](int x, int y) { return screen.At(x, y); },
      2);
}

// Waits for the frame of r to be right on the screen; the fault seen last otherwise.
std::string ShownFrameFault(const TScreenGrab& screen, const RECT& r) {
  std::string fault;
  WaitUntil([&] { return (fault = FrameFault(GrabScreen(), screen, r)).empty(); }, kWaitMs);
  return fault;
}

TEST_F(OverlayTest, TheHotkeyShowsTheDimmedCaptureAndADragSelectsTheScreensPixels) {
  TTestWindows windows;
  const TScreenGrab screen = GrabScreen();
  ASSERT_TRUE(Near(screen.At(300, 250), Rgb(kKnown), 2)) << "the test window is not on screen";
  const ULONGLONG before = GetTickCount64();
  Capture();  // a hung window is listed too, without stalling the capture
  EXPECT_LT(GetTickCount64() - before, 5000u);
  RECT r;
  GetWindowRect(Main, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  const TScreenGrab dimmed = GrabScreen();
  for (POINT p : {POINT{300, 250}, POINT{80, 30}, POINT{640, 600}})  // right of the tool box
    EXPECT_TRUE(Near(dimmed.At(p.x, p.y), Dimmed(screen.At(p.x, p.y)), 2))
        << p.x << "," << p.y << std::hex << " shows 0x" << dimmed.At(p.x, p.y);

  DragMouse(150, 120, 449, 399);  // its first pixel to its last
  MouseMoveTo(1200, 780);
  Sleep(300);
  const std::wstring shots = BinDir() + L"..\\screenshots";
  CreateDirectoryW(shots.c_str(), nullptr);
  EXPECT_EQ(ShownFrameFault(screen, RECT{150, 120, 450, 400}), "");
  const TScreenGrab selected = GrabScreen();
  selected.SavePng(shots + L"\\e2e_overlay_partial.png");  // the window's right part dimmed
  ExpectSelection(selected, screen, RECT{150, 120, 450, 400});

  // The bottom-right node makes it larger, to the pixel under the pointer; the size
  // badge moves below the new bottom.
  const TScreenGrab beforeResize = GrabScreen();
  const uint32_t badgeBefore = beforeResize.At(153, 418);  // the size badge, left of its text
  DragMouse(449, 399, 560, 470);  // from the node's centre, on the last pixel
  MouseMoveTo(1200, 780);
  Sleep(300);
  EXPECT_EQ(ShownFrameFault(screen, RECT{150, 120, 561, 471}), "");
  const TScreenGrab resized = GrabScreen();
  resized.SavePng(shots + L"\\e2e_overlay_selection.png");
  ExpectSelection(resized, screen, RECT{150, 120, 561, 471});
  EXPECT_TRUE(Near(resized.At(153, 489), badgeBefore, 2)) << "no size badge below the selection";

  // A press and release anywhere on a node, the pointer wandering a pixel and back,
  // leaves the selection, its frame and its badges as they were. Input reaches the program
  // in order: once the save badge shows the pointer over it, the press before it is
  // handled and painted.
  const TScreenGrab settled = GrabScreen();
  const POINT saveBadge{320, 101};
  const RECT around{130, 80, 580, 500}, hovered{295, 85, 345, 120};
  const POINT nodes[] = {{150, 120}, {355, 120}, {560, 120}, {150, 295},
                         {560, 295}, {150, 470}, {355, 470}, {560, 470}};
  // The pixels that differ, off the hovered badge and the nodes (a node may keep the
  // colour of the pointer over it).
  const auto changed = [&] {
    const TScreenGrab now = GrabScreen();
    int n = 0;
    for (int y = around.top; y < around.bottom; ++y)
      for (int x = around.left; x < around.right; ++x) {
        bool skip =
            x >= hovered.left && x < hovered.right && y >= hovered.top && y < hovered.bottom;
        for (const POINT node : nodes)
          skip |= std::abs(x - node.x) <= 8 && std::abs(y - node.y) <= 8;
        n += !skip && now.At(x, y) != settled.At(x, y);
      }
    return n;
  };
  for (const POINT node : nodes) {
    for (const POINT at : {node, POINT{node.x + 4, node.y + 4}}) {
      MouseMoveToForAPress(at.x, at.y);
      LeftButton(true);
      Sleep(60);
      MouseMoveTo(at.x + 1, at.y + 1);
      Sleep(60);
      MouseMoveTo(at.x, at.y);
      Sleep(60);
      LeftButton(false);
      MouseMoveTo(saveBadge.x, saveBadge.y);
      EXPECT_TRUE(WaitUntil(
          [&] {
            return GrabScreen().At(saveBadge.x, saveBadge.y) !=
                   settled.At(saveBadge.x, saveBadge.y);
          },
          kWaitMs))
          << "the save badge never showed the pointer";
      EXPECT_EQ(changed(), 0) << "pixels changed by a press at " << at.x << "," << at.y;
      MouseMoveTo(1200, 780);
      WaitUntil([&] { return changed() == 0; }, kWaitMs);
    }
  }
}

TEST_F(OverlayTest, ShiftOverAWindowSnapsTheSelectionToIt) {
  TTestWindows windows;
  const TScreenGrab screen = GrabScreen();
  Capture();
  for (int k = 1; k <= 5; ++k) {
    MouseMoveTo(1200 - (1200 - 320) * k / 5, 780 - (780 - 260) * k / 5);
    Sleep(40);
  }

  Sleep(100);
  SendKey(VK_SHIFT, false);
  Sleep(400);
  SendKey(VK_SHIFT, true);
  MouseMoveTo(1200, 780);
  EXPECT_EQ(ShownFrameFault(screen, kKnownRect), "") << "the selection did not snap to the window";
  const TScreenGrab snapped = GrabScreen();
  snapped.SavePng(BinDir() + L"..\\screenshots\\e2e_overlay_snapped.png");
  EXPECT_TRUE(Near(snapped.At(300, 250), Rgb(kKnown), 2))
      << "the window under the cursor is not selected";
  ExpectSelection(snapped, screen, kKnownRect);
}

TEST_F(OverlayTest, EscapeHidesTheOverlayAndASecondCaptureWorks) {
  Capture();
  Escape();
  EXPECT_TRUE(Program.Running());
  Capture();
  DragMouse(100, 100, 300, 200);
  Escape();  // with a selection too
  EXPECT_TRUE(Program.Running());
}

// The width and height of the clipboard's device-independent bitmap, 0 x 0 without one.
SIZE ClipboardPictureSize() {
  SIZE size{};
  if (!OpenClipboard(nullptr)) return size;
  if (HANDLE h = GetClipboardData(CF_DIB)) {
    if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(h))) {
      size = {header->biWidth, std::abs(header->biHeight)};
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return size;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

bool MenuShown() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu != nullptr && IsWindowVisible(menu);
}

// A right click at (x, y) opens a menu, and Escape, typed as the user types it, closes it.
void OpenAndEscapeMenu(int x, int y) {
  MouseMoveTo(x, y);
  Sleep(150);
  INPUT click[2] = {};
  click[0].type = click[1].type = INPUT_MOUSE;
  click[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  click[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, click, sizeof(INPUT));
  ASSERT_TRUE(WaitUntil(MenuShown, kWaitMs)) << "no menu at " << x << "," << y;
  Sleep(300);
  SendKeyCombo({VK_ESCAPE});
  ASSERT_TRUE(WaitUntil([] { return !MenuShown(); }, kWaitMs)) << "Escape left the menu open";
  Sleep(300);
}

// After the selection's menu and the overlay's menu, each left with Escape, the
// editor's keys work at once: Ctrl+C copies the selection, Escape hides the editor.
TEST_F(OverlayTest, TheKeysWorkAfterARightClickMenuWasLeftWithEscape) {
  Capture();
  DragMouse(150, 120, 449, 399);  // its first pixel to its last
  EmptyTheClipboard();
  OpenAndEscapeMenu(300, 250);  // the selection's
  SendKeyCombo({VK_CONTROL, 'C'});
  SIZE copied{};
  EXPECT_TRUE(WaitUntil(
      [&] {
        copied = ClipboardPictureSize();
        return copied.cx != 0;
      },
      kWaitMs))
      << "Ctrl+C after the menu copied nothing";
  EXPECT_EQ(copied.cx, 300);
  EXPECT_EQ(copied.cy, 280);

  OpenAndEscapeMenu(800, 600);  // the overlay's, outside the selection
  EXPECT_TRUE(Shown());
  SendKeyCombo({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return !Shown(); }, kWaitMs))
      << "Escape after the menu did not hide the editor";
  EXPECT_TRUE(Program.Running());
}

// The tool box's settings button (the thirteenth, in rows 33 pixels apart on a screen 800
// high) opens the settings
// dialog over the editor: while the overlay covers the tray it is the only way there.
TEST_F(OverlayTest, TheToolBoxsSettingsButtonOpensTheSettingsDialog) {
  Capture();
  MouseMoveTo(20, 12 * 33 + 15);
  Sleep(200);
  LeftButton(true);
  LeftButton(false);
  HWND dialog = nullptr;
  EXPECT_TRUE(WaitUntil(
      [&] { return (dialog = VisibleWindowOfClass(Program.Pid(), L"TControlPnl")) != nullptr; },
      kWaitMs))
      << "the settings button opened nothing";
  if (dialog) PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(
      WaitUntil([&] { return !VisibleWindowOfClass(Program.Pid(), L"TControlPnl"); }, kWaitMs));
  EXPECT_TRUE(Program.Running());
}

}  // namespace
}  // namespace qv::e2e
