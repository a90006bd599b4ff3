/*
 * Runs the registry side of the settings against the real HKEY_CURRENT_USER and checks what ends
 * up in the global setting variables. Values are planted as raw registry data, loaded through the
 * same chain of Read calls, and compared with the globals; writes go the other way and are read
 * back as raw bytes. Because the settings, AppRegistry and NotifyWindows are globals, the fixture
 * wipes the key and resets the defaults before a test body runs. The tests at the end check the
 * default language code and the order in which registered windows hear of a language change.
 */
#include "app/settings_store_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/wide_win.h"

namespace qv {
namespace {

const wchar_t* const kKey = L"Software\\Qvarlix";

// Each test starts from an empty program key in the test prefix's real registry.
class RegistrySettings : public ::testing::Test {
 protected:
  // The key is wiped before AppRegistry is created, so values left by an aborted run cannot leak
  // in. The defaults are reset as well, because a load writes into globals that outlive the test
  // before.
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    ASSERT_TRUE(CreateRegistry(AppRegistry, HKEY_CURRENT_USER));
    ResetSettingsToDefaults("C:\\Q\\");
  }
  // The registry object is dropped before its key is deleted, so the next SetUp starts with
  // neither.
  void TearDown() override {
    AppRegistry.reset();
    RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
  }

  // Goes straight to the Windows API rather than through WriteRegistryValue, so a test can store a
  // type and length that the program itself would not write. The size is in bytes. A failed ASSERT
  // here leaves this helper alone, not the test that called it.
  static void Put(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void PutDword(const wchar_t* name, DWORD v) { Put(name, REG_DWORD, &v, sizeof v); }
  static void PutSz(const wchar_t* name, const std::wstring& s, bool terminated = true) {
    // Registry sizes are bytes, two for each UTF-16 unit. "12" is stored as 6 bytes with its
    // terminator; the 16 characters of the browser path, stored without one, take 32 bytes instead
    // of 34.
    Put(name, REG_SZ, s.c_str(), static_cast<DWORD>((s.size() + (terminated ? 1 : 0)) * 2));
  }

  // Asks for the size first and then fetches the data. A missing value gives an empty vector,
  // which the tests take as proof that nothing was written or that a value was deleted.
  static std::vector<uint8_t> Raw(const wchar_t* key, const wchar_t* name, DWORD* type) {
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, type, nullptr,
                     &size) != ERROR_SUCCESS)
      return {};
    std::vector<uint8_t> data(size);
    RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY | RRF_NOEXPAND, type, data.data(), &size);
    // The second call reports how many bytes it delivered, which may be fewer than were first
    // asked for.
    data.resize(size);
    return data;
  }

  static void LoadAll() {
    TRegistrySettingsSource source;
    ReadHotkeySettings(source);
    ReadLangCodeSetting(source, "EN");
    ReadGeneralSettings(source, "C:\\Q\\");
    ReadGIFSettings(source);
    ValidateGIFSettings();
  }
};

TEST_F(RegistrySettings, EmptyRegistryGivesDefaultsAndCreatesTheKey) {
  LoadAll();
  EXPECT_EQ(HKeyTakeScrShot, 0x2C0000u);
  EXPECT_EQ(HKeyGIFPauseAndResume, 0x790000u);
  EXPECT_EQ(JPEGQuality, 75);
  EXPECT_EQ(GIFFrameColor, 0x00987551u);
  EXPECT_EQ(SavePath, "C:\\Q\\Screen Images");
  EXPECT_EQ(ImageHostClientID, "");
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(RegistrySettings, WrongTypesShortDataAndOutOfRangeNumbersNeverStopTheLoad) {
  PutSz(L"JPEGQuality", L"12");  // "1" is 0x31 = 49: within the range
  const uint8_t one = 4;
  Put(L"FilterIndex", REG_BINARY, &one, 1);             // one byte only
  Put(L"HKeyTakeScrShot", REG_BINARY, nullptr, 0);      // no data at all
  // In memory the number is the bytes 54 00 52 00, which read as UTF-16 are "T" and "R" with no
  // terminator.
  PutDword(L"LangCode", 0x00520054);                    // "TR" as a DWORD
  PutSz(L"BrowserPath", L"C:\\Browser\\b.exe", false);  // no terminator
  // One whole UTF-16 unit and half of another; the stray third byte must be dropped, leaving "x".
  const uint8_t odd[] = {'x', 0, 'y'};
  Put(L"BrowserName", REG_BINARY, odd, sizeof odd);
  PutDword(L"GIFRecordTime", 200);
  PutDword(L"GIFFPSValue", 30);
  PutDword(L"GIFDither", 255);
  // The width is in the low 16 bits and the height in the high 16, so this is a width of 1280 with
  // a height of 0, and it loads as 0.
  PutDword(L"GIFOutputSize", 1280);
  PutDword(L"CheckPlaySound", 0);
  PutSz(L"ImageHostClientID", L"0123456789abcde");
  PutSz(L"ImageHostAPIHost", L"127.0.0.1:8443");
  LoadAll();
  EXPECT_EQ(JPEGQuality, 49);
  // The single stored byte becomes the low byte of the number and the missing ones count as zero.
  EXPECT_EQ(FilterIndex, 4);
  EXPECT_EQ(HKeyTakeScrShot, 0x2C0000u);  // empty while on: the default is registered
  EXPECT_EQ(LangCode, "TR");
  EXPECT_EQ(BrowserPath, "C:\\Browser\\b.exe");
  EXPECT_EQ(BrowserName, "x");
  EXPECT_EQ(GIFRecordTime, 12);
  EXPECT_EQ(GIFFPSValue, 20);
  EXPECT_EQ(GIFDither, 0);
  EXPECT_EQ(GIFOutputSize, 0u);
  EXPECT_FALSE(CheckPlaySound);
  EXPECT_EQ(ImageHostClientID, "0123456789abcde");
  EXPECT_EQ(ImageHostAPIHost, "127.0.0.1:8443");
}

// A stored size the settings dialog cannot produce loads as the selection's own size, as a
// stored frame rate outside the list loads as the default.
TEST_F(RegistrySettings, AnOutputSizeBeyondTheDialogsLargestLoadsAsTheOwnSize) {
  // Sizes are packed as width | height << 16, so 1920 x 1080 is 0x04380780. A loaded 0 stands for
  // the selection's own size.
  const struct {
    uint32_t stored, loaded;
  } cases[] = {{8192u | 8192u << 16, 0},
               {3840u | 2160u << 16, 0},
               {1920u | 1080u << 16, 1920u | 1080u << 16},
               {800u | 600u << 16, 800u | 600u << 16}};
  for (const auto& c : cases) {
    PutDword(L"GIFOutputSize", c.stored);
    LoadAll();
    EXPECT_EQ(GIFOutputSize, c.loaded) << std::hex << c.stored;
  }
}

TEST_F(RegistrySettings, UnicodeStringsSurviveTheRoundTrip) {
  // The dotless ı does not exist in the Western ANSI code page, so a conversion through that page
  // instead of UTF-16 would change the path.
  const std::string path = "C:\\Kullanıcılar\\Görüntüler";
  ASSERT_TRUE(WriteRegistryValue(AppRegistry, kSettingsKey, "SavePath", TVariant::String(path),
                                 true, false));
  LoadAll();
  EXPECT_EQ(SavePath, path);
}

TEST_F(RegistrySettings, WriteStoresEachKindAsItsRegistryType) {
  // Numbers, bytes and booleans all become a four-byte little-endian DWORD: 0x2C0002 is stored as
  // 02 00 2C 00. The string keeps its terminator, and the double is its eight raw bytes, with 1.0
  // ending in F0 3F.
  struct {
    const wchar_t* name;
    TVariant value;
    DWORD type;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {L"AnInt", TVariant::Integer(0x2C0002), REG_DWORD, {0x02, 0x00, 0x2C, 0x00}},
      {L"AByte", TVariant::Integer(75, TVarType::varByte), REG_DWORD, {75, 0, 0, 0}},
      {L"ABool", TVariant::Boolean(true), REG_DWORD, {1, 0, 0, 0}},
      {L"AString", TVariant::String("EN"), REG_SZ, {'E', 0, 'N', 0, 0, 0}},
      {L"ADouble", TVariant::Floating(1.0), REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(
        WriteRegistryValue(AppRegistry, kSettingsKey, FromWide(c.name), c.value, true, false));
    DWORD type = 0;
    EXPECT_EQ(Raw(kKey, c.name, &type), c.bytes) << FromWide(c.name);
    EXPECT_EQ(type, c.type);
  }
  // An empty variant and a missing registry object are both reported as false, and neither may
  // leave a value behind.
  TVariant empty;
  EXPECT_FALSE(WriteRegistryValue(AppRegistry, kSettingsKey, "Nothing", empty, true, false));
  std::unique_ptr<TRegistry> none;
  EXPECT_FALSE(
      WriteRegistryValue(none, kSettingsKey, "Nothing", TVariant::Integer(1), true, false));
  DWORD type = 0;
  EXPECT_TRUE(Raw(kKey, L"Nothing", &type).empty());
}

TEST_F(RegistrySettings, ReadWithBlankNamesOrNoRegistryGivesTheDefault) {
  PutDword(L"JPEGQuality", 90);
  // The default of -1 cannot be confused with the stored 90, so the result shows which of the two
  // was returned.
  const TVariant def = TVariant::Integer(-1);
  EXPECT_EQ(
      ReadRegistryValue(AppRegistry, "  ", "JPEGQuality", TVarType::varInteger, def, true, false)
          .Int,
      -1);
  EXPECT_EQ(
      ReadRegistryValue(AppRegistry, kSettingsKey, " ", TVarType::varInteger, def, true, false).Int,
      -1);
  // The last argument asks for the registry object to be freed after the read. The value still
  // comes back, but AppRegistry is null afterwards and the same read then falls back to the
  // default.
  EXPECT_EQ(ReadRegistryValue(AppRegistry, kSettingsKey, "JPEGQuality", TVarType::varInteger, def,
                              true, true)
                .Int,
            90);
  EXPECT_EQ(AppRegistry, nullptr);  // FreeReg
  EXPECT_EQ(ReadRegistryValue(AppRegistry, kSettingsKey, "JPEGQuality", TVarType::varInteger, def,
                              true, false)
                .Int,
            -1);
}

TEST_F(RegistrySettings, StartWithWindowsWritesAQuotedPathAndDeletesIt) {
  // This key lies outside the program key that TearDown wipes, so the entry goes away through the
  // second SetStartWithWindows call.
  const wchar_t* run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  ASSERT_TRUE(SetStartWithWindows(true, "C:\\Program Files\\Quenvarlix\\Quenvarlix.exe"));
  DWORD type = 0;
  auto data = Raw(run, L"Qvarlix", &type);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Built with an explicit length, so the stored terminator stays in the string and the expected
  // text needs its own L'\0'. The quotes matter because the path contains spaces, at which an
  // unquoted command line may be split.
  std::wstring text(reinterpret_cast<const wchar_t*>(data.data()), data.size() / 2);
  EXPECT_EQ(text, std::wstring(L"\"C:\\Program Files\\Quenvarlix\\Quenvarlix.exe\"") + L'\0');
  ASSERT_TRUE(SetStartWithWindows(false, ""));
  EXPECT_TRUE(Raw(run, L"Qvarlix", &type).empty());
}

TEST(LanguageDefaults, DefaultCodeIsOneOfOurs) {
  EXPECT_TRUE(IsSupportedLangCode(GetDefaultLangCode()));
}

// Finds the log through the window's user data, which must therefore be set before the first
// WM_LANGUAGE_CHANGED. Messages sent during creation go to DefWindowProcW and do not touch it.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_LANGUAGE_CHANGED) {
    auto* log = reinterpret_cast<std::vector<HWND>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    log->push_back(hwnd);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(LanguageNotification, RegisteredWindowsAreToldInOrder) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvNotifyProbe";
  RegisterClassW(&wc);
  std::vector<HWND> log;
  HWND a = CreateWindowW(L"QvNotifyProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                         nullptr);
  HWND b = CreateWindowW(L"QvNotifyProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                         nullptr);
  ASSERT_TRUE(a && b);
  SetWindowLongPtrW(a, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));
  SetWindowLongPtrW(b, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));
  NotifyWindows.clear();
  // The window created second is registered first, so the expected log of b, a can come from the
  // registration order and not from the creation order. The log is compared without a message loop
  // in between, so the windows must have been told before NotifyRegisteredWindows returns.
  RegisterNotifyWindow(reinterpret_cast<intptr_t>(b));
  RegisterNotifyWindow(reinterpret_cast<intptr_t>(a));
  NotifyRegisteredWindows();
  EXPECT_EQ(log, (std::vector<HWND>{b, a}));
  // The list is global; clearing it before the windows are destroyed leaves no dead handles for
  // later notifications.
  NotifyWindows.clear();
  DestroyWindow(a);
  DestroyWindow(b);
}

}  // namespace
}  // namespace qv
