// The screenshot editor's drawing tools in the real program, driven as a user would:
// every shape tool dragged in all four directions, strokes and lines started on an
// earlier one, and selections dragged to the screen's last column and row. The
// saved picture in the save folder is the oracle.
#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/driver_win.h"
#include "tests/e2e/test_windows_win.h"

namespace qv::e2e {
namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kWaitMs = 10000;
const wchar_t kSettingsKey[] = L"Software\\Qvarlix";
constexpr uint32_t kRed = 0xFF0000;     // the tool box's first colour
constexpr uint32_t kWhite = 0xFFFFFF;   // the backdrop
constexpr uint32_t kMarker = 0xFF8080;  // red at half opacity over white

// A white window over the whole screen, so that what is drawn shows on a known
// background; it does not take the activation.
class TWhiteBackdrop {
 public:
  TWhiteBackdrop() {
    FThread = std::thread([this] {
      FThreadId = GetCurrentThreadId();
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      wc.lpszClassName = L"QvWhiteBackdrop";
      RegisterClassW(&wc);
      HWND w = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                               nullptr, nullptr, wc.hInstance, nullptr);
      ShowWindow(w, SW_SHOWNOACTIVATE);
      FWindow = w;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      DestroyWindow(w);
    });
    WaitUntil([this] { return FWindow.load() != nullptr; }, kWaitMs);
    Sleep(300);
  }
  ~TWhiteBackdrop() {
    PostThreadMessageW(FThreadId, WM_QUIT, 0, 0);
    FThread.join();
  }

 private:
  std::thread FThread;
  std::atomic<HWND> FWindow{nullptr};
  std::atomic<DWORD> FThreadId{0};
};

// A decoded picture file (GDI+), 0x00RRGGBB pixels.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * Width + x] & 0xFFFFFF; }
  // Pixels near `color` in the box of radius r around (x, y).
  int CountNear(int x, int y, int r, uint32_t color, int tolerance) const {
    int n = 0;
    for (int yy = std::max(y - r, 0); yy <= std::min(y + r, Height - 1); ++yy)
      for (int xx = std::max(x - r, 0); xx <= std::min(x + r, Width - 1); ++xx)
        n += Near(At(xx, yy), color, tolerance);
    return n;
  }
};

TPicture DecodeFile(const std::filesystem::path& file) {
  TPicture p;
  Gdiplus::Bitmap b(file.wstring().c_str());
  if (b.GetLastStatus() != Gdiplus::Ok) return p;
  p.Width = static_cast<int>(b.GetWidth());
  p.Height = static_cast<int>(b.GetHeight());
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      Gdiplus::Color c;
      b.GetPixel(x, y, &c);
      p.Pixels.push_back(c.GetValue());
    }
  return p;
}

class EditorToolsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&FGdiPlus, &input, nullptr);
  }
  static void TearDownTestSuite() { Gdiplus::GdiplusShutdown(FGdiPlus); }
  void SetUp() override {
    DeleteRegTree(kSettingsKey);
    CreateDirectoryW((BinDir() + L"..\\screenshots").c_str(), nullptr);
    SaveFolder = std::filesystem::path(BinDir()) / L"e2e_editor_saves";
    std::filesystem::remove_all(SaveFolder);
    WriteRegString(kSettingsKey, L"SavePath", SaveFolder.wstring());
    WriteRegDword(kSettingsKey, L"CheckAskAlwaysSavePath", 0);
    WriteRegDword(kSettingsKey, L"CheckPlaySound", 0);
    WriteRegDword(kSettingsKey, L"CheckMouseShow", 0);
    WriteRegDword(kSettingsKey, L"FilterIndex", 2);  // PNG
    Configure();
    MouseMoveTo(1200, 780);
    ASSERT_TRUE(Program.StartDebugged(BinDir() + L"Quenvarlix.exe", L""))
        << "CreateProcess failed: error " << Program.StartError();
    Main = WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", Program.Pid(), kStartMs);
    ASSERT_NE(Main, nullptr);
    Sleep(500);
  }
  void TearDown() override {
    Program.Kill();
    DeleteRegTree(kSettingsKey);
    std::filesystem::remove_all(SaveFolder);
  }
  virtual void Configure() {}
  bool Shown() const { return IsWindowVisible(Main) != FALSE; }
  void Capture() { ASSERT_TRUE(Probe.Capture(Main, kWaitMs)); }
  void Key(std::vector<WORD> keys) {
    SendKeyCombo(keys);
    Sleep(150);
  }
  // Saves the selection (Ctrl+S) as the next numbered PNG and reads it back.
  TPicture SaveSelection(const wchar_t* name) {
    Key({VK_CONTROL, 'S'});
    const std::filesystem::path file = SaveFolder / name;
    if (!WaitUntil([&] { return std::filesystem::exists(file); }, kWaitMs)) return {};
    WaitUntil([&] { return !Shown(); }, kWaitMs);
    Sleep(300);
    return DecodeFile(file);
  }

  static inline ULONG_PTR FGdiPlus = 0;
  std::filesystem::path SaveFolder;
  TOverlayProbe Probe;
  TProcess Program;
  HWND Main = nullptr;
};

// Each tool in its own column, each direction in its own row: the shape's box is
// the same whichever corner the drag starts from.
TEST_F(EditorToolsTest, EveryShapeToolDrawnInAllFourDirectionsIsInTheSavedPicture) {
  TWhiteBackdrop backdrop;
  Capture();
  enum TKind { kOutline, kFilled, kEllipse, kFilledEllipse, kLine, kArrow, kPen, kMarkerStroke };
  const struct {
    const char* name;
    WORD key;
    TKind kind;
  } tools[] = {
      {"rectangle", 'R', kOutline}, {"filled rectangle", 'Q', kFilled},
      {"ellipse", 'C', kEllipse},   {"filled ellipse", 'W', kFilledEllipse},
      {"line", 'L', kLine},         {"arrow", 'A', kArrow},
      {"pen", 'P', kPen},           {"marker", 'M', kMarkerStroke},
  };
  // Down-right, down-left, up-right, up-left.
  const POINT directions[] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  constexpr int kW = 100, kH = 110;
  auto box = [](int tool, int dir) {
    return RECT{110 + tool * 145, 70 + dir * 175, 110 + tool * 145 + kW, 70 + dir * 175 + kH};
  };
  for (int t = 0; t < 8; ++t) {
    Key({tools[t].key});
    for (int d = 0; d < 4; ++d) {
      const RECT b = box(t, d);
      const POINT from{directions[d].x > 0 ? b.left : b.right,
                       directions[d].y > 0 ? b.top : b.bottom};
      const POINT to{directions[d].x > 0 ? b.right : b.left,
                     directions[d].y > 0 ? b.bottom : b.top};
      DragMouse(from.x, from.y, to.x, to.y);
    }
  }
  MouseMoveTo(1270, 790);
  Sleep(300);
  GrabScreen().SavePng(BinDir() + L"..\\screenshots\\e2e_editor_every_direction.png");
  Key({VK_CONTROL, 'A'});
  const TPicture saved = SaveSelection(L"Qvarlix_1.png");
  ASSERT_EQ(saved.Width, GetSystemMetrics(SM_CXSCREEN));
  ASSERT_EQ(saved.Height, GetSystemMetrics(SM_CYSCREEN));

  for (int t = 0; t < 8; ++t) {
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(std::string(tools[t].name) + ", direction " + std::to_string(d));
      const RECT b = box(t, d);
      const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
      const POINT from{directions[d].x > 0 ? b.left : b.right,
                       directions[d].y > 0 ? b.top : b.bottom};
      const POINT to{directions[d].x > 0 ? b.right : b.left,
                     directions[d].y > 0 ? b.bottom : b.top};
      auto along = [&](double f) {
        return POINT{LONG(std::lround(from.x + (to.x - from.x) * f)),
                     LONG(std::lround(from.y + (to.y - from.y) * f))};
      };
      switch (tools[t].kind) {
        case kOutline:
          EXPECT_GT(saved.CountNear(b.left + 1, cy, 1, kRed, 40), 0) << "no left edge";
          EXPECT_GT(saved.CountNear(cx, b.bottom - 2, 1, kRed, 40), 0) << "no bottom edge";
          EXPECT_TRUE(Near(saved.At(cx, cy), kWhite, 10)) << "filled";
          break;
        case kFilled:
          for (POINT p : {POINT{b.left + 3, b.top + 3}, POINT{cx, cy}, POINT{b.right - 3, cy}})
            EXPECT_TRUE(Near(saved.At(p.x, p.y), kRed, 40)) << p.x << "," << p.y;
          break;
        case kEllipse:
          EXPECT_GT(saved.CountNear(b.left + 2, cy, 2, kRed, 60), 0) << "no left side";
          EXPECT_GT(saved.CountNear(cx, b.top + 2, 2, kRed, 60), 0) << "no top";
          EXPECT_TRUE(Near(saved.At(cx, cy), kWhite, 10)) << "filled";
          EXPECT_TRUE(Near(saved.At(b.left + 3, b.top + 3), kWhite, 10)) << "a corner drawn";
          break;
        case kFilledEllipse:
          EXPECT_TRUE(Near(saved.At(cx, cy), kRed, 40));
          EXPECT_TRUE(Near(saved.At(b.left + 3, b.top + 3), kWhite, 10)) << "a corner drawn";
          break;
        case kLine:
        case kArrow:
        case kPen:
          for (double f : {0.25, 0.5, 0.75}) {
            const POINT p = along(f);
            EXPECT_GT(saved.CountNear(p.x, p.y, 2, kRed, 60), 0) << "nothing at " << f;
          }
          // Off the drag's diagonal: the other diagonal's quarter point stays white.
          EXPECT_TRUE(
              Near(saved.At(cx + (to.x - from.x) / 4, cy - (to.y - from.y) / 4), kWhite, 10));
          if (tools[t].kind == kArrow) {  // the head at the release's end
            EXPECT_GT(saved.CountNear(along(0.93).x, along(0.93).y, 7, kRed, 60),
                      saved.CountNear(along(0.07).x, along(0.07).y, 7, kRed, 60) + 10);
          }
          break;
        case kMarkerStroke: {
          const POINT p = along(0.5);
          EXPECT_GT(saved.CountNear(p.x, p.y, 2, kMarker, 30), 0)
              << std::hex << "0x" << saved.At(p.x, p.y);
          break;
        }
      }
    }
  }
}

// Overlapping strokes are the common case: a press on an earlier stroke or line
// with its tool still chosen starts a new one and leaves the earlier one in place.
TEST_F(EditorToolsTest, APressOnAnEarlierStrokeOrLineStartsTheNextOne) {
  TWhiteBackdrop backdrop;
  Capture();
  const struct {
    const char* name;
    WORD key;
    int y;
    uint32_t color;
  } tools[] = {
      {"marker", 'M', 150, kMarker},
      {"pen", 'P', 300, kRed},
      {"line", 'L', 450, kRed},
  };
  for (const auto& tool : tools) {
    Key({tool.key});
    DragMouse(300, tool.y, 700, tool.y);
    MouseMoveTo(1270, 790);  // away, then back onto the first one's pixels
    Sleep(200);
    DragMouse(500, tool.y, 500, tool.y + 100);
  }
  MouseMoveTo(1270, 790);
  Sleep(300);
  Key({VK_CONTROL, 'A'});
  const TPicture saved = SaveSelection(L"Qvarlix_1.png");
  ASSERT_EQ(saved.Width, GetSystemMetrics(SM_CXSCREEN));
  for (const auto& tool : tools) {
    SCOPED_TRACE(tool.name);
    EXPECT_GT(saved.CountNear(350, tool.y, 2, tool.color, 40), 0) << "the first one moved";
    EXPECT_GT(saved.CountNear(500, tool.y + 70, 2, tool.color, 40), 0) << "no second one";
    EXPECT_TRUE(Near(saved.At(350, tool.y + 100), kWhite, 10)) << "the first one was dragged";
  }
}

// The editor starts with a marker 17 pixels wide and black as its second colour: a
// numbered circle runs from red at its top to black at its bottom.
TEST_F(EditorToolsTest, TheEditorStartsWithAMarker17WideAndBlackAsTheSecondColour) {
  TWhiteBackdrop backdrop;
  Capture();
  Key({'N'});
  MouseMoveTo(400, 400);
  Sleep(60);
  LeftButton(true);
  Sleep(60);
  LeftButton(false);
  Sleep(200);
  Key({'M'});
  DragMouse(600, 400, 1000, 400);
  MouseMoveTo(1270, 790);
  Sleep(300);
  GrabScreen().SavePng(BinDir() + L"..\\screenshots\\e2e_editor_starting_tools.png");
  Key({VK_CONTROL, 'A'});
  const TPicture saved = SaveSelection(L"Qvarlix_1.png");
  ASSERT_EQ(saved.Width, GetSystemMetrics(SM_CXSCREEN));

  // The circle's lower part, off its digit and its outline: dark, where yellow was.
  const uint32_t lower = saved.At(390, 420);
  EXPECT_LT(lower >> 16 & 0xFF, 140u) << std::hex << lower;
  EXPECT_LT(lower >> 8 & 0xFF, 80u) << std::hex << lower;
  EXPECT_LT(lower & 0xFF, 80u) << std::hex << lower;
  const uint32_t upper = saved.At(390, 380);
  EXPECT_GT(upper >> 16 & 0xFF, 150u) << std::hex << upper;  // red on top

  // The stroke's rows across its middle.
  int rows = 0;
  for (int y = 370; y <= 430; ++y) rows += !Near(saved.At(800, y), kWhite, 24);
  EXPECT_EQ(rows, 17);
}

// The pixel pressed and the one the pointer ends on are both in the selection, so its
// size follows the pointer a pixel at a time, to the last column and row, which the
// cursor cannot pass.
TEST_F(EditorToolsTest, ASelectionDraggedToTheScreensCornerIncludesItsLastColumnAndRow) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const struct {
    POINT from, to;
    int width, height;
  } drags[] = {
      {{w - 280, h - 200}, {w - 1, h - 1}, 280, 200},
      {{w - 280, h - 200}, {w - 2, h - 2}, 279, 199},
      {{w - 280, h - 200}, {w - 3, h - 3}, 278, 198},
      {{w - 1, h - 1}, {w - 280, h - 200}, 280, 200},
      {{w - 2, h - 2}, {w - 280, h - 200}, 279, 199},
  };
  int n = 0;
  for (const auto& drag : drags) {
    Capture();
    DragMouse(drag.from.x, drag.from.y, drag.to.x, drag.to.y);
    MouseMoveTo(w / 2, h / 2);
    Sleep(200);
    const TPicture saved = SaveSelection((L"Qvarlix_" + std::to_wstring(++n) + L".png").c_str());
    EXPECT_EQ(saved.Width, drag.width) << drag.from.x << "," << drag.from.y << " to " << drag.to.x;
    EXPECT_EQ(saved.Height, drag.height) << drag.from.y << " to " << drag.to.y;
  }
}

// A selection's body dragged towards the screen's edge stops there: the saved picture
// holds only captured pixels, at the selection's size, and the selection lies against
// the edge on the screen.
TEST_F(EditorToolsTest, ASelectionsBodyDraggedPastTheEdgeStopsThere) {
  TWhiteBackdrop backdrop;
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  constexpr uint32_t kDimmedWhite = 0xA6A6A6;
  const struct {
    const char* name;
    POINT from, to;         // the selection drawn: 200 x 150
    POINT press, release;   // its body dragged
    POINT inside, outside;  // then: the capture's pixel and the dimmed one beside it
  } drags[] = {
      {"to the bottom-right corner",
       {w - 300, h - 300},
       {w - 101, h - 151},
       {w - 200, h - 225},
       {w - 1, h - 1},
       {w - 150, h - 100},
       {w - 220, h - 100}},
      {"to the top-left corner",
       {100, 100},
       {299, 249},
       {200, 175},
       {0, 0},
       {150, 100},
       {220, 100}},
  };
  int n = 0;
  for (const auto& d : drags) {
    SCOPED_TRACE(d.name);
    Capture();
    DragMouse(d.from.x, d.from.y, d.to.x, d.to.y);
    Sleep(300);
    ASSERT_TRUE(Near(GrabScreen().At(d.press.x, d.press.y), kWhite, 10)) << "no selection drawn";
    DragMouse(d.press.x, d.press.y, d.release.x, d.release.y, 12);
    MouseMoveTo(w / 2, h / 2);
    Sleep(300);
    const TScreenGrab overlay = GrabScreen();
    overlay.SavePng(BinDir() + L"..\\screenshots\\e2e_editor_body_drag_" + std::to_wstring(n + 1) +
                    L".png");
    EXPECT_TRUE(Near(overlay.At(d.inside.x, d.inside.y), kWhite, 10))
        << std::hex << overlay.At(d.inside.x, d.inside.y);
    EXPECT_TRUE(Near(overlay.At(d.outside.x, d.outside.y), kDimmedWhite, 10))
        << std::hex << overlay.At(d.outside.x, d.outside.y);
    const TPicture saved = SaveSelection((L"Qvarlix_" + std::to_wstring(++n) + L".png").c_str());
    ASSERT_EQ(saved.Width, 200);
    ASSERT_EQ(saved.Height, 150);
    int notCaptured = 0;
    for (int y = 0; y < saved.Height; ++y)
      for (int x = 0; x < saved.Width; ++x) notCaptured += !Near(saved.At(x, y), kWhite, 10);
    EXPECT_EQ(notCaptured, 0) << "pixels that were never on the screen";
  }
}

// The save dialog of this capture: opened in the save folder, proposing the window
// the selection was snapped to with the format's extension, a name completed with the
// filter's extension and asked about when it exists, and a typed extension deciding
// what the file holds.
class EditorSaveDialogTest : public EditorToolsTest {
 protected:
  void Configure() override { WriteRegDword(kSettingsKey, L"CheckAskAlwaysSavePath", 1); }
  HWND WaitForDialog(HWND except = nullptr) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
          for (HWND hwnd : TopLevelWindows(Program.Pid()))
            if (hwnd != except && ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd)) found = hwnd;
          return found != nullptr;
        },
        kWaitMs);
    Sleep(300);
    return found;
  }
  static HWND NameBox(HWND dialog) {
    constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;  // cmb13, edt1
    HWND name = GetDlgItem(dialog, kFileNameCombo);
    return name ? name : GetDlgItem(dialog, kFileNameEdit);
  }
  static void Answer(HWND dialog, const std::wstring& name) {
    SendMessageW(NameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name.c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  }
  static std::vector<uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void SnapToTheKnownWindow() {
    for (int k = 1; k <= 5; ++k) {
      MouseMoveTo(1200 - (1200 - 320) * k / 5, 780 - (780 - 260) * k / 5);
      Sleep(40);
    }
    Sleep(100);
    SendKey(VK_SHIFT, false);
    Sleep(400);
    SendKey(VK_SHIFT, true);
    MouseMoveTo(1200, 780);
    Sleep(300);
  }
};

TEST_F(EditorSaveDialogTest, TheDialogProposesThisCapturesWindowAndWritesWhatTheNameSays) {
  TTestWindows windows;
  std::filesystem::create_directories(SaveFolder);
  const std::filesystem::path first = SaveFolder / L"first.png";

  // Snapped: the window's title, the stamp and ".png"; a bare name lands in the folder.
  Capture();
  SnapToTheKnownWindow();
  Key({VK_CONTROL, 'S'});
  HWND dialog = WaitForDialog();
  if (!dialog) GrabScreen().SavePng(BinDir() + L"..\\screenshots\\e2e_editor_no_dialog.png");
  ASSERT_NE(dialog, nullptr) << "no save dialog";
  const std::wstring proposal = WindowText(NameBox(dialog));
  EXPECT_TRUE(proposal.starts_with(L"Known colour_"))
      << std::string(proposal.begin(), proposal.end());
  EXPECT_TRUE(proposal.ends_with(L".png")) << std::string(proposal.begin(), proposal.end());
  Answer(dialog, L"first");
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(first); }, kWaitMs))
      << "not written as first.png in the save folder";
  WaitUntil([&] { return !Shown(); }, kWaitMs);
  Sleep(300);
  const std::vector<uint8_t> firstBytes = Bytes(first);
  ASSERT_GT(firstBytes.size(), 8u);
  EXPECT_EQ(firstBytes[1], 'P');  // \x89PNG
  EXPECT_EQ(DecodeFile(first).Width, kKnownRect.right - kKnownRect.left);

  // The next capture drawn by hand proposes nothing of the earlier window; "mism.jpg"
  // with the PNG filter holds JPEG data.
  Capture();
  DragMouse(600, 450, 800, 600);
  Key({VK_CONTROL, 'S'});
  dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowText(NameBox(dialog)), L"");
  Answer(dialog, L"mism.jpg");
  const std::filesystem::path mism = SaveFolder / L"mism.jpg";
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(mism); }, kWaitMs));
  WaitUntil([&] { return !Shown(); }, kWaitMs);
  Sleep(300);
  const std::vector<uint8_t> jpeg = Bytes(mism);
  ASSERT_GT(jpeg.size(), 3u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);  // a JPEG's start of image

  // A name ending in a dot: Windows would drop the dot, so it goes before the extension.
  Capture();
  DragMouse(600, 450, 700, 500);
  Key({VK_CONTROL, 'S'});
  dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  Answer(dialog, L"trail.");
  const std::filesystem::path trail = SaveFolder / L"trail.png";
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(trail); }, kWaitMs))
      << "not written as trail.png";
  EXPECT_FALSE(std::filesystem::exists(SaveFolder / L"trail..png"));
  WaitUntil([&] { return !Shown(); }, kWaitMs);
  Sleep(300);

  // "first" again: first.png exists, so the question comes; No keeps the file.
  Capture();
  DragMouse(600, 450, 700, 500);
  Key({VK_CONTROL, 'S'});
  dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr);
  Answer(dialog, L"first");
  HWND question = WaitForDialog(dialog);
  ASSERT_NE(question, nullptr) << "no question before replacing first.png";
  PostMessageW(question, WM_COMMAND, IDNO, 0);
  Sleep(500);
  for (HWND hwnd : TopLevelWindows(Program.Pid()))
    if (ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd))
      PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
  Sleep(500);
  EXPECT_EQ(Bytes(first), firstBytes) << "first.png was replaced without a yes";
  EXPECT_TRUE(Shown()) << "a cancelled save left the editor";
}

}  // namespace
}  // namespace qv::e2e
