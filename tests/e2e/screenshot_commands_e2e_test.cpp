// The screenshot road of the real program to its end, driven as a user would: the
// capture hotkey, a selection, a line and a rectangle drawn with the tools' keys, then
// copy and save; the instant save and upload hotkeys; a WebP save; the upload of a
// chosen GIF; silent mode, its list's upload and the capture reopened from it. What it leaves is
// read from the clipboard, the save folder, the loopback image service and the link history.
#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/wide_win.h"
#include "tests/e2e/driver_win.h"
#include "tests/e2e/scaled_display_win.h"
#include "tests/e2e/test_windows_win.h"
#include "tests/support/fixtures_dir.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::e2e {
namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kWaitMs = 10000;
const wchar_t kSettingsKey[] = L"Software\\Qvarlix";
constexpr uint32_t kRed = 0xFF0000;  // the tool box's first colour

std::vector<uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A decoded picture file (GDI+), 0x00RRGGBB pixels.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * Width + x] & 0xFFFFFF; }
};

TPicture FromGdiPlus(Gdiplus::Bitmap& b) {
  TPicture p;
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

TPicture DecodeFile(const std::filesystem::path& file) {
  Gdiplus::Bitmap b(file.wstring().c_str());
  if (b.GetLastStatus() != Gdiplus::Ok) return {};
  return FromGdiPlus(b);
}

// The clipboard's device-independent bitmap, as the program put it there.
TPicture ClipboardPicture() {
  TPicture p;
  if (!OpenClipboard(nullptr)) return p;
  if (HANDLE h = GetClipboardData(CF_DIB)) {
    const auto* info = static_cast<const BITMAPINFO*>(GlobalLock(h));
    if (info && info->bmiHeader.biBitCount == 32) {
      p.Width = info->bmiHeader.biWidth;
      const bool bottomUp = info->bmiHeader.biHeight > 0;
      p.Height = std::abs(info->bmiHeader.biHeight);
      const auto* rows = reinterpret_cast<const uint32_t*>(&info->bmiHeader + 1);
      for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
          p.Pixels.push_back(rows[size_t(bottomUp ? p.Height - 1 - y : y) * p.Width + x]);
    }
    GlobalUnlock(h);
  }
  CloseClipboard();
  return p;
}

// The PNG files in the program's temporary folder.
std::vector<std::filesystem::path> TempPngs() {
  wchar_t local[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, local);
  const std::filesystem::path temp = std::filesystem::path(local) / L"Temp\\Quenvarlix\\Temp";
  std::vector<std::filesystem::path> pngs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(temp, error))
    if (entry.path().extension() == L".png") pngs.push_back(entry.path());
  std::sort(pngs.begin(), pngs.end());
  return pngs;
}

std::filesystem::path LinkHistoryFile() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder);
  return std::filesystem::path(folder) / L"Qvarlix" / L"LinksData" / L"sessionlinks.txt";
}

void SendMouseRightClick() {
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  input[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, input, sizeof(INPUT));
}

class ScreenshotCommandsTest : public test::TUploadServerSuite {
 protected:
  static void SetUpTestSuite() {
    TUploadServerSuite::SetUpTestSuite();
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&FGdiPlus, &input, nullptr);
  }
  static void TearDownTestSuite() {
    Gdiplus::GdiplusShutdown(FGdiPlus);
    TUploadServerSuite::TearDownTestSuite();
  }
  void SetUp() override {
    TUploadServerSuite::SetUp();
    DeleteRegTree(kSettingsKey);
    SaveFolder = std::filesystem::path(BinDir()) / L"e2e_saves";
    std::filesystem::remove_all(SaveFolder);
    std::filesystem::remove(LinkHistoryFile());
    WriteRegString(kSettingsKey, L"SavePath", SaveFolder.wstring());
    WriteRegDword(kSettingsKey, L"CheckAskAlwaysSavePath", 0);
    WriteRegDword(kSettingsKey, L"CheckPlaySound", 0);
    WriteRegDword(kSettingsKey, L"CheckMouseShow", 0);
    WriteRegDword(kSettingsKey, L"CheckCopyLink", 0);
    WriteRegDword(kSettingsKey, L"FileType", 1);  // uploads as PNG
    const std::wstring host = ToWide(Server.Host());
    for (const wchar_t* name : {L"UploadServerHost", L"ServiceSiteHost", L"ImageHostAPIHost"})
      WriteRegString(kSettingsKey, name, host);
    WriteRegString(kSettingsKey, L"ImageHostClientID", ToWide(Server.ClientID));
    MouseMoveTo(1200, 780);
  }
  void Start(const std::wstring& exe = BinDir() + L"Quenvarlix.exe") {
    ASSERT_TRUE(Program.StartDebugged(exe, L""))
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
  bool Shown() const { return IsWindowVisible(Main) != FALSE; }
  void Capture() { ASSERT_TRUE(Probe.Capture(Main, kWaitMs)); }
  void Key(std::vector<WORD> keys) {
    SendKeyCombo(keys);
    Sleep(150);
  }
  std::filesystem::path Saved(const wchar_t* name) const { return SaveFolder / name; }
  bool Exists(const std::filesystem::path& file) const {
    return WaitUntil([&] { return std::filesystem::exists(file); }, kWaitMs);
  }
  std::string State() { return Control("GET", "/state"); }
  // The tray's "select and upload" (the item above the last one), then the file.
  void ChooseSelectUpload(const std::string& file) {
    ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {VK_UP, VK_UP, VK_RETURN}));
    ASSERT_TRUE(AnswerFileDialog(Program.Pid(), ToWide(file), kWaitMs)) << "no open dialog";
  }

  static inline ULONG_PTR FGdiPlus = 0;
  std::filesystem::path SaveFolder;
  TOverlayProbe Probe;
  TProcess Program;
  HWND Main = nullptr;
};

// The selection (150, 120)-(450, 400) over the known window at (200, 150)-(500, 350),
// a horizontal line and a rectangle outline in it, as the tools' keys choose them, in
// the tool box's first colour.
TEST_F(ScreenshotCommandsTest, ADrawnSelectionIsCopiedAndSavedWithTheDrawnPixels) {
  Start();
  TTestWindows windows;
  const TScreenGrab screen = GrabScreen();
  ASSERT_TRUE(Near(screen.At(300, 250), Rgb(kKnown), 2)) << "the test window is not on screen";
  Capture();
  DragMouse(150, 120, 449, 399);  // its first pixel to its last
  Key({'L'});
  DragMouse(200, 200, 400, 200);  // exactly horizontal: kept
  // The rectangle tool from its button in the tool box (the seventh; the compact box of a
  // screen 800 high has rows 33 pixels apart).
  MouseMoveTo(20, 6 * 33 + 15);
  Sleep(100);
  LeftButton(true);
  LeftButton(false);
  Sleep(200);
  DragMouse(250, 250, 350, 330);
  Key({'R'});
  DragMouse(380, 250, 380, 330);  // no width: dropped
  MouseMoveTo(1200, 780);
  Sleep(300);
  GrabScreen().SavePng(BinDir() + L"..\\screenshots\\e2e_annotated_overlay.png");

  Key({VK_CONTROL, 'C'});
  const TPicture copied = ClipboardPicture();
  // Save: a numbered PNG in the save folder, and the editor goes to the tray.
  Key({VK_CONTROL, 'S'});
  ASSERT_TRUE(Exists(Saved(L"Qvarlix_1.png")));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(); }, kWaitMs)) << "the editor stayed after saving";
  Sleep(300);
  const TPicture saved = DecodeFile(Saved(L"Qvarlix_1.png"));

  for (const TPicture* p : {&copied, &saved}) {
    const char* what = p == &copied ? "clipboard" : "file";
    ASSERT_EQ(p->Width, 300) << what;
    ASSERT_EQ(p->Height, 280) << what;
    const struct {
      const char* where;
      int x, y;
      uint32_t color;
    } cases[] = {
        {"the line", 150, 80, kRed},
        {"the rectangle's left edge", 101, 170, kRed},
        {"the rectangle's bottom edge", 150, 209, kRed},
        {"inside the rectangle", 150, 170, Rgb(kKnown)},
        {"the dropped rectangle's place", 230, 170, Rgb(kKnown)},
        {"beside the window, undimmed", 20, 10, screen.At(170, 130)},
    };
    for (const auto& c : cases)
      EXPECT_TRUE(Near(p->At(c.x, c.y), c.color, 40))
          << what << ", " << c.where << std::hex << ": 0x" << p->At(c.x, c.y);
  }
}

// A numbered circle and a typed text in the saved selection, made with their keys.
TEST_F(ScreenshotCommandsTest, ANumberedCircleAndATypedTextAreSavedWithTheSelection) {
  Start();
  TTestWindows windows;
  Capture();
  DragMouse(150, 120, 449, 399);  // its first pixel to its last
  Key({'N'});
  MouseMoveTo(250, 250);
  Sleep(100);
  LeftButton(true);
  LeftButton(false);
  Sleep(200);
  Key({'T'});
  MouseMoveTo(200, 300);
  Sleep(100);
  LeftButton(true);
  LeftButton(false);
  ASSERT_NE(WaitForWindow(L"TDrawTextForm", nullptr, Program.Pid(), kWaitMs), nullptr)
      << "the text press opened no dialog";
  Sleep(400);
  for (const WORD letter : {'M', 'E', 'R', 'H', 'A', 'B', 'A'}) Key({letter});
  Key({VK_TAB});  // to OK
  Key({VK_RETURN});
  Sleep(300);
  MouseMoveTo(1200, 780);
  Sleep(300);
  GrabScreen().SavePng(BinDir() + L"..\\screenshots\\e2e_circle_and_text.png");
  Key({VK_CONTROL, 'S'});
  ASSERT_TRUE(Exists(Saved(L"Qvarlix_1.png")));
  Sleep(300);
  const TPicture saved = DecodeFile(Saved(L"Qvarlix_1.png"));
  ASSERT_EQ(saved.Width, 300);
  // The circle's gradient top, red from the tool box, at (250, 250) less the origin.
  EXPECT_TRUE(Near(saved.At(100 - 14, 130 - 18), 0xFF2000, 60))
      << std::hex << "0x" << saved.At(86, 112);
  int inked = 0;  // the text's glyphs over the known window
  for (int y = 180; y < 210; ++y)
    for (int x = 50; x < 150; ++x) inked += !Near(saved.At(x, y), Rgb(kKnown), 60);
  EXPECT_GT(inked, 40);
}

// A window of noise over the whole screen, pumped by a thread of its own: a capture of
// it is as large as pictures get once compressed.
class TNoiseWindow {
 public:
  TNoiseWindow() {
    FThread = std::thread([this] { Run(); });
    WaitUntil([this] { return FWindow.load() != nullptr; }, kWaitMs);
    Sleep(500);
  }
  ~TNoiseWindow() {
    if (FWindow) PostMessageW(FWindow, WM_CLOSE, 0, 0);
    FThread.join();
  }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_ERASEBKGND) {
      static std::vector<uint32_t> noise;
      const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
      if (noise.empty()) {
        uint32_t seed = 12345;
        noise.resize(size_t(width) * height);
        for (uint32_t& p : noise) p = (seed = seed * 1664525u + 1013904223u) >> 8;
      }
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = -height;  // top-down
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      SetDIBitsToDevice(reinterpret_cast<HDC>(wp), 0, 0, width, height, 0, 0, 0, height,
                        noise.data(), &info, DIB_RGB_COLORS);
      return 1;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
  }
  void Run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvNoiseWindow";
    RegisterClassW(&wc);
    FWindow = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"Noise", WS_POPUP, 0, 0,
                              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                              nullptr, wc.hInstance, nullptr);
    ShowWindow(FWindow, SW_SHOWNOACTIVATE);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  std::thread FThread;
  std::atomic<HWND> FWindow{nullptr};
};

// The width of the clipboard's device-independent bitmap, 0 without one.
int ClipboardPictureWidth() {
  int width = 0;
  if (!OpenClipboard(nullptr)) return width;
  if (HANDLE h = GetClipboardData(CF_DIB)) {
    if (const auto* header = static_cast<const BITMAPINFOHEADER*>(GlobalLock(h))) {
      width = header->biWidth;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return width;
}

// Copying again and again, each copy read as a paste reads it, keeps nothing: each
// copy's picture goes once the next one replaces it, whole screen or selection.
TEST_F(ScreenshotCommandsTest, RepeatedCopiesKeepNoMemory) {
  Start();
  TNoiseWindow noise;
  Capture();
  DragMouse(100, 100, 499, 399);  // 400 x 300
  MouseMoveTo(1200, 780);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, Program.Pid());
  ASSERT_NE(process, nullptr);
  const auto committed = [&] { return CommittedBytes(process); };
  // Read once the copy is on it, as a paste would.
  const auto copy = [&](std::vector<WORD> keys, int width) {
    const DWORD sequence = GetClipboardSequenceNumber();
    SendKeyCombo(keys);
    if (!WaitUntil([&] { return GetClipboardSequenceNumber() != sequence; }, kWaitMs)) return false;
    Sleep(50);
    return WaitUntil([&] { return ClipboardPictureWidth() == width; }, kWaitMs);
  };
  const auto copyBoth = [&] {
    return copy({VK_CONTROL, VK_SHIFT, 'C'}, 1280) && copy({VK_CONTROL, 'C'}, 400);
  };
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(copyBoth()) << "a copy did not reach the clipboard";
  Sleep(300);
  const int64_t before = committed();
  const DWORD gdiBefore = GetGuiResources(process, GR_GDIOBJECTS);
  constexpr int kCycles = 20;
  for (int i = 0; i < kCycles; ++i) ASSERT_TRUE(copyBoth()) << "a copy did not reach the clipboard";
  Sleep(300);
  const int64_t growth = committed() - before;
  // With the fault each full-screen copy alone kept more than a megabyte.
  EXPECT_LT(growth, int64_t{4} << 20) << growth / kCycles << " bytes kept per pair of copies";
  EXPECT_LE(GetGuiResources(process, GR_GDIOBJECTS), gdiBefore + 5);
  CloseHandle(process);
}

TEST_F(ScreenshotCommandsTest, TheOverlaysMenuOffersTheCommandsAndHidesTheEditor) {
  Start();
  Capture();
  MouseMoveTo(600, 400);
  Sleep(100);
  MouseMoveTo(610, 410);  // the hint follows the cursor while nothing is selected
  Sleep(300);
  SendMouseRightClick();
  HWND menu = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        menu = FindWindowW(L"#32768", nullptr);
        return menu != nullptr && IsWindowVisible(menu);
      },
      kWaitMs))
      << "no menu";
  Sleep(200);
  GrabScreen().SavePng(BinDir() + L"..\\screenshots\\e2e_overlay_menu.png");
  // The second last item hides the editor to the tray.
  for (WORD key : {VK_UP, VK_UP, VK_RETURN}) {
    PostMessageW(menu, WM_KEYDOWN, key, 0);
    PostMessageW(menu, WM_KEYUP, key, 0xC0000000);
  }
  EXPECT_TRUE(WaitUntil([&] { return !Shown(); }, kWaitMs));
  EXPECT_TRUE(Program.Running());
}

TEST_F(ScreenshotCommandsTest, InstantSaveWritesTheWholeAreaAsTheNextNumberedPng) {
  Start();
  TTestWindows windows;
  SendKeyCombo({VK_CONTROL, VK_SNAPSHOT});
  ASSERT_TRUE(Exists(Saved(L"Qvarlix_1.png")));
  Sleep(500);
  const TPicture saved = DecodeFile(Saved(L"Qvarlix_1.png"));
  EXPECT_EQ(saved.Width, GetSystemMetrics(SM_CXSCREEN));
  ASSERT_EQ(saved.Height, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_TRUE(Near(saved.At(300, 250), Rgb(kKnown), 2));
  EXPECT_FALSE(Shown());
  SendKeyCombo({VK_CONTROL, VK_SNAPSHOT});
  EXPECT_TRUE(Exists(Saved(L"Qvarlix_2.png")));
}

// On a display scaled to 150 % the program works in physical pixels: the overlay covers the
// whole screen and the instant save holds the screen's own pixels, none resampled.
TEST_F(ScreenshotCommandsTest, OnAScaledDisplayTheOverlayCoversTheScreenAndTheSaveIsUnscaled) {
  TCheckerWindow checker;
  {
    TScaledDisplay scaled;  // what the program reads as it starts
    Start();
  }
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  Capture();
  RECT r{};
  GetWindowRect(Main, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, width);
  EXPECT_EQ(r.bottom, height);
  Key({VK_ESCAPE});
  ASSERT_TRUE(WaitUntil([&] { return !Shown(); }, kWaitMs)) << "Escape left the overlay";
  SendKeyCombo({VK_CONTROL, VK_SNAPSHOT});
  ASSERT_TRUE(Exists(Saved(L"Qvarlix_1.png")));
  Sleep(500);
  const TPicture saved = DecodeFile(Saved(L"Qvarlix_1.png"));
  ASSERT_EQ(saved.Width, width);
  ASSERT_EQ(saved.Height, height);
  int wrong = 0;
  for (int y = kCheckerRect.top; y < kCheckerRect.bottom; ++y)
    for (int x = kCheckerRect.left; x < kCheckerRect.right; ++x)
      if (!Near(saved.At(x, y), CheckerAt(x, y), 2)) ++wrong;
  EXPECT_EQ(wrong, 0) << "of the checkerboard's pixels were not the screen's";
}

TEST_F(ScreenshotCommandsTest, AWebPSaveGivesAValidWebPAndLeavesNoTemporaryPng) {
  WriteRegDword(kSettingsKey, L"FilterIndex", 5);
  const std::vector<std::filesystem::path> pngsBefore = TempPngs();
  Start();
  Capture();
  DragMouse(100, 100, 299, 249);
  Key({VK_CONTROL, 'S'});
  ASSERT_TRUE(Exists(Saved(L"Qvarlix_1.webp")));
  EXPECT_TRUE(WaitUntil([&] { return !Shown(); }, kWaitMs));
  Sleep(300);
  const std::vector<uint8_t> webp = ReadAll(Saved(L"Qvarlix_1.webp"));
  ASSERT_GT(webp.size(), 30u);
  EXPECT_EQ(std::string(webp.begin(), webp.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(webp.begin() + 8, webp.begin() + 12), "WEBP");
  // VP8L (lossless at quality 100) or VP8 holds the size: 200 x 150.
  const std::string chunk(webp.begin() + 12, webp.begin() + 16);
  if (chunk == "VP8L") {
    const uint32_t bits = webp[21] | webp[22] << 8 | webp[23] << 16 | uint32_t{webp[24]} << 24;
    EXPECT_EQ((bits & 0x3FFF) + 1, 200u);
    EXPECT_EQ((bits >> 14 & 0x3FFF) + 1, 150u);
  } else {
    ASSERT_EQ(chunk, "VP8 ");
    EXPECT_EQ((webp[26] | webp[27] << 8) & 0x3FFF, 200);
    EXPECT_EQ((webp[28] | webp[29] << 8) & 0x3FFF, 150);
  }
  EXPECT_EQ(TempPngs(), pngsBefore) << "a temporary PNG stayed behind";
}

// The program in a folder of its own without cwebp.exe.
TEST_F(ScreenshotCommandsTest, AWebPSaveWithoutTheEncoderSaysSoKeepsTheEditorAndWritesNothing) {
  const std::filesystem::path bin(BinDir());
  const std::filesystem::path folder = bin / L"e2e_no_cwebp";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / L"Locales");
  std::filesystem::copy_file(bin / L"Quenvarlix.exe", folder / L"Quenvarlix.exe");
  std::filesystem::copy_file(bin / L"Locales" / L"Langs.db3", folder / L"Locales" / L"Langs.db3");
  WriteRegDword(kSettingsKey, L"FilterIndex", 5);
  Start((folder / L"Quenvarlix.exe").wstring());
  Capture();
  DragMouse(100, 100, 299, 249);
  Key({VK_CONTROL, 'S'});
  HWND box = nullptr;
  const bool said = WaitUntil(
      [&] {
        for (HWND hwnd : TopLevelWindows(Program.Pid()))
          if (ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd))
            for (const std::wstring& text : ChildTexts(hwnd))
              if (text.find(L"cwebp.exe file not found") != std::wstring::npos) box = hwnd;
        return box != nullptr;
      },
      kWaitMs);
  EXPECT_TRUE(said) << "no error box";
  if (box) {
    EXPECT_EQ(WindowText(box), L"Error") << "an error titled as one";
  }
  EXPECT_TRUE(Shown()) << "the editor went away with the capture";
  if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
  Sleep(500);
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(std::filesystem::exists(SaveFolder) && !std::filesystem::is_empty(SaveFolder));
  Program.Kill();
  std::filesystem::remove_all(folder);
}

TEST_F(ScreenshotCommandsTest, InstantUploadReachesTheServiceAndTheLinkHistory) {
  Start();
  SendKeyCombo({VK_SHIFT, VK_SNAPSHOT});
  ASSERT_TRUE(WaitUntil([&] { return test::JsonValue(State(), "uploads") == "1"; }, 20000))
      << State();
  const std::string state = State();
  EXPECT_NE(state.find("\"type\": \"image/png\""), std::string::npos) << state;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<uint8_t> h = ReadAll(LinkHistoryFile());
        return std::string(h.begin(), h.end()).find("127.0.0.1") != std::string::npos;
      },
      kWaitMs))
      << "no link in " << LinkHistoryFile();
}

// A GIF of more than one frame goes as its own bytes; a one-frame GIF as PNG.
TEST_F(ScreenshotCommandsTest, SelectAndUploadSendsAnAnimatedGIFUnchanged) {
  Start();
  std::string gif = test::FixturesDir() + "gif/transparent_anim.gif";  // 3 frames
  std::replace(gif.begin(), gif.end(), '/', '\\');
  ChooseSelectUpload(gif);
  ASSERT_TRUE(WaitUntil([&] { return test::JsonValue(State(), "uploads") == "1"; }, 20000))
      << State();
  const std::string state = State();
  EXPECT_NE(state.find("\"type\": \"image/gif\""), std::string::npos) << state;
  EXPECT_NE(state.find("\"size\": 549"), std::string::npos) << state;
  const std::string sha = Sha256Of(ReadAll(std::filesystem::path(ToWide(gif))));
  EXPECT_NE(state.find(sha), std::string::npos) << "not the file's bytes: " << state;
}

// With JPEG uploads a one-frame GIF goes as PNG: named and typed as PNG.
TEST_F(ScreenshotCommandsTest, SelectAndUploadNamesAndTypesAStillPictureAsThePngItSends) {
  WriteRegDword(kSettingsKey, L"FileType", 0);  // JPEG uploads
  Start();
  std::string gif = test::FixturesDir() + "gif/gif87a.gif";
  std::replace(gif.begin(), gif.end(), '/', '\\');
  ChooseSelectUpload(gif);
  ASSERT_TRUE(WaitUntil([&] { return test::JsonValue(State(), "uploads") == "1"; }, 20000))
      << State();
  const std::string state = State();
  EXPECT_NE(state.find("\"type\": \"image/png\""), std::string::npos) << state;
  EXPECT_NE(state.find(".png\""), std::string::npos) << state;
  EXPECT_EQ(state.find(".jpeg\""), std::string::npos) << state;
}

// A file of `size` zero bytes that takes no disk.
void WriteSparseFile(const std::filesystem::path& file, uint64_t size) {
  HANDLE h = CreateFileW(file.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
  CloseHandle(h);
}

// A file too large to upload is refused with its size before it is read, one that holds
// no picture as not an image; neither is sent, and neither leaves its bytes in memory.
TEST_F(ScreenshotCommandsTest, SelectAndUploadRefusesWhatItCannotSendAndKeepsNothing) {
  const std::filesystem::path folder = std::filesystem::path(BinDir()) / L"e2e_select_upload";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path big = folder / L"big.png", zeros = folder / L"zeros.png";
  WriteSparseFile(big, uint64_t{3} << 30);
  constexpr size_t kZeros = size_t{150} << 20;
  WriteSparseFile(zeros, kZeros);
  Start();
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, Program.Pid());
  ASSERT_NE(process, nullptr);
  const auto privateBytes = [&] { return CommittedBytes(process); };
  const struct {
    std::filesystem::path file;
    std::wstring text;
  } cases[] = {
      {big, L"This file is too large to upload (3.0 GB). At most 200.0 MB can be uploaded."},
      {zeros, L"This is not an image file"},
  };
  size_t before = 0;
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.file.string() + " #" + std::to_string(round));
      ChooseSelectUpload(c.file.string());
      HWND box = nullptr;
      ASSERT_TRUE(WaitUntil(
          [&] {
            for (HWND hwnd : TopLevelWindows(Program.Pid()))
              if (ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd))
                for (const std::wstring& text : ChildTexts(hwnd))
                  if (text.find(c.text) != std::wstring::npos) box = hwnd;
            return box != nullptr;
          },
          20000));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, kWaitMs));
    }
    Sleep(300);
    if (round == 0) before = privateBytes();
  }
  const size_t after = privateBytes();
  CloseHandle(process);
  EXPECT_LT(after, before + kZeros)
      << "kept " << (int64_t(after) - int64_t(before)) / 1048576 << " MB in two rounds";
  EXPECT_EQ(test::JsonValue(State(), "uploads"), "0");
  Program.Kill();
  std::filesystem::remove_all(folder);
}

BOOL CALLBACK CollectEdits(HWND hwnd, LPARAM data) {
  if (ClassOf(hwnd) == L"TCustomEdit") reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
  return TRUE;
}

// The link fields of the silent-mode list's rows, top first.
std::vector<HWND> LinkFields(HWND list) {
  std::vector<HWND> edits;
  EnumChildWindows(list, CollectEdits, reinterpret_cast<LPARAM>(&edits));
  return edits;
}

// Silent mode from the tray: the capture hotkey leaves the editor hidden and the
// capture in the list; the tray's list item shows its row, whose "Link Al" uploads
// it and whose "Düzenle" opens it in the editor.
TEST_F(ScreenshotCommandsTest, SilentModeCollectsACaptureThatItsListUploadsAndReopens) {
  WriteRegString(kSettingsKey, L"LangCode", L"TR");  // the labels' places follow their texts
  Start();
  const WORD down = VK_DOWN;
  // Open Save Folder, Capture GIF, Capture Screenshot, then the silent-mode switch.
  ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {down, down, down, down, VK_RETURN}));
  Sleep(500);
  SendKeyCombo({VK_SNAPSHOT});
  Sleep(1500);
  EXPECT_FALSE(Shown()) << "silent mode showed the editor";

  // The item below the switch shows the list.
  ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {down, down, down, down, down, VK_RETURN}));
  HWND list = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] {
        list = FindWindowW(L"TSilent", nullptr);
        return list && IsWindowVisible(list);
      },
      kWaitMs));
  Sleep(500);
  ASSERT_EQ(LinkFields(list).size(), 1u);
  HWND field = LinkFields(list)[0];
  EXPECT_EQ(WindowText(field), L"<Link Alınmamış>");
  GrabScreenToPng(BinDir() + L"e2e_silent_list.png");

  // The row's command labels sit under its field: "Link Al", then "Düzenle".
  POINT origin{0, 0};
  ClientToScreen(list, &origin);
  MouseMoveTo(origin.x + 140, origin.y + 56);
  Sleep(100);
  LeftButton(true);
  LeftButton(false);
  ASSERT_TRUE(WaitUntil([&] { return test::JsonValue(State(), "uploads") == "1"; }, 20000))
      << State();
  ASSERT_TRUE(
      WaitUntil([&] { return WindowText(field).starts_with(L"https://127.0.0.1"); }, kWaitMs))
      << "the field shows " << WindowText(field).size() << " characters";
  const std::vector<uint8_t> history = ReadAll(LinkHistoryFile());
  const std::wstring shown = WindowText(field);
  const std::string link(shown.begin(), shown.end());
  EXPECT_NE(std::string(history.begin(), history.end()).find("<link>" + link + "</link>"),
            std::string::npos);
  Sleep(500);  // the list paints again once the busy picture has gone
  GrabScreenToPng(BinDir() + L"e2e_silent_list_linked.png");

  MouseMoveTo(origin.x + 200, origin.y + 56);
  Sleep(100);
  LeftButton(true);
  LeftButton(false);
  ASSERT_TRUE(WaitUntil([&] { return Shown(); }, kWaitMs)) << "the editor did not open";
  RECT r;
  GetWindowRect(Main, &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(LinkFields(list).size(), 1u);  // reopening made no new capture
  Sleep(300);
  GrabScreenToPng(BinDir() + L"e2e_silent_edit.png");
  Key({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return !Shown(); }, kWaitMs));
}

}  // namespace
}  // namespace qv::e2e
