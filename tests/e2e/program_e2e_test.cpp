// The real program under Wine, driven from outside: start-up, the second instance,
// start failures (language file, folders), hotkeys (one held by another program), closing, the tray
// menu, a display change and the settings dialog. The capture command shows the main window as the
// overlay, the GIF command the GIF capture screen.
#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/text/wide_win.h"
#include "tests/e2e/driver_win.h"
#include "tests/support/test_paths.h"

namespace qv::e2e {
namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kWaitMs = 10000;
const wchar_t kSettingsKey[] = L"Software\\Qvarlix";

std::wstring ProgramExe() {
  return BinDir() + L"Quenvarlix.exe";
}

// Each window's class and title; a message box's texts too, to say what it said.
std::string WindowList(DWORD pid) {
  std::string list;
  for (HWND hwnd : TopLevelWindows(pid)) {
    std::wstring text = ClassOf(hwnd) + L" \"" + WindowText(hwnd) + L"\"";
    if (ClassOf(hwnd) == L"#32770") {
      for (const std::wstring& child : ChildTexts(hwnd))
        if (!child.empty()) text += L" [" + child + L"]";
    }
    text += L"; ";
    for (wchar_t c : text) list.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  }
  return list;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteRegTree(kSettingsKey);
    ASSERT_TRUE(Program.StartDebugged(ProgramExe(), L""))
        << "CreateProcess failed: error " << Program.StartError();
    Main = WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", Program.Pid(), kStartMs);
    ASSERT_NE(Main, nullptr) << "no main window; its windows: " << WindowList(Program.Pid());
  }
  void TearDown() override {
    Program.Kill();
    DeleteRegTree(kSettingsKey);
  }
  // Escape, as a user leaves the overlay.
  void HideOverlay() {
    // The system's focus change to the shown window comes a moment later, on a loaded
    // machine much later: until then the key would go to the window before it.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == Main; }, kWaitMs))
        << "the overlay never had the keyboard";
    SendKeyCombo({VK_ESCAPE});
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Main); }, kWaitMs));
  }
  TProcess Program;
  HWND Main = nullptr;
};

TEST_F(ProgramTest, StartsHiddenInTheTray) {
  EXPECT_FALSE(IsWindowVisible(Main));
  // The splash has gone by itself before the main form came.
  EXPECT_EQ(FindWindowW(L"TSplashForm", nullptr), nullptr);
  EXPECT_EQ(VisibleWindowOfClass(Program.Pid(), L"TInfForm"), nullptr);  // every hotkey registered
  EXPECT_TRUE(
      WaitUntil([] { return FindWindowW(nullptr, L"Wine System Tray") != nullptr; }, kWaitMs));
  GrabScreenToPng(BinDir() + L"e2e_started.png");
}

TEST_F(ProgramTest, TheStartUpUpdateCheckFailsWithoutAWord) {
  // A site where nobody answers: nobody asked for the check, so nobody is told.
  Program.Kill();
  ASSERT_TRUE(WriteRegString(kSettingsKey, L"ServiceSiteHost", L"127.0.0.1:1"));
  TProcess program;
  ASSERT_TRUE(program.StartDebugged(ProgramExe(), L""))
      << "CreateProcess failed: error " << program.StartError();
  Sleep(14000);  // the check runs ten seconds after the start
  size_t boxes = 0;
  for (HWND hwnd : TopLevelWindows(program.Pid()))
    if (ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd)) ++boxes;
  EXPECT_EQ(boxes, 0u) << WindowList(program.Pid());
  program.Kill();
}

TEST_F(ProgramTest, ASecondStartSignalsTheRunningOneUnlessSilent) {
  struct Case {
    const wchar_t* Args;
    bool Signals;
  };
  const Case cases[] = {{L"", true}, {L"s", false}, {L"\" s \"", false}, {L"S", true}};
  for (const Case& c : cases) {
    TProcess second;
    ASSERT_TRUE(second.Start(ProgramExe(), c.Args));
    DWORD code = 99;
    ASSERT_TRUE(second.WaitExit(kStartMs, &code)) << "args [" << c.Args << "]";
    EXPECT_EQ(code, 0u);
    if (c.Signals) {
      // The second one waits until the first has handled the request: the overlay is up.
      EXPECT_TRUE(IsWindowVisible(Main)) << "args [" << c.Args << "]";
      HideOverlay();
    } else {
      Sleep(300);
      EXPECT_FALSE(IsWindowVisible(Main)) << "args [" << c.Args << "]";
    }
    EXPECT_TRUE(Program.Running());
  }
}

TEST_F(ProgramTest, EachDefaultHotkeyReachesItsCommand) {
  // The overlay; the instant save and upload, and the GIF capture, are seen with their
  // results in their own tests. The GIF stop and pause keys do nothing without a GIF
  // capture screen.
  const std::vector<WORD> cases[] = {{VK_SNAPSHOT}, {VK_F9}, {VK_F10}};
  for (const std::vector<WORD>& keys : cases) {
    const size_t before = Program.DebugStrings().size();
    SendKeyCombo(keys);
    // Print Screen after it (or itself): once the overlay is up, the key before it was
    // handled, and it reported nothing.
    if (keys != std::vector<WORD>{VK_SNAPSHOT}) SendKeyCombo({VK_SNAPSHOT});
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Main) != FALSE; }, kWaitMs));
    EXPECT_EQ(Program.DebugStrings().size(), before);
    HideOverlay();
  }
}

// The screen comes up over the primary monitor and Escape closes it.
void ExpectGIFCaptureScreen(DWORD pid) {
  HWND screen = nullptr;
  ASSERT_TRUE(
      WaitUntil([&] { return (screen = VisibleWindowOfClass(pid, L"TGIFCaptureMain")); }, kWaitMs))
      << "no GIF capture screen; the windows: " << WindowList(pid);
  RECT r;
  GetWindowRect(screen, &r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == screen; }, kWaitMs))
      << "the capture screen never had the keyboard";
  SendKeyCombo({VK_ESCAPE});
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(screen); }, kWaitMs));
}

TEST_F(ProgramTest, TheGIFHotkeyOpensTheCaptureScreenAndEscapeClosesIt) {
  for (int round = 0; round < 2; ++round) {  // a second one opens once the first has gone
    SendKeyCombo({VK_CONTROL, VK_MENU, VK_SNAPSHOT});
    ExpectGIFCaptureScreen(Program.Pid());
  }
  EXPECT_TRUE(Program.Running());
}

TEST_F(ProgramTest, ClosingTheMainWindowHidesIt) {
  ShowWindow(Main, SW_SHOWNA);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Main) != FALSE; }, kWaitMs));
  PostMessageW(Main, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(Main); }, kWaitMs));
  Sleep(300);
  EXPECT_TRUE(Program.Running());
  EXPECT_TRUE(IsWindow(Main));
}

TEST_F(ProgramTest, TheTrayCloseCommandEndsTheProgram) {
  // The last item closes the program; Up from no selection selects it.
  ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {VK_UP, VK_RETURN}));
  DWORD code = 99;
  EXPECT_TRUE(Program.WaitExit(kWaitMs, &code));
  EXPECT_EQ(code, 0u);
}

TEST_F(ProgramTest, ADisplayChangeRebuildsTheGIFMonitorMenu) {
  SendMessageW(Main, WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 800));
  // Open Image Folder, then the GIF submenu: its first monitor.
  ASSERT_TRUE(ChooseFromTrayMenu(Program.Pid(), {VK_DOWN, VK_DOWN, VK_RIGHT, VK_RETURN}));
  ExpectGIFCaptureScreen(Program.Pid());
  EXPECT_TRUE(Program.Running());
}

TEST(ProgramHotkeys, AHotkeyHeldByAnotherProgramIsListedAndTheRestWork) {
  DeleteRegTree(kSettingsKey);
  // Ctrl + Print Screen, the instant save, is taken first.
  ASSERT_TRUE(RegisterHotKey(nullptr, 0x5151, MOD_CONTROL, VK_SNAPSHOT));
  TProcess program;
  ASSERT_TRUE(program.StartDebugged(ProgramExe(), L""))
      << "CreateProcess failed: error " << program.StartError();
  EXPECT_NE(WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", program.Pid(), kStartMs), nullptr);
  HWND notice = nullptr;
  EXPECT_TRUE(WaitUntil(
      [&] { return (notice = VisibleWindowOfClass(program.Pid(), L"TInfForm")) != nullptr; },
      kWaitMs));
  Sleep(500);
  GrabScreenToPng(BinDir() + L"e2e_notice.png");
  HWND main = FindWindowW(L"TMainForm", L"Quenvarlix-Brisquell");
  SendKeyCombo({VK_SNAPSHOT});  // the capture hotkey works: the overlay shows
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(main) != FALSE; }, kWaitMs));
  UnregisterHotKey(nullptr, 0x5151);
  // Closing the notice leaves the program in the tray.
  if (notice != nullptr) PostMessageW(notice, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(notice); }, kWaitMs));
  Sleep(300);
  EXPECT_TRUE(program.Running());
  program.Kill();
}

// A copy of the program in a folder of its own, with what the case puts beside it.
class TProgramCopy {
 public:
  explicit TProgramCopy(const std::string& name) : FTemp("-" + name), Folder(FTemp.Path()) {
    std::filesystem::copy_file(ProgramExe(), Exe());
  }
  std::filesystem::path Exe() const { return Folder / "Quenvarlix.exe"; }
  std::filesystem::path LangFile() const { return Folder / "Locales" / "Langs.db3"; }
  void CopyLangFile() const {
    std::filesystem::create_directories(LangFile().parent_path());
    std::filesystem::copy_file(std::filesystem::path(BinDir()) / "Locales" / "Langs.db3",
                               LangFile());
  }
  // A language file of these tables only.
  void MakeLangFile(const std::vector<std::string>& createStatements) const {
    std::filesystem::create_directories(LangFile().parent_path());
    const std::u8string path = LangFile().u8string();
    TSqlDatabase db =
        TSqlDatabase::Open(std::string(path.begin(), path.end()), TOpenMode::omReadWriteCreate);
    for (const std::string& sql : createStatements) db.Execute(sql);
  }
  test::TTempFolder FTemp;  // first: Folder is its path
  const std::filesystem::path Folder;
};

// The start stops with an error box that holds `text`, and the program ends with exit code 1
// once the box is closed.
void ExpectStartStops(const std::filesystem::path& exe, const std::wstring& text) {
  TProcess program;
  ASSERT_TRUE(program.Start(exe.wstring(), L""));
  HWND box = WaitForWindow(L"#32770", nullptr, program.Pid(), kStartMs);
  ASSERT_NE(box, nullptr) << "no box; its windows: " << WindowList(program.Pid());
  // The box exists a moment before its text does.
  std::string shown;
  const bool found = WaitUntil(
      [&] {
        shown.clear();
        bool has = false;
        for (const std::wstring& child : ChildTexts(box)) {
          has = has || child.find(text) != std::wstring::npos;
          for (wchar_t c : child) shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
          shown += " | ";
        }
        return has;
      },
      kWaitMs);
  EXPECT_TRUE(found) << "the box shows: " << shown;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  DWORD code = 99;
  EXPECT_TRUE(program.WaitExit(kWaitMs, &code));
  EXPECT_EQ(code, 1u);
}

// The exe's manifest, read by the system's own activation context: per-monitor DPI aware, so
// that on a scaled monitor no window, coordinate or capture of the program is scaled.
TEST(ProgramStart, TheProgramDeclaresPerMonitorDpiAwareness) {
  const std::wstring exe = ProgramExe();
  ACTCTXW context{};
  context.cbSize = sizeof(context);
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = exe.c_str();
  context.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE handle = CreateActCtxW(&context);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "no manifest, error " << GetLastError();
  const auto setting = [&](const wchar_t* ns, const wchar_t* name) {
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, handle, ns, name, value, std::size(value), &written))
      return std::wstring();
    return std::wstring(value);
  };
  EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
            L"true/pm");
  ReleaseActCtx(handle);
}

TEST(ProgramStart, LanguageFileFailuresStopTheStartWithABoxAndExitCode1) {
  const struct {
    const char* Name;
    std::vector<std::string> Tables;  // empty: no language file at all
    const wchar_t* Text;
  } cases[] = {
      {"nolang", {}, L"Language file cannot be found"},
      // Neither language has its table: the first form's translation fails.
      {"notable",
       {"CREATE TABLE DE (FN TEXT, CN TEXT, PN TEXT, TT TEXT)"},
       L"Language file cannot be opened"},
      {"badtable",
       {"CREATE TABLE TR (Text TEXT)", "CREATE TABLE EN (Text TEXT)"},
       L"Language file cannot be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteRegTree(kSettingsKey);
    TProgramCopy copy(c.Name);
    if (!c.Tables.empty()) copy.MakeLangFile(c.Tables);
    ExpectStartStops(copy.Exe(), c.Text);
  }
  DeleteRegTree(kSettingsKey);
}

// The hotkeys' global atoms outlive a process that does not delete them.
TEST(ProgramStart, AFailedStartLeavesNoHotkeyAtomBehind) {
  const wchar_t* const names[] = {
      L"QVARLIXGlblAtmTakeScrShot",    L"QVARLIXGlblAtmNowScrSave",
      L"QVARLIXGlblAtmNowGetScrLink",  L"QVARLIXGlblAtmGIFCapture",
      L"QVARLIXGlblAtmGIFStopAndSave", L"QVARLIXGlblAtmGIFPauseAndResume"};
  // Those of the programs the other tests ended by force.
  for (const wchar_t* name : names) {
    for (int i = 0; i < 1000; ++i) {
      const ATOM atom = GlobalFindAtomW(name);
      if (atom == 0) break;
      GlobalDeleteAtom(atom);
    }
    ASSERT_EQ(GlobalFindAtomW(name), 0) << FromWide(name);
  }
  DeleteRegTree(kSettingsKey);
  TProgramCopy copy("atoms");  // no language file: the start stops after the atoms are made
  ExpectStartStops(copy.Exe(), L"Language file cannot be found");
  for (const wchar_t* name : names) EXPECT_EQ(GlobalFindAtomW(name), 0) << FromWide(name);
  DeleteRegTree(kSettingsKey);
}

// Where the program keeps its per-user state.
std::filesystem::path UserSettingsFolder() {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData);
  return std::filesystem::path(appData) / "Qvarlix" / "Settings";
}

// The user's settings folder as a test leaves it: what was there before comes back.
class TUserSettingsAside {
 public:
  TUserSettingsAside() : FSaved(Folder.string() + ".saved") {
    std::filesystem::remove_all(FSaved);
    if (std::filesystem::exists(Folder)) std::filesystem::rename(Folder, FSaved);
    std::filesystem::create_directories(Folder.parent_path());
  }
  ~TUserSettingsAside() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
    if (std::filesystem::exists(FSaved)) std::filesystem::rename(FSaved, Folder, ignored);
  }
  const std::filesystem::path Folder = UserSettingsFolder();

 private:
  std::filesystem::path FSaved;
};

TEST(ProgramStart, ASettingsFolderThatCannotBeMadeStopsTheStartNamingIt) {
  DeleteRegTree(kSettingsKey);
  // A file where the user's settings folder should be.
  {
    TUserSettingsAside aside;
    std::ofstream(aside.Folder) << "not a folder";
    TProgramCopy copy("settingsfile");
    copy.CopyLangFile();
    ExpectStartStops(copy.Exe(), L"Cannot create the folder \"" + aside.Folder.wstring() + L"\"");
  }
  DeleteRegTree(kSettingsKey);
}

// A visible message box of the process whose text holds `text`, once it shows.
HWND WaitForBoxSaying(DWORD pid, const std::wstring& text) {
  HWND found = nullptr;
  WaitUntil(
      [&] {
        for (HWND hwnd : TopLevelWindows(pid)) {
          if (ClassOf(hwnd) != L"#32770" || !IsWindowVisible(hwnd)) continue;
          for (const std::wstring& child : ChildTexts(hwnd))
            if (child.find(text) != std::wstring::npos) found = hwnd;
        }
        return found != nullptr;
      },
      kWaitMs);
  return found;
}

TEST(ProgramStart, AnUnusableSaveFolderIsNamedAndTheProgramStaysToMendIt) {
  DeleteRegTree(kSettingsKey);
  WriteRegDword(kSettingsKey, L"CheckPlaySound", 0);
  // The save folder would lie inside a file, as on a drive that is gone.
  TProgramCopy copy("savepath");
  copy.CopyLangFile();
  std::ofstream(copy.Folder / "file") << "not a folder";
  const std::wstring savePath = (copy.Folder / "file" / "Screen Images").wstring();
  ASSERT_TRUE(WriteRegString(kSettingsKey, L"SavePath", savePath));
  TProcess program;
  ASSERT_TRUE(program.Start(copy.Exe().wstring(), L""));
  ASSERT_NE(WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", program.Pid(), kStartMs), nullptr)
      << WindowList(program.Pid());
  HWND box = WaitForBoxSaying(program.Pid(), savePath);
  ASSERT_NE(box, nullptr) << "the folder is not named; its windows: " << WindowList(program.Pid());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, kWaitMs));
  Sleep(300);
  EXPECT_TRUE(program.Running());

  // A save that needs the folder says so, and the program goes on.
  SendKeyCombo({VK_CONTROL, VK_SNAPSHOT});
  box = WaitForBoxSaying(program.Pid(), savePath);
  ASSERT_NE(box, nullptr) << "the instant save did not name the folder; its windows: "
                          << WindowList(program.Pid());
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, kWaitMs));
  EXPECT_FALSE(std::filesystem::exists(copy.Folder / "file" / "Screen Images"));

  // The settings, where another folder is chosen, open from the tray.
  HWND dialog = OpenSettingsFromTray(program.Pid(), kWaitMs);
  EXPECT_NE(dialog, nullptr) << WindowList(program.Pid());
  program.Kill();
  DeleteRegTree(kSettingsKey);
}

void ClickWindow(HWND hwnd, int x = 6, int y = -1) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MouseMoveTo(r.left + x, y < 0 ? (r.top + r.bottom) / 2 : r.top + y);
  Sleep(50);
  LeftButton(true);
  LeftButton(false);
  Sleep(150);
}

// The dialog speaks the language of the prefix's user interface unless told otherwise.
// Only a shown button counts: the Links page's hidden busy panel has a Cancel too.
HWND Button(HWND dialog, const wchar_t* english, const wchar_t* turkish) {
  HWND button = FindDescendant(dialog, L"TButton", english, nullptr, true);
  return button ? button : FindDescendant(dialog, L"TButton", turkish, nullptr, true);
}

bool HotkeyFree(UINT modifiers, UINT vkey) {
  if (!RegisterHotKey(nullptr, 0x5252, modifiers, vkey)) return false;
  UnregisterHotKey(nullptr, 0x5252);
  return true;
}

class ProgramSettings : public ProgramTest {
 protected:
  HWND OpenSettings() { return OpenSettingsFromTray(Program.Pid(), kWaitMs); }
};

TEST_F(ProgramSettings, OKStoresWhatTheUserChangedAndTheNewHotkeyFiresCancelKeepsIt) {
  HWND dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr) << WindowList(Program.Pid());
  EXPECT_TRUE(HotkeyFree(MOD_SHIFT, VK_SNAPSHOT));  // off while the dialog is open
  GrabScreenToPng(BinDir() + L"e2e_settings.png");

  // Uncheck the instant save, record Ctrl+F8 for the capture, press OK. The
  // shortcut group holds the three check boxes and their edits in their order.
  HWND group = FindDescendant(dialog, L"TGroupBox", nullptr, L"TWinHotkeyEdit");
  ASSERT_NE(group, nullptr);
  HWND save = FindWindowExW(group, FindWindowExW(group, nullptr, L"TCheckbox", nullptr),
                            L"TCheckbox", nullptr);
  ASSERT_NE(save, nullptr);
  ClickWindow(save);
  HWND edits[3] = {};
  HWND after = nullptr;
  for (HWND& e : edits) {
    e = FindWindowExW(group, after, L"TWinHotkeyEdit", nullptr);
    after = e;
  }
  ASSERT_NE(edits[2], nullptr);
  ClickWindow(edits[0], 20);
  TypeKeyCombo({VK_CONTROL, VK_F8});
  Sleep(300);
  ClickWindow(Button(dialog, L"OK", L"Tamam"), 20);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kWaitMs))
      << "OK left the dialog open; the program's windows: " << WindowList(Program.Pid());

  DWORD value = 0;
  ASSERT_TRUE(ReadRegDword(kSettingsKey, L"CheckNowScrSave", &value));
  EXPECT_EQ(value, 0u);
  ASSERT_TRUE(ReadRegDword(kSettingsKey, L"HKeyTakeScrShot", &value));
  EXPECT_EQ(value, (DWORD(VK_F8) << 16) | 2u);
  // As after Cancel below, the hotkeys are registered once the closed dialog has gone.
  ASSERT_TRUE(WaitUntil([&] { return !HotkeyFree(MOD_CONTROL, VK_F8); }, kWaitMs))
      << "the new capture hotkey was not registered";
  SendKeyCombo({VK_CONTROL, VK_F8});
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Main) != FALSE; }, kWaitMs))
      << "the new capture hotkey showed no overlay";
  HideOverlay();
  EXPECT_TRUE(HotkeyFree(0, VK_SNAPSHOT));            // the capture's old key is given up
  EXPECT_TRUE(HotkeyFree(MOD_CONTROL, VK_SNAPSHOT));  // unchecked: not registered

  // Cancel: the hotkeys in force come back unchanged.
  dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  ClickWindow(Button(dialog, L"Cancel", L"İptal"), 20);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kWaitMs));
  // The hotkeys come back once the closed dialog has gone, a moment after it hid.
  ASSERT_TRUE(WaitUntil([&] { return !HotkeyFree(MOD_CONTROL, VK_F8); }, kWaitMs));
  SendKeyCombo({VK_CONTROL, VK_F8});
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(Main) != FALSE; }, kWaitMs));
  HideOverlay();
}

// While the dialog is open the tray, its menu's commands and a second start's signal
// reach nothing: clicking the icon only brings the dialog forward.
TEST_F(ProgramSettings, WhileTheDialogIsOpenNoCaptureOrWindowCanBeStarted) {
  HWND dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr) << WindowList(Program.Pid());
  HWND tray = nullptr;
  for (HWND hwnd : TopLevelWindows(Program.Pid()))
    if (ClassOf(hwnd) == L"TTrayIconWindow") tray = hwnd;
  ASSERT_NE(tray, nullptr);
  auto trayEvent = [&](UINT event) { PostMessageW(tray, WM_APP + 0x54, 0, MAKELPARAM(event, 1)); };
  auto menuOpen = [] {
    HWND menu = FindWindowW(L"#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu);
  };
  trayEvent(WM_CONTEXTMENU);
  EXPECT_FALSE(WaitUntil(menuOpen, 1500)) << "the tray menu opened over the dialog";
  trayEvent(WM_LBUTTONDBLCLK);  // the capture
  DWORD_PTR result = 0;
  SendMessageTimeoutW(Main, 101, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);  // a second start
  TProcess second;
  ASSERT_TRUE(second.Start(ProgramExe(), L""));
  EXPECT_TRUE(second.WaitExit(kStartMs));
  Sleep(500);
  EXPECT_FALSE(IsWindowVisible(Main)) << "a capture opened over the dialog";
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(VisibleWindowOfClass(Program.Pid(), L"TSilent"), nullptr);

  PostMessageW(dialog, WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, kWaitMs));
  trayEvent(WM_LBUTTONDBLCLK);  // reachable again
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(Main) != FALSE; }, kWaitMs));
  HideOverlay();
}

TEST_F(ProgramSettings, TheLinkHistoryItemShowsTheFilesLines) {
  wchar_t appData[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, appData),
            S_OK);
  const std::filesystem::path folder = std::filesystem::path(appData) / "Qvarlix" / "LinksData";
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "sessionlinks.txt";
  std::string saved;
  if (std::filesystem::exists(file)) {
    std::ifstream in(file, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<link>https://i.test/a.png</link><deletehash>h1</deletehash><linktitle>one"
           "</linktitle><linkdate>x</linkdate>\r\n"
           "<link>https://i.test/b.png</link><deletehash>h2</deletehash><linktitle>two"
           "</linktitle><linkdate>y</linkdate>\r\n";
  }
  // The link history item sits above Settings.
  ChooseFromTrayMenu(Program.Pid(), {VK_UP, VK_UP, VK_UP, VK_UP, VK_RETURN});
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (dialog = VisibleWindowOfClass(Program.Pid(), L"TControlPnl")); }, kWaitMs));
  HWND list = FindDescendant(dialog, L"SysListView32", nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));  // the Links page is the one shown
  EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 2);
  Sleep(300);
  GrabScreenToPng(BinDir() + L"e2e_settings_links.png");
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, kWaitMs));
  std::filesystem::remove(file);
  if (!saved.empty()) std::ofstream(file, std::ios::binary) << saved;
}

// The layout file of the primary monitor alone, as someone else wrote it: a selected
// byte of 2 and bytes behind the record, which a program that rewrites it drops.
std::vector<char> ForeignLayoutFile() {
  std::vector<char> data(24, 0);
  const int32_t fields[5] = {1, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  memcpy(data.data(), fields, sizeof fields);
  data[20] = 2;
  data.insert(data.end(), {'\xDE', '\xAD'});
  return data;
}

std::vector<char> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The monitor layout lives in the user's own folder: a program folder nobody may write
// (Program Files for a standard user) is never needed, and a layout kept there by an
// earlier start is taken over once.
TEST(ProgramStart, TheMonitorLayoutIsTheUsersAndTakenOverOnceFromTheProgramFolder) {
  DeleteRegTree(kSettingsKey);
  TUserSettingsAside aside;
  const std::filesystem::path userFile = aside.Folder / "data.bin";
  TProgramCopy copy("peruser");
  copy.CopyLangFile();
  const std::filesystem::path programFile = copy.Folder / "Settings" / "data.bin";
  const auto startAndStop = [&] {
    TProcess program;
    ASSERT_TRUE(program.Start(copy.Exe().wstring(), L""));
    ASSERT_NE(WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", program.Pid(), kStartMs),
              nullptr)
        << WindowList(program.Pid());
    program.Kill();
  };

  startAndStop();
  EXPECT_TRUE(std::filesystem::exists(userFile));
  EXPECT_FALSE(std::filesystem::exists(copy.Folder / "Settings")) << "wrote beside the program";

  std::filesystem::remove(userFile);
  std::filesystem::create_directories(programFile.parent_path());
  std::ofstream(programFile, std::ios::binary).write(ForeignLayoutFile().data(), 26);
  startAndStop();
  EXPECT_EQ(FileBytes(userFile), ForeignLayoutFile()) << "not taken over as it was";

  // Once the user has one, the program folder's is not looked at again.
  std::ofstream(programFile, std::ios::binary) << "stale";
  startAndStop();
  EXPECT_EQ(FileBytes(userFile), ForeignLayoutFile());
  DeleteRegTree(kSettingsKey);
}

// The start's warnings come once the tray icon is there, in the user's language: a save
// folder named with control characters (a number stored in its place) gives the default
// folder, and a layout file that cannot be written is said to be so.
TEST(ProgramStart, StartWarningsComeInTheUsersLanguageOnceTheProgramRuns) {
  DeleteRegTree(kSettingsKey);
  ASSERT_TRUE(WriteRegString(kSettingsKey, L"LangCode", L"EN"));
  ASSERT_TRUE(WriteRegDword(kSettingsKey, L"SavePath", 7));
  WriteRegDword(kSettingsKey, L"CheckPlaySound", 0);
  TUserSettingsAside aside;
  std::filesystem::create_directories(aside.Folder / "data.bin");  // a folder: no file there
  TProgramCopy copy("warnings");
  copy.CopyLangFile();
  TProcess program;
  ASSERT_TRUE(program.Start(copy.Exe().wstring(), L""));
  const std::wstring defaultFolder = (copy.Folder / "Screen Images").wstring();
  for (const std::wstring& text :
       {L"The stored save folder's name holds characters a folder name cannot have. The default "
        L"save folder is used:\r\n" +
            defaultFolder,
        std::wstring(L"The monitor settings could not be saved to disk.")}) {
    HWND box = WaitForBoxSaying(program.Pid(), text);
    ASSERT_NE(box, nullptr) << "not said: " << WindowList(program.Pid());
    EXPECT_NE(FindWindowW(L"TMainForm", L"Quenvarlix-Brisquell"), nullptr)
        << "shown before the program runs";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(box); }, kWaitMs));
  }
  EXPECT_TRUE(std::filesystem::is_directory(defaultFolder));
  EXPECT_TRUE(program.Running());
  program.Kill();
  DeleteRegTree(kSettingsKey);
}

}  // namespace
}  // namespace qv::e2e
