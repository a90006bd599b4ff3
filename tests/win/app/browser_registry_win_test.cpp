/*
 * Writes a browser list into the registry and checks what is read back: nothing while the list is
 * absent, then only the entry that has an open command. The list is machine-wide and is deleted
 * before and after.
 */
#include "app/browser_registry_win.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// A null value name means the key's default value. The length is in bytes and includes the final
// zero: "Nameless" takes 18.
void SetDefault(HKEY root, const wchar_t* path, const wchar_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                 DWORD((wcslen(value) + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// A clean prefix has no browser list: the dialog must open all the same.
TEST(BrowserRegistry, ReadsTheRegisteredBrowsersAndNothingWhenThereIsNoList) {
  const wchar_t* list = L"SOFTWARE\\Clients\\StartMenuInternet";
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, list);
  TRegistryBrowserSource registry;
  EXPECT_TRUE(ReadInstalledBrowsers(registry).empty());

  SetDefault(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Clients\\StartMenuInternet\\QvFox",
             L"Mozilla Firefox");
  SetDefault(HKEY_LOCAL_MACHINE,
             L"SOFTWARE\\Clients\\StartMenuInternet\\QvFox\\shell\\open\\command",
             L"\"C:\\Program Files\\Qv Fox\\firefox.exe\"");
  // Without a command there is nothing to start, so this entry must be left out.
  SetDefault(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Clients\\StartMenuInternet\\NoCommand", L"Nameless");
  const TInstalledBrowserList browsers = ReadInstalledBrowsers(registry);
  // Removed before the assertions, since a failing ASSERT leaves the test at once.
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, list);
  ASSERT_EQ(browsers.size(), 1u);
  EXPECT_EQ(browsers[0].BrowserName, "Mozilla Firefox");
  EXPECT_EQ(browsers[0].BrowserPath, "\"C:\\Program Files\\Qv Fox\\firefox.exe\"");
  EXPECT_EQ(browsers[0].ImgIndex, 0);
}

}  // namespace
}  // namespace qv::test
