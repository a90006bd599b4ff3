// The real program under Wine, driven as a user would: English chosen on the settings
// dialog reaches the windows that stay open (the update popup, the tray menu) and the
// dialog when it opens again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/wide_win.h"
#include "tests/e2e/driver_win.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::e2e {
namespace {

constexpr DWORD kStartMs = 30000;
constexpr DWORD kWaitMs = 10000;
const wchar_t kSettingsKey[] = L"Software\\Qvarlix";

void Click(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  MouseMoveTo(r.left + 10, (r.top + r.bottom) / 2);
  Sleep(100);
  LeftButton(true);
  LeftButton(false);
  Sleep(200);
}

class SettingsLanguage : public test::TUploadServerSuite {
 protected:
  void SetUp() override {
    TUploadServerSuite::SetUp();
    DeleteRegTree(kSettingsKey);
    WriteRegDword(kSettingsKey, L"CheckPlaySound", 0);
    WriteRegString(kSettingsKey, L"LangCode", L"TR");
    // The start-up check finds a newer version: its popup stays open meanwhile.
    WriteRegString(kSettingsKey, L"ServiceSiteHost", ToWide(Server.Host()));
    Control("POST", "/version",
            "<version><major>2</major><minor>0</minor><build>1</build><rebuild>9</rebuild>"
            "<linkfile>https://" +
                Server.Host() + "/files/setup.exe</linkfile></version>");
    ASSERT_TRUE(Program.StartDebugged(BinDir() + L"Quenvarlix.exe", L""))
        << "CreateProcess failed: error " << Program.StartError();
    ASSERT_NE(WaitForWindow(L"TMainForm", L"Quenvarlix-Brisquell", Program.Pid(), kStartMs),
              nullptr);
  }
  void TearDown() override {
    Program.Kill();
    DeleteRegTree(kSettingsKey);
  }
  HWND OpenSettings() { return OpenSettingsFromTray(Program.Pid(), kWaitMs); }
  // The tray menu as it shows (another process's menu cannot be read under Wine),
  // kept as a PNG; closed again. It opens at the pointer, always the same place, so
  // that only its texts can change the picture.
  std::vector<uint32_t> TrayMenuPicture(const std::wstring& name) {
    MouseMoveTo(1200, 780);
    Sleep(100);
    if (!ChooseFromTrayMenu(Program.Pid(), {})) return {};
    Sleep(300);
    HWND menu = FindWindowW(L"#32768", nullptr);
    RECT r{};
    GetWindowRect(menu, &r);
    const TScreenGrab screen = GrabScreen();
    std::vector<uint32_t> pixels;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.push_back(screen.At(x, y));
    GrabScreenToPng(BinDir() + L"e2e_" + name + L".png");
    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(menu, WM_KEYUP, VK_ESCAPE, 0xC0000000);
    WaitUntil([&] { return !IsWindowVisible(menu); }, kWaitMs);
    return pixels;
  }

  TProcess Program;
};

TEST_F(SettingsLanguage, EnglishChosenOnTheDialogReachesTheOpenWindows) {
  HWND popup = nullptr;
  ASSERT_TRUE(WaitUntil(
      [&] { return (popup = VisibleWindowOfClass(Program.Pid(), L"TUpdateNotification")); }, 25000))
      << "no update popup";
  HWND updateNow = FindDescendant(popup, L"TButton", L"Hemen");
  ASSERT_NE(updateNow, nullptr);
  const std::vector<uint32_t> turkishMenu = TrayMenuPicture(L"tray_menu_tr");
  ASSERT_FALSE(turkishMenu.empty());

  HWND dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  HWND language = FindDescendant(dialog, L"TComboBox", L"Turkish");
  ASSERT_NE(language, nullptr);
  Click(language);  // the list drops down
  SendKeyCombo({VK_DOWN});
  SendKeyCombo({VK_RETURN});
  ASSERT_TRUE(WaitUntil([&] { return WindowText(language).starts_with(L"English"); }, kWaitMs));
  Click(FindDescendant(dialog, L"TButton", L"Tamam"));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kWaitMs));

  std::wstring code;
  ASSERT_TRUE(ReadRegString(kSettingsKey, L"LangCode", &code));
  EXPECT_EQ(code, L"EN");
  EXPECT_TRUE(WaitUntil([&] { return WindowText(updateNow) == L"Update Now"; }, kWaitMs))
      << FromWide(WindowText(updateNow));
  const std::vector<uint32_t> englishMenu = TrayMenuPicture(L"tray_menu_en");
  ASSERT_FALSE(englishMenu.empty());
  EXPECT_NE(turkishMenu, englishMenu) << "the tray menu was not translated";

  dialog = OpenSettings();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(WindowText(dialog), L"Settings");
  EXPECT_NE(FindDescendant(dialog, L"TCheckbox", L"Play the program's sounds"), nullptr);
  // The dialog's own, not the Links page's hidden busy panel's.
  HWND cancel = FindDescendant(dialog, L"TButton", L"Cancel", nullptr, true);
  ASSERT_NE(cancel, nullptr);
  GrabScreenToPng(BinDir() + L"e2e_settings_en.png");
  Click(cancel);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(dialog); }, kWaitMs));
}

}  // namespace
}  // namespace qv::e2e
