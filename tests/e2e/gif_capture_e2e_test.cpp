// The GIF road of the real program, driven as a user would: the GIF hotkey, a drag over a
// window that changes colour, Ctrl+C (or Ctrl+I), the stop, pause and abort of the control
// bar and its hotkeys; what comes out is read from the save folder, the frames folder, the
// link history and the loopback upload server. The recording's GIF is also read by giflib on
// the host afterwards (check_gif_recording.py).
#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/driver_win.h"
#include "tests/e2e/scaled_display_win.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::e2e {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kStartMs = 30000;
constexpr DWORD kWaitMs = 15000;
const wchar_t kSettingsKey[] = L"Software\\Qvarlix";
constexpr COLORREF kFirst = RGB(220, 40, 40);
constexpr COLORREF kSecond = RGB(40, 60, 220);
const RECT kWindowRect{200, 150, 600, 450};
constexpr int kToggleMs = 300;

// A window of another process over `area` that paints itself with the next step of `paint`
// every `periodMs`.
class TAnimatedWindow {
 public:
  using TPaint = void (*)(HDC dc, const RECT& client, int step);
  TAnimatedWindow(const RECT& area, UINT periodMs, TPaint paint)
      : FArea(area), FPeriodMs(periodMs), FPaint(paint) {
    FThread = std::thread([this] { Run(); });
    WaitUntil([this] { return FWindow.load() != nullptr; }, kWaitMs);
    Sleep(300);
  }
  ~TAnimatedWindow() {
    if (HWND w = FWindow.load()) PostMessageW(w, WM_CLOSE, 0, 0);
    if (FThread.joinable()) FThread.join();
  }
  TAnimatedWindow(const TAnimatedWindow&) = delete;
  TAnimatedWindow& operator=(const TAnimatedWindow&) = delete;

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCCREATE)
      SetWindowLongPtrW(
          w, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    auto* self = reinterpret_cast<TAnimatedWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
    if (m == WM_TIMER && self) {
      ++self->FStep;
      InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    if (m == WM_ERASEBKGND && self) {
      RECT r;
      GetClientRect(w, &r);
      self->FPaint(reinterpret_cast<HDC>(wp), r, self->FStep);
      return 1;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
  }
  void Run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvAnimatedWindow";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"Animated", WS_POPUP | WS_VISIBLE,
                             FArea.left, FArea.top, FArea.right - FArea.left,
                             FArea.bottom - FArea.top, nullptr, nullptr, wc.hInstance, this);
    SetTimer(w, 1, FPeriodMs, nullptr);
    FWindow = w;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  const RECT FArea;
  const UINT FPeriodMs;
  const TPaint FPaint;
  int FStep = 0;  // the window's thread only
  std::thread FThread;
  std::atomic<HWND> FWindow{nullptr};
};

// A window over kWindowRect whose colour changes every 300 ms.
class TBlinkingWindow : public TAnimatedWindow {
 public:
  TBlinkingWindow() : TAnimatedWindow(kWindowRect, kToggleMs, Paint) {}

 private:
  static void Paint(HDC dc, const RECT& client, int step) {
    HBRUSH brush = CreateSolidBrush(step % 2 ? kSecond : kFirst);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
};

// A window over `area` whose picture changes every 40 ms, faster than the frame rate, so
// that every frame of a recording of it is kept.
class TChangingWindow : public TAnimatedWindow {
 public:
  explicit TChangingWindow(const RECT& area) : TAnimatedWindow(area, 40, Paint) {}

 private:
  // Bands whose colours move on with every step.
  static void Paint(HDC dc, const RECT& client, int step) {
    for (int band = 0; band * 16 < client.bottom; ++band) {
      const RECT b{0, band * 16, client.right, band * 16 + 16};
      HBRUSH brush = CreateSolidBrush(RGB((band * 37 + step * 11) % 256,
                                          (band * 53 + step * 5) % 256, (band * 17 + step) % 256));
      FillRect(dc, &b, brush);
      DeleteObject(brush);
    }
  }
};

// What the walk over a GIF's blocks finds.
struct TGifSummary {
  bool Valid = false;
  int Width = 0, Height = 0, Frames = 0, DelaySum = 0;  // hundredths
  int Loops = -1;                                       // -1: no loop extension
};

TGifSummary ReadGif(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TGifSummary s;
  auto byte = [&](size_t i) { return i < d.size() ? static_cast<uint8_t>(d[i]) : 0; };
  if (d.size() < 13 || d.compare(0, 6, "GIF89a") != 0) return s;
  s.Width = byte(6) | byte(7) << 8;
  s.Height = byte(8) | byte(9) << 8;
  size_t i = 13 + ((byte(10) & 0x80) ? 3u << ((byte(10) & 7) + 1) : 0u);
  auto skipSubBlocks = [&] {
    while (i < d.size() && byte(i) != 0) i += byte(i) + 1u;
    ++i;
  };
  while (i < d.size()) {
    const uint8_t kind = byte(i);
    if (kind == 0x3B) {
      s.Valid = true;
      break;
    }
    if (kind == 0x21) {
      const uint8_t label = byte(i + 1);
      if (label == 0xF9) s.DelaySum += byte(i + 4) | byte(i + 5) << 8;
      if (label == 0xFF && d.compare(i + 3, 11, "NETSCAPE2.0") == 0)
        s.Loops = byte(i + 16) | byte(i + 17) << 8;
      i += 2;
      skipSubBlocks();
    } else if (kind == 0x2C) {
      ++s.Frames;
      const uint8_t flags = byte(i + 9);
      i += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u) + 1;  // and the LZW size
      skipSubBlocks();
    } else {
      break;
    }
  }
  return s;
}

std::vector<fs::path> FilesIn(const fs::path& folder, const std::wstring& extension) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  return files;
}

fs::path LocalAppData() {
  wchar_t path[MAX_PATH] = {};
  GetEnvironmentVariableW(L"LOCALAPPDATA", path, MAX_PATH);
  return path;
}

// Where a GIF whose save or upload failed waits for the user.
fs::path KeptFolder() {
  return LocalAppData() / "Qvarlix" / "Kept GIFs";
}

// The recordings' frames folders that are left.
size_t FramesFolders() {
  std::error_code ec;
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(
           LocalAppData() / "Temp" / "Quenvarlix" / "Temp" / "GIF" / "Frames", ec))
    if (entry.is_directory()) ++n;
  return n;
}

std::wstring Wide(const std::string& ascii) {
  return std::wstring(ascii.begin(), ascii.end());
}

HWND VisibleWindowOf(DWORD pid, const wchar_t* cls) {
  for (HWND hwnd : TopLevelWindows(pid))
    if (ClassOf(hwnd) == cls && IsWindowVisible(hwnd)) return hwnd;
  return nullptr;
}

bool WindowOf(DWORD pid, const wchar_t* cls) {
  for (HWND hwnd : TopLevelWindows(pid))
    if (ClassOf(hwnd) == cls) return true;
  return false;
}

// Where the process window's rows begin: below its title bar, inside its frame.
constexpr int kRowBoxLeft = 1, kRowBoxTop = 43;

// The pixels of `r` that are clearly not the white of a row.
int DarkPixels(const TScreenGrab& screen, const RECT& r) {
  int n = 0;
  for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, screen.Height); ++y)
    for (int x = std::max<int>(r.left, 0); x < std::min<int>(r.right, screen.Width); ++x) {
      const uint32_t c = screen.At(x, y);
      if ((c >> 16 & 0xFF) < 200 || (c >> 8 & 0xFF) < 200 || (c & 0xFF) < 200) ++n;
    }
  return n;
}

class GIFCaptureTest : public test::TUploadServerSuite {
 protected:
  void SetUp() override {
    test::TUploadServerSuite::SetUp();
    DeleteRegTree(kSettingsKey);
    Saves = fs::path(BinDir()) / "e2e_gif_saves";
    fs::remove_all(Saves);
    fs::create_directories(Saves);
    WriteRegString(kSettingsKey, L"SavePath", Saves.wstring());
    WriteRegDword(kSettingsKey, L"CheckUseCountDown", 0);
    WriteRegDword(kSettingsKey, L"CheckGIFMouseShow", 0);
    const std::string host = Server.Host();
    WriteRegString(kSettingsKey, L"UploadServerHost", Wide(host));
    WriteRegString(kSettingsKey, L"ServiceSiteHost", Wide(host));
    WriteRegString(kSettingsKey, L"ImageHostClientID", Wide(Server.ClientID));
    WriteMoreSettings();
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
  }
  // The settings of a suite of its own, written before the program starts.
  virtual void WriteMoreSettings() {}

  // The GIF hotkey, a drag inside the blinking window (or over `area`), and the record key.
  void StartRecording(WORD recordKey) { StartRecordingOf(Area, recordKey); }
  void StartRecordingOf(const RECT& area, WORD recordKey) {
    SendKeyCombo({VK_CONTROL, VK_MENU, VK_SNAPSHOT});
    ASSERT_TRUE(WaitUntil(
        [&] { return VisibleWindowOf(Program.Pid(), L"TGIFCaptureMain") != nullptr; }, kWaitMs))
        << "the GIF hotkey opened no capture screen";
    Sleep(300);
    DragMouse(area.left, area.top, area.right - 1, area.bottom - 1);  // its first pixel to its last
    MouseMoveTo(1200, 780);
    Sleep(300);
    RecordKeyAt = GetTickCount64();
    SendKeyCombo({VK_CONTROL, recordKey});
    ASSERT_TRUE(WaitUntil(
        [&] { return VisibleWindowOf(Program.Pid(), L"TRecorderFrame") != nullptr; }, kWaitMs))
        << "no recording frame";
    FrameSeenAt = GetTickCount64();
    EXPECT_EQ(VisibleWindowOf(Program.Pid(), L"TGIFCaptureMain"), nullptr);
  }
  bool ScreenGone() {
    return WaitUntil([&] { return !WindowOf(Program.Pid(), L"TGIFCaptureMain"); }, kWaitMs);
  }
  fs::path WaitForGif() {
    fs::path gif;
    WaitUntil(
        [&] {
          const auto files = FilesIn(Saves, L".gif");
          if (files.empty()) return false;
          gif = files.front();
          return true;
        },
        kWaitMs);
    return gif;
  }

  // A click on the tray menu's last item; true when the program then ended cleanly.
  bool QuitFromTray() {
    if (!ChooseFromTrayMenu(Program.Pid(), {})) return false;
    HWND menu = nullptr;
    while ((menu = FindWindowExW(nullptr, menu, L"#32768", nullptr)) != nullptr)
      if (IsWindowVisible(menu)) break;
    RECT r;
    if (!menu || !GetWindowRect(menu, &r)) return false;
    Sleep(300);
    MouseMoveTo(r.left + 30, r.bottom - 8);
    Sleep(200);
    LeftButton(true);
    LeftButton(false);
    DWORD code = 99;
    return Program.WaitExit(40000, &code) && code == 0;
  }

  const RECT Area{260, 200, 420, 320};  // 160 x 120 inside the window
  // The recording runs between these, as the test sees them: after the record key went and
  // from about when its frame showed (a loaded machine widens the span, never narrows it).
  ULONGLONG RecordKeyAt = 0, FrameSeenAt = 0;
  fs::path Saves;
  TProcess Program;
  HWND Main = nullptr;
};

TEST_F(GIFCaptureTest, TheStopHotkeySavesAGIFOfTheAreaWithItsColourChanges) {
  TBlinkingWindow window;
  const size_t framesBefore = FramesFolders();
  StartRecording('C');
  Sleep(2500);
  const ULONGLONG stopAt = GetTickCount64();
  SendKeyCombo({VK_F9});
  ASSERT_TRUE(WaitUntil(
      [&] { return VisibleWindowOf(Program.Pid(), L"TRecorderFrame") == nullptr; }, kWaitMs))
      << "the stop key left the recording frame";
  const ULONGLONG frameGoneAt = GetTickCount64();
  const fs::path gif = WaitForGif();
  ASSERT_FALSE(gif.empty()) << "no GIF in the save folder";
  EXPECT_TRUE(ScreenGone());
  EXPECT_EQ(gif.filename(), L"Qvarlix_1.gif");
  const TGifSummary s = ReadGif(gif);
  ASSERT_TRUE(s.Valid);
  EXPECT_EQ(s.Width, Area.right - Area.left);
  EXPECT_EQ(s.Height, Area.bottom - Area.top);
  // 20 frames a second, merged while the colour stays: far fewer frames than ticks.
  EXPECT_GE(s.Frames, 4);
  EXPECT_LE(s.Frames, 25);
  // The delays add up to the time recorded: from the first grab, shortly after the frame
  // showed, to the stop; the first frame's delay is one tick's.
  EXPECT_GE(s.DelaySum * 10, int(stopAt - FrameSeenAt) - 300);
  EXPECT_LE(s.DelaySum * 10, int(frameGoneAt - RecordKeyAt) + 50 + 100);
  EXPECT_EQ(s.Loops, 0);                     // endless by default
  EXPECT_EQ(FramesFolders(), framesBefore);  // the recording's frames went with the screen
  const fs::path shots = fs::path(BinDir()) / ".." / "screenshots";
  fs::create_directories(shots);
  fs::remove(shots / "e2e_gif_recording.gif");  // overwrite_existing fails under Wine
  fs::copy_file(gif, shots / "e2e_gif_recording.gif");

  // The saved row in the process window shows its icon and its three-dot menu button.
  HWND process = VisibleWindowOf(Program.Pid(), L"TGIFRecordProcessForm");
  ASSERT_NE(process, nullptr) << "no process window";
  Sleep(300);
  const TScreenGrab screen = GrabScreen();
  screen.SavePng((shots / "e2e_gif_saved_row.png").wstring());
  RECT w;
  GetWindowRect(process, &w);
  const int rowLeft = w.left + kRowBoxLeft, rowTop = w.top + kRowBoxTop + 5;
  EXPECT_GT(DarkPixels(screen, {rowLeft + 5, rowTop + 5, rowLeft + 40, rowTop + 40}), 40)
      << "the row shows no icon";
  const int rowRight = w.right - 1;  // the window's one-pixel frame
  EXPECT_GT(DarkPixels(screen, {rowRight - 20, rowTop, rowRight - 2, rowTop + 45}), 4)
      << "the row shows no three-dot menu button";
}

TEST_F(GIFCaptureTest, PausedTimeIsNotRecorded) {
  TBlinkingWindow window;
  StartRecording('C');
  Sleep(1000);
  SendKeyCombo({VK_F10});  // pause
  Sleep(2000);
  SendKeyCombo({VK_F10});  // resume
  Sleep(1000);
  SendKeyCombo({VK_F9});
  const fs::path gif = WaitForGif();
  ASSERT_FALSE(gif.empty());
  EXPECT_TRUE(ScreenGone());
  const TGifSummary s = ReadGif(gif);
  ASSERT_TRUE(s.Valid);
  EXPECT_NEAR(s.DelaySum, 200, 60) << "the two seconds of pause were recorded";
}

TEST_F(GIFCaptureTest, AbortLeavesNothingAndTheNextCaptureWorks) {
  TBlinkingWindow window;
  const size_t framesBefore = FramesFolders();
  StartRecording('C');
  Sleep(1000);
  HWND bar = VisibleWindowOf(Program.Pid(), L"THeaderRecorderController");
  ASSERT_NE(bar, nullptr);
  RECT r;
  GetWindowRect(bar, &r);
  const int x = r.right - 12, y = (r.top + r.bottom) / 2;  // the abort button, rightmost
  MouseMoveTo(x, y);
  Sleep(200);
  LeftButton(true);
  LeftButton(false);
  MouseMoveTo(1200, 780);
  EXPECT_TRUE(ScreenGone());
  Sleep(500);
  EXPECT_TRUE(FilesIn(Saves, L".gif").empty());
  EXPECT_EQ(FramesFolders(), framesBefore);
  EXPECT_FALSE(WindowOf(Program.Pid(), L"TRecorderFrame"));
  // The next one records as the first did.
  StartRecording('C');
  Sleep(800);
  SendKeyCombo({VK_F9});
  EXPECT_FALSE(WaitForGif().empty());
  EXPECT_TRUE(ScreenGone());
}

// A save gives its memory back: after each of five 1280x720 recordings at the default rate
// the idle program holds about what it held before the first (a frame of this area is 3.5 MB
// of pixels and 0.9 MB as an 8-bit frame, of which each recording holds some 60 until it is
// saved: the heap kept blocks of that size).
TEST_F(GIFCaptureTest, RepeatedLargeRecordingsKeepNoMemory) {
  const RECT large{0, 40, 1280, 760};
  TChangingWindow window(large);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, Program.Pid());
  ASSERT_NE(process, nullptr);
  const int64_t before = PrivateBytes(process);
  std::string figures = "before: " + std::to_string(before >> 20) + ", after each:";
  std::vector<int64_t> after;
  for (size_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE("recording " + std::to_string(n));
    StartRecordingOf(large, 'C');
    Sleep(3000);
    SendKeyCombo({VK_F9});
    ASSERT_TRUE(WaitUntil([&] { return FilesIn(Saves, L".gif").size() == n; }, 60000));
    ASSERT_TRUE(ScreenGone());
    Sleep(1500);
    after.push_back(PrivateBytes(process));
    figures += " " + std::to_string(after.back() >> 20);
  }
  CloseHandle(process);
  const TGifSummary s = ReadGif(FilesIn(Saves, L".gif").front());
  EXPECT_EQ(s.Width, 1280);
  EXPECT_EQ(s.Height, 720);
  EXPECT_GE(s.Frames, 25) << "most of the 60 frames differ";
  for (const int64_t idle : after) EXPECT_LT(idle - before, int64_t{15} << 20) << figures << " MB";
  std::printf("private memory, MB: %s\n", figures.c_str());
}

// A whole 4K monitor recorded for the full 12 s at 20 fps, every frame different: more than
// a 32-bit process can hold for its encode. The GIF keeps all of it, or the recording stops
// early, keeps what was recorded and says why; it is never lost. Run on a display of 4K or
// more (the test displays are smaller).
TEST_F(GIFCaptureTest, AWhole4KMonitorRecordingIsSavedOrStoppedEarlyWithItsReason) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  if (width < 3840 || height < 2160) GTEST_SKIP() << "needs a display of 3840 x 2160 or more";
  const RECT screen{0, 0, width, height};
  TChangingWindow window(screen);
  StartRecordingOf(screen, 'C');
  // It ends by itself: at the record time, or earlier when it stops for lack of room.
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        box = VisibleWindowOf(Program.Pid(), L"#32770");
        return box || (!FilesIn(Saves, L".gif").empty() && ScreenGone());
      },
      600000))
      << "the recording was neither saved nor told";
  std::wstring said;
  if (box)
    for (const std::wstring& text : ChildTexts(box)) said += text + L" ";
  std::printf("box: %ls\n", said.c_str());
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  const fs::path gif = WaitForGif();
  ASSERT_FALSE(gif.empty()) << "no GIF kept";
  const TGifSummary s = ReadGif(gif);
  EXPECT_TRUE(s.Valid);
  EXPECT_EQ(s.Width, width);
  std::printf("frames: %d, delays %d cs\n", s.Frames, s.DelaySum);
  // Cut short only with a box that says why (memory or disk), never without a word.
  if (s.DelaySum < 1150) {
    EXPECT_NE(said.find(L"kayıt erken durduruldu"), std::wstring::npos) << said;
  }
}

TEST_F(GIFCaptureTest, UploadModeSendsTheGIFAndWritesTheLink) {
  TBlinkingWindow window;
  const fs::path links = LocalAppData() / "Qvarlix" / "LinksData" / "sessionlinks.txt";
  fs::remove(links);
  StartRecording('I');
  Sleep(1200);
  SendKeyCombo({VK_F9});
  ASSERT_TRUE(ScreenGone()) << "the upload did not end";
  EXPECT_TRUE(FilesIn(Saves, L".gif").empty()) << "upload only: nothing is saved";
  const std::string state = Control("GET", "/state");
  EXPECT_EQ(test::JsonValue(state, "uploads"), "1") << state;
  EXPECT_NE(state.find("image/gif"), std::string::npos) << state;
  const std::string history = test::ReadText(links.string());
  EXPECT_NE(history.find("<link>https://"), std::string::npos) << history;
  EXPECT_EQ(std::count(history.begin(), history.end(), '\n'), 1) << history;
}

TEST_F(GIFCaptureTest, AFailingSaveIsReportedAndTheNextCaptureWorks) {
  TBlinkingWindow window;
  StartRecording('C');
  Sleep(800);
  // The save folder becomes a file: the save cannot make its folder.
  fs::remove_all(Saves);
  { std::ofstream(Saves) << "not a folder"; }
  SendKeyCombo({VK_F9});
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (box = VisibleWindowOf(Program.Pid(), L"#32770")) != nullptr; }, kWaitMs))
      << "the failed save was not reported";
  Sleep(300);
  GrabScreenToPng(
      (fs::path(BinDir()) / ".." / "screenshots" / "e2e_gif_save_failed.png").wstring());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(ScreenGone());
  // The recording was kept where the box said; this test lets it go.
  const fs::path kept = KeptFolder();
  EXPECT_FALSE(FilesIn(kept, L".gif").empty()) << "the recording was not kept";
  fs::remove_all(kept);
  fs::remove(Saves);
  fs::create_directories(Saves);
  StartRecording('C');
  Sleep(800);
  SendKeyCombo({VK_F9});
  EXPECT_FALSE(WaitForGif().empty());
  EXPECT_TRUE(ScreenGone());
}

// Quitting from the tray tears down in the reverse order of the start. A recording still
// running is the user's work: it is stopped and saved in the save folder, an upload job's
// too, and its frames go.
TEST_F(GIFCaptureTest, QuittingDuringARecordingSavesIt) {
  TBlinkingWindow window;
  const size_t framesBefore = FramesFolders();
  const size_t strayBefore = FilesIn(BinDir(), L".gif").size();
  StartRecording('I');
  Sleep(1500);
  EXPECT_TRUE(QuitFromTray()) << "the program did not end cleanly";
  const std::vector<fs::path> saved = FilesIn(Saves, L".gif");
  ASSERT_EQ(saved.size(), 1u) << "the recording was not saved";
  const TGifSummary s = ReadGif(saved.front());
  EXPECT_TRUE(s.Valid);
  EXPECT_EQ(s.Width, Area.right - Area.left);
  EXPECT_GT(s.DelaySum, 120);  // and on until the quit
  EXPECT_EQ(FilesIn(BinDir(), L".gif").size(), strayBefore);
  EXPECT_EQ(FramesFolders(), framesBefore);
  EXPECT_EQ(test::JsonValue(Control("GET", "/state"), "uploads"), "0");
}

// Quitting while the upload waits for its link (the registration hangs): the program ends
// at once, and the GIF is saved in the save folder, not left in a folder nobody names.
TEST_F(GIFCaptureTest, QuittingWhileTheUploadWaitsForItsLinkSavesTheGIF) {
  TBlinkingWindow window;
  Control("POST", "/script", "site hang\n");
  const size_t keptBefore = FilesIn(KeptFolder(), L".gif").size();
  StartRecording('I');
  Sleep(1200);
  SendKeyCombo({VK_F9});
  ASSERT_TRUE(WaitUntil([&] { return test::JsonValue(Control("GET", "/state"), "uploads") == "1"; },
                        kWaitMs))
      << "the GIF was not uploaded";
  Sleep(500);  // the registration is under way, and hangs
  const DWORD start = GetTickCount();
  EXPECT_TRUE(QuitFromTray()) << "the program did not end cleanly";
  EXPECT_LT(GetTickCount() - start, 15000u);
  const std::vector<fs::path> saved = FilesIn(Saves, L".gif");
  ASSERT_EQ(saved.size(), 1u) << "the GIF was not saved";
  EXPECT_TRUE(ReadGif(saved.front()).Valid);
  EXPECT_EQ(FilesIn(KeptFolder(), L".gif").size(), keptBefore);
}

// The whole screen, dithered: an encode that lasts long enough to click into.
class GIFCaptureLongEncodeTest : public GIFCaptureTest {
 protected:
  void WriteMoreSettings() override {
    WriteRegDword(kSettingsKey, L"CheckUseColorQuantizationAndDithering", 1);
    WriteRegDword(kSettingsKey, L"GIFDither", 1);
  }
};

// The process window's close button while the GIF encodes asks first, and the question says
// what a close does. "No" lets the job finish and save, as if nothing had been clicked; "Yes"
// hides the window at once, the job still finishes and saves, and then the window goes.
class GIFCaptureCloseDuringEncodeTest : public GIFCaptureLongEncodeTest,
                                        public ::testing::WithParamInterface<bool> {
 protected:
  void WriteMoreSettings() override {
    GIFCaptureLongEncodeTest::WriteMoreSettings();
    WriteRegString(kSettingsKey, L"LangCode", L"EN");  // the question is read
  }
};

TEST_P(GIFCaptureCloseDuringEncodeTest, ClosingTheProcessWindowAsksAndTheGIFIsSaved) {
  const bool yes = GetParam();
  // Every frame differs and is dithered: an encode that lasts seconds even on an idle
  // machine, where merged frames of a blinking window were done before the click.
  TChangingWindow window({0, 0, 1280, 800});
  StartRecordingOf({0, 0, 1280, 800}, 'C');
  Sleep(6000);
  SendKeyCombo({VK_F9});
  HWND process = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        return (process = VisibleWindowOf(Program.Pid(), L"TGIFRecordProcessForm")) != nullptr;
      },
      kWaitMs));
  RECT w;
  GetWindowRect(process, &w);
  MouseMoveTo(w.left + 255 + 8, w.top + 1 + 7 + 8);  // the close button of the title bar
  Sleep(200);
  LeftButton(true);
  LeftButton(false);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (box = VisibleWindowOf(Program.Pid(), L"#32770")) != nullptr; }, kWaitMs))
      << "the close button asked nothing";
  EXPECT_TRUE(FilesIn(Saves, L".gif").empty()) << "the encode ended before the click";
  // The box exists a moment before its text does.
  std::wstring question;
  WaitUntil(
      [&] {
        question.clear();
        for (const std::wstring& text : ChildTexts(box)) question += text;
        return question.find(L"finished and saved") != std::wstring::npos;
      },
      kWaitMs);
  EXPECT_NE(question.find(L"finished and saved"), std::wstring::npos);
  EXPECT_NE(question.find(L"upload under way is cancelled"), std::wstring::npos);
  Sleep(300);
  if (!yes)
    GrabScreenToPng(
        (fs::path(BinDir()) / ".." / "screenshots" / "e2e_gif_close_asks.png").wstring());
  PostMessageW(box, WM_COMMAND, yes ? IDYES : IDNO, 0);
  MouseMoveTo(1200, 780);
  if (yes) {
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(process); }, kWaitMs))
        << "the window stayed on the screen";
  }
  const fs::path gif = WaitForGif();
  ASSERT_FALSE(gif.empty()) << "the job did not go on";
  EXPECT_TRUE(ReadGif(gif).Valid);
  EXPECT_TRUE(ScreenGone());
  if (yes) {
    EXPECT_TRUE(
        WaitUntil([&] { return !WindowOf(Program.Pid(), L"TGIFRecordProcessForm"); }, kWaitMs))
        << "the window did not go once the GIF was saved";
  } else {
    EXPECT_NE(VisibleWindowOf(Program.Pid(), L"TGIFRecordProcessForm"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(NoOrYes, GIFCaptureCloseDuringEncodeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Yes" : "No");
                         });

// The program started while the display is scaled to 150 %.
class GIFCaptureOnAScaledDisplayTest : public GIFCaptureTest {
 protected:
  void SetUp() override {
    TScaledDisplay scaled;
    GIFCaptureTest::SetUp();
  }
};

// The GIF of an area holds the screen's pixels one to one: a one-pixel checkerboard keeps
// its size and its phase, which any scaling of the area or the picture would break.
TEST_F(GIFCaptureOnAScaledDisplayTest, TheGIFHoldsTheScreensPixelsUnscaled) {
  TCheckerWindow checker;
  const RECT area{660, 120, 800, 220};
  StartRecordingOf(area, 'C');
  Sleep(1200);
  SendKeyCombo({VK_F9});
  const fs::path gif = WaitForGif();
  ASSERT_FALSE(gif.empty()) << "no GIF in the save folder";
  EXPECT_TRUE(ScreenGone());
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
  {
    Gdiplus::Bitmap picture(gif.wstring().c_str());
    ASSERT_EQ(picture.GetLastStatus(), Gdiplus::Ok);
    ASSERT_EQ(static_cast<int>(picture.GetWidth()), area.right - area.left);
    ASSERT_EQ(static_cast<int>(picture.GetHeight()), area.bottom - area.top);
    const auto at = [&](int x, int y) {
      Gdiplus::Color c;
      picture.GetPixel(x, y, &c);
      return c.GetValue() & 0xFFFFFF;
    };
    // The colours after the GIF's palette, by the screen's own parity.
    const uint32_t odd = ((area.left + area.top) & 1) ? at(0, 0) : at(1, 0);
    const uint32_t even = ((area.left + area.top) & 1) ? at(1, 0) : at(0, 0);
    EXPECT_NE(odd, even);
    int wrong = 0;
    for (int y = 0; y < area.bottom - area.top; ++y)
      for (int x = 0; x < area.right - area.left; ++x)
        if (at(x, y) != (((area.left + x + area.top + y) & 1) ? odd : even)) ++wrong;
    EXPECT_EQ(wrong, 0) << "of the GIF's pixels were not the screen's";
  }
  Gdiplus::GdiplusShutdown(token);
}

}  // namespace
}  // namespace qv::e2e
