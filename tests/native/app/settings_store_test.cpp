#include "app/settings_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Dword(uint32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

Bytes Utf16(std::u16string_view s, bool terminated = true) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  if (terminated) b.insert(b.end(), {0, 0});
  return b;
}

// Raw values by name, read with the same conversion as the registry backend.
class FakeRegistry : public ISettingsSource {
 public:
  std::map<std::string, Bytes, std::less<>> values;
  TVariant Read(std::string_view name, TVarType type, const TVariant& def) override {
    auto it = values.find(name);
    if (it == values.end()) return def;
    return ConvertRegistryData(it->second.data(), it->second.size(), type, def);
  }
};

void LoadAll(FakeRegistry& reg) {
  ReadHotkeySettings(reg);
  ReadLangCodeSetting(reg, "EN");
  ReadGeneralSettings(reg, "C:\\Apps\\Quenvarlix\\");
  ReadGIFSettings(reg);
  ValidateGIFSettings();
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults("X:\\");
    // Scribble over everything so that a missed read shows.
    HKeyTakeScrShot = 1;
    CheckPlaySound = false;
    GIFFrameColor = 0;
    SavePath = "junk";
    LangCode = "junk";
  }
  FakeRegistry reg;
};

TEST_F(SettingsStore, EmptyRegistryGivesEveryDefault) {
  LoadAll(reg);
  EXPECT_EQ(HKeyTakeScrShot, 0x2C0000u);
  EXPECT_EQ(HKeyNowScrSave, 0x2C0002u);
  EXPECT_EQ(HKeyNowGetScrLink, 0x2C0004u);
  EXPECT_EQ(HKeyGIFCapture, 0x2C0003u);
  EXPECT_EQ(HKeyGIFStopAndSave, 0x780000u);
  EXPECT_EQ(HKeyGIFPauseAndResume, 0x790000u);
  EXPECT_TRUE(CheckTakeScrShot && CheckNowScrSave && CheckNowGetScrLink && CheckHKeyGIFCapture &&
              CheckHKeyGIFStopAndSave && CheckHKeyGIFPauseAndResume);
  EXPECT_EQ(LangCode, "EN");
  EXPECT_TRUE(CheckStartupWin);
  EXPECT_FALSE(SilentMode);
  EXPECT_FALSE(CheckSaveGIF);  // the settings dialog shows its own default
  EXPECT_TRUE(CheckUploadGIF);
  EXPECT_FALSE(CheckUseColorQuantizationAndDithering);
  EXPECT_TRUE(CheckPlaySound);
  EXPECT_FALSE(CheckAddDateInf || CheckAddTimeInf || CheckCopyLink || CheckNotLinkSave);
  EXPECT_EQ(BrowserName, "");
  EXPECT_EQ(FilterIndex, 2);
  EXPECT_EQ(FileType, 0);
  EXPECT_EQ(JPEGQuality, 75);
  EXPECT_EQ(SavePath, "C:\\Apps\\Quenvarlix\\Screen Images");
  EXPECT_EQ(GIFDither, 0);
  EXPECT_EQ(GIFColorReduction, 6);
  EXPECT_EQ(GIFRecordTime, 12);
  EXPECT_EQ(GIFFrameColor, 0x00987551u);
  EXPECT_EQ(GIFLoopCount, 1);
  EXPECT_EQ(GIFFPSValue, 20);
  EXPECT_EQ(GIFOutputSize, 0u);
  EXPECT_EQ(GIFFilterType, 0);
  EXPECT_EQ(ImageHostClientID, "");
  EXPECT_EQ(UploadServerHost, "");
  EXPECT_EQ(ServiceSiteHost, "");
  EXPECT_EQ(ImageHostAPIHost, "api.imgur.com");
  EXPECT_EQ(UpdatePublisher, "");
}

struct RangeCase {
  const char* name;
  uint32_t stored;
  int expected;
};

class SettingsRange : public SettingsStore, public ::testing::WithParamInterface<RangeCase> {};

int Current(const std::string& name) {
  if (name == "FilterIndex") return FilterIndex;
  if (name == "FileType") return FileType;
  if (name == "JPEGQuality") return JPEGQuality;
  if (name == "GIFDither") return GIFDither;
  if (name == "GIFColorReduction") return GIFColorReduction;
  if (name == "GIFRecordTime") return GIFRecordTime;
  if (name == "GIFLoopCount") return GIFLoopCount;
  if (name == "GIFFPSValue") return GIFFPSValue;
  if (name == "GIFFilterType") return GIFFilterType;
  if (name == "GIFOutputSize") return static_cast<int>(GIFOutputSize);
  ADD_FAILURE() << name;
  return -999;
}

TEST_P(SettingsRange, FixOnLoad) {
  const auto& c = GetParam();
  reg.values[c.name] = Dword(c.stored);
  LoadAll(reg);
  EXPECT_EQ(Current(c.name), c.expected) << c.name << " stored as " << c.stored;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRange,
    ::testing::Values(
        RangeCase{"FilterIndex", 0, 2}, RangeCase{"FilterIndex", 6, 2},
        RangeCase{"FilterIndex", 1, 1}, RangeCase{"FilterIndex", 5, 5},
        RangeCase{"FilterIndex", 258, 2},  // low byte 2 before the range rule
        RangeCase{"FilterIndex", 259, 3}, RangeCase{"FileType", 2, 0}, RangeCase{"FileType", 1, 1},
        RangeCase{"JPEGQuality", 39, 75}, RangeCase{"JPEGQuality", 101, 75},
        RangeCase{"JPEGQuality", 40, 40}, RangeCase{"JPEGQuality", 100, 100},
        RangeCase{"GIFRecordTime", 1, 12}, RangeCase{"GIFRecordTime", 13, 12},
        RangeCase{"GIFRecordTime", 2, 2}, RangeCase{"GIFLoopCount", 0, 0},
        RangeCase{"GIFLoopCount", 100, 100}, RangeCase{"GIFLoopCount", 101, 1},
        RangeCase{"GIFLoopCount", 0x10005, 5}, RangeCase{"GIFFPSValue", 30, 20},
        RangeCase{"GIFFPSValue", 24, 24}, RangeCase{"GIFFPSValue", 7, 7},
        RangeCase{"GIFDither", 255, 0},  // reads as -1
        RangeCase{"GIFDither", 6, 6}, RangeCase{"GIFDither", 7, 0},
        RangeCase{"GIFColorReduction", 9, 6}, RangeCase{"GIFColorReduction", 200, 6},
        RangeCase{"GIFColorReduction", 0, 0}, RangeCase{"GIFFilterType", 1, 1},
        RangeCase{"GIFFilterType", 2, 0}, RangeCase{"GIFOutputSize", 1280, 0},  // height 0
        RangeCase{"GIFOutputSize", 720u << 16, 0},                              // width 0
        RangeCase{"GIFOutputSize", 1281u | (7u << 16), static_cast<int>(1281u | (7u << 16))},
        RangeCase{"GIFOutputSize", 1920u | (1080u << 16), static_cast<int>(1920u | (1080u << 16))},
        // Portrait, and any shape with the pixels of the largest listed size.
        RangeCase{"GIFOutputSize", 1080u | (1920u << 16), static_cast<int>(1080u | (1920u << 16))},
        RangeCase{"GIFOutputSize", 8192u | (253u << 16), static_cast<int>(8192u | (253u << 16))},
        RangeCase{"GIFOutputSize", 1u | (8192u << 16), static_cast<int>(1u | (8192u << 16))},
        // More pixels than that: gigabytes of frames a second.
        RangeCase{"GIFOutputSize", 8192u | (8192u << 16), 0},
        RangeCase{"GIFOutputSize", 1921u | (1080u << 16), 0},
        RangeCase{"GIFOutputSize", 1080u | (1921u << 16), 0},
        RangeCase{"GIFOutputSize", 8192u | (254u << 16), 0},
        // A side longer than 8192, however thin.
        RangeCase{"GIFOutputSize", 8193u | (1u << 16), 0},
        RangeCase{"GIFOutputSize", 1u | (65535u << 16), 0},
        RangeCase{"GIFOutputSize", 1280u | (12800u << 16), 0}));

// A stored hotkey that cannot be registered, or that would take a typing key from
// every program, loads as its default (so that one is registered at start-up); an
// empty one stays empty only while it is off.
TEST_F(SettingsStore, UnusableHotkeysLoadAsTheirDefaults) {
  const struct {
    uint32_t Stored;
    bool Enabled;
    uint32_t Loaded;
  } cases[] = {
      {0x410000, true, 0x2C0000},                    // A alone
      {0x410004, true, 0x2C0000},                    // Shift + A
      {0x1B0000, true, 0x2C0000},                    // Esc
      {0x080000, true, 0x2C0000},                    // Backspace
      {0x2E0000, true, 0x2C0000},                    // Delete
      {0x2C0010, true, 0x2C0000},                    // a modifier bit beyond Win
      {0x070002, true, 0x2C0000},                    // no such key
      {0x110002, true, 0x2C0000},                    // Ctrl + Ctrl
      {0, true, 0x2C0000},                           // empty but on
      {0xDEADBEEF, false, 0x2C0000}, {0, false, 0},  // empty and off
      {0x410002, true, 0x410002},                    // Ctrl + A
      {0x410001, true, 0x410001},                    // Alt + A
      {0x2E0008, true, 0x2E0008},                    // Win + Delete
      {0x780000, true, 0x780000},                    // F9
      {0x870004, true, 0x870004},                    // Shift + F24
      {0x130000, true, 0x130000},                    // Pause
      {0xB30000, false, 0xB30000},                   // Play Pause
  };
  for (const auto& c : cases) {
    reg.values["HKeyTakeScrShot"] = Dword(c.Stored);
    reg.values["CheckTakeScrShot"] = Dword(c.Enabled);
    LoadAll(reg);
    EXPECT_EQ(HKeyTakeScrShot, c.Loaded) << std::hex << c.Stored;
    EXPECT_EQ(CheckTakeScrShot, c.Enabled);
  }
}

TEST_F(SettingsStore, FileTypeFixLeavesFilterIndexAlone) {
  reg.values["FileType"] = Dword(2);
  reg.values["FilterIndex"] = Dword(4);
  LoadAll(reg);
  EXPECT_EQ(FileType, 0);
  EXPECT_EQ(FilterIndex, 4);
}

TEST_F(SettingsStore, LanguageCodeRules) {
  struct {
    Bytes stored;
    const char* expected;
  } cases[] = {
      {Utf16(u"tr"), "tr"},  // any case is accepted and kept as stored
      {Utf16(u"TR"), "TR"}, {Utf16(u"EN"), "EN"},  {Utf16(u"DE"), "EN"},
      {Utf16(u""), "EN"},   {Utf16(u"TR "), "EN"}, {Bytes{}, "EN"},
  };
  for (const auto& c : cases) {
    reg.values["LangCode"] = c.stored;
    ReadLangCodeSetting(reg, "EN");
    EXPECT_EQ(LangCode, c.expected);
  }
}

TEST_F(SettingsStore, BooleanTakesTheFirstByteOnly) {
  reg.values["CheckPlaySound"] = Dword(0);
  reg.values["CheckStartupWin"] = Dword(256);  // first byte zero
  reg.values["CheckAddDateInf"] = Dword(2);
  reg.values["CheckAddTimeInf"] = Bytes{};  // empty data reads as zero
  LoadAll(reg);
  EXPECT_FALSE(CheckPlaySound);
  EXPECT_FALSE(CheckStartupWin);
  EXPECT_TRUE(CheckAddDateInf);
  EXPECT_FALSE(CheckAddTimeInf);
}

TEST(RegistryData, ShortAndMistypedDataNeverReadsPastTheValue) {
  const TVariant def = TVariant::Integer(-7);
  struct {
    Bytes data;
    TVarType type;
    int64_t expected;
  } ints[] = {
      {{}, TVarType::varInteger, 0},
      {{0x05}, TVarType::varInteger, 5},
      {{0x34, 0x12}, TVarType::varWord, 0x1234},
      {{0xFF, 0xFF, 0xFF, 0xFF}, TVarType::varInteger, -1},
      {{0xFF, 0xFF, 0xFF, 0xFF}, TVarType::varLongWord, 0xFFFFFFFF},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, TVarType::varInt64, -1},  // only four bytes count
      {Utf16(u"12"), TVarType::varInteger, 0x00320031},          // a string read as a number
      {{1, 0, 0, 0, 0, 0, 0, 0}, TVarType::varCurrency, 1},
      {{9}, TVarType::varCurrency, 9},
  };
  for (const auto& c : ints) {
    auto v = ConvertRegistryData(c.data.data(), c.data.size(), c.type, def);
    EXPECT_EQ(v.Type, c.type);
    EXPECT_EQ(v.Int, c.expected) << "size " << c.data.size();
  }
  const Bytes oneFloat = {0x00, 0x00, 0xC0, 0x3F};  // 1.5f
  EXPECT_FLOAT_EQ(ConvertRegistryData(oneFloat.data(), 4, TVarType::varSingle, def).Float, 1.5f);
  EXPECT_DOUBLE_EQ(ConvertRegistryData(oneFloat.data(), 1, TVarType::varDouble, def).Float, 0.0);
  auto other = ConvertRegistryData(oneFloat.data(), 4, TVarType::varError, def);
  EXPECT_EQ(other.Type, TVarType::varInteger);
  EXPECT_EQ(other.Int, -7);
}

// A save folder whose name holds control characters (a number stored in its place
// reads as one) names no folder: the default is taken, and the caller is told.
TEST_F(SettingsStore, ASavePathWithControlCharactersGivesTheDefault) {
  const std::string fallback = "C:\\Apps\\Quenvarlix\\Screen Images";
  const struct {
    Bytes stored;
    std::string expected;
    bool usable;
  } cases[] = {
      {Dword(7), fallback, false},
      {Utf16(u"D:\\Shots\tNew"), fallback, false},
      {Utf16(u"D:\\Shots\r\n"), fallback, false},
      {Utf16(u"D:\\Ekran G\u00f6r\u00fcnt\u00fcleri"), "D:\\Ekran Görüntüleri", true},
      {Utf16(u"\\\\server\\share ~!"), "\\\\server\\share ~!", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    reg.values["SavePath"] = c.stored;
    EXPECT_EQ(ReadGeneralSettings(reg, "C:\\Apps\\Quenvarlix\\"), c.usable);
    EXPECT_EQ(SavePath, c.expected);
  }
}

TEST(RegistryData, StringsStopAtTheDataEndOrTheFirstNul) {
  const TVariant def = TVariant::String("default");
  struct {
    Bytes data;
    const char* expected;
  } cases[] = {
      {Utf16(u"Screen Images"), "Screen Images"},
      {Utf16(u"abc", false), "abc"},    // stored without a terminator
      {{'a', 0, 'b', 0, 'c'}, "ab"},    // odd length: the half character is dropped
      {Utf16(u"ab\0cd", false), "ab"},  // embedded NUL ends it
      {{0x2C, 0x00, 0x00, 0x00}, ","},  // a DWORD read as a string
      {{0x31}, ""},                     // a single byte holds no character
      {{}, ""},
      {Utf16(u"G\u00f6r\u00fcnt\u00fc"), "Görüntü"},
      {{0x00, 0xD8}, "\xEF\xBF\xBD"},  // a lone surrogate is replaced, not trusted
  };
  for (const auto& c : cases) {
    auto v = ConvertRegistryData(c.data.data(), c.data.size(), TVarType::varUString, def);
    EXPECT_EQ(v.Str, c.expected);
  }
}

TEST(SettingsTables, AllowedValues) {
  EXPECT_EQ(GIFOutputSizes[1].Packed(), 1920u | (1080u << 16));
  EXPECT_EQ(GIFOutputSizes[0].Packed(), 0u);
  EXPECT_TRUE(IsSupportedLangCode("tr"));
  EXPECT_TRUE(IsSupportedLangCode("En"));
  EXPECT_FALSE(IsSupportedLangCode(""));
  EXPECT_FALSE(IsSupportedLangCode("TR;"));
  EXPECT_EQ(LangCodeForPrimaryLanguage(0x1F), "TR");
  EXPECT_EQ(LangCodeForPrimaryLanguage(0x09), "EN");
  EXPECT_EQ(LangCodeForPrimaryLanguage(0x07), "EN");  // German
}

}  // namespace
}  // namespace qv
