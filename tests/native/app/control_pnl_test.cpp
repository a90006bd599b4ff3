/*
 * Checks the settings panel's logic without a window: reading a typed output size, finding
 * monitors caught inside the selection, the whole-form check, the layout of the monitor tiles and
 * the installed browser list. Plain monitor records, a form input and an in-memory registry stand
 * in for the system. The form tests start from an input that passes, then break one thing at a
 * time, because the check reports a single fault. Sizes are compared in packed form, and messages
 * against the program's own text constants.
 */
#include "app/control_pnl.h"

#include <gtest/gtest.h>

#include <map>

#include "app/message_texts.h"

namespace qv {
namespace {

// The fifth field is derived: it is true just for a monitor whose corner is at 0,0, so callers
// pass only bounds and selection.
TMonitorGeometry Mon(int32_t left, int32_t top, int32_t right, int32_t bottom, bool selected) {
  return {left, top, right, bottom, left == 0 && top == 0, selected};
}

// An empty Expected means that the text must be refused.
struct SizeCase {
  const char* Text;
  std::optional<uint32_t> Expected;
};

class TypedOutputSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(TypedOutputSize, AcceptsOnlyACleanSizeWithinTheRecordersReach) {
  EXPECT_EQ(ParseTypedOutputSize(GetParam().Text), GetParam().Expected) << GetParam().Text;
}

// Width sits in the low 16 bits and height in the high 16, so 1280x720 is 0x02D00500. A width of
// 65536 or more would spill into the height.
constexpr uint32_t Packed(uint32_t w, uint32_t h) {
  return w | (h << 16);
}

// The cases pin two separate limits. One is the pixel count of 1920x1080, 2,073,600: 8192x253 has
// 2,072,576 and passes, 1080x1921 has 2,074,680 and fails. The other is a side of 8192, which
// refuses 8193x1 and 1x9999 although they have few pixels.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedOutputSize,
    ::testing::Values(
        SizeCase{"1280x0720", Packed(1280, 720)}, SizeCase{" 1920x1080 ", Packed(1920, 1080)},
        SizeCase{"8192x8192", std::nullopt},  // beyond the largest listed size
        SizeCase{"1921x1080", std::nullopt}, SizeCase{"1920x1081", std::nullopt},
        // Its pixels in another shape.
        SizeCase{"1080x1920", Packed(1080, 1920)}, SizeCase{"8192x0253", Packed(8192, 253)},
        SizeCase{"1080x1921", std::nullopt}, SizeCase{"8193x0001", std::nullopt},
        SizeCase{"0001x9999", std::nullopt}, SizeCase{"0100x0100", Packed(100, 100)},
        SizeCase{"1280x720", Packed(1280, 720)},  // as the list shows it
        SizeCase{"800x600", Packed(800, 600)}, SizeCase{"1x1", Packed(1, 1)},
        SizeCase{"1280 x 0720", Packed(1280, 720)},
        SizeCase{"1280X0720", std::nullopt},  // capital X
        SizeCase{"abcd1280x0720", std::nullopt}, SizeCase{"1280x0720abc", std::nullopt},
        SizeCase{"12800x7200", std::nullopt},   // 368 MB a frame
        SizeCase{"99999x99999", std::nullopt},  // was masked to 34463 x 34463
        SizeCase{"8193x0720", std::nullopt}, SizeCase{"0000x0720", std::nullopt},
        SizeCase{"1280x0", std::nullopt}, SizeCase{"x720", std::nullopt},
        SizeCase{"1280x720x5", std::nullopt}, SizeCase{"-1280x720", std::nullopt},
        SizeCase{"", std::nullopt}));

// Whatever the dialog stores for a size that is not in the list, it shows as
// width + "x" + height, and that must pass its own check when shown again.
TEST(TypedOutputSize, EveryStoredSizeIsAcceptedAsShown) {
  for (uint32_t w : {1u, 9u, 10u, 99u, 100u, 800u, 999u, 1000u, 1080u, 1920u})
    for (uint32_t h : {1u, 72u, 600u, 720u, 1080u}) {
      // std::to_string adds no leading zeros, so sides of one to four digits must pass unpadded.
      // The largest pair, 1920x1080, lies exactly on the pixel limit.
      const std::string shown = std::to_string(w) + "x" + std::to_string(h);
      EXPECT_EQ(ParseTypedOutputSize(shown), Packed(w, h)) << shown;
    }
}

TEST(IntersectingMonitors, TextJoinsNumbersAsTheMessageWants) {
  EXPECT_EQ(IntersectMonsToText(std::vector<int16_t>{2}), "2. ");
  EXPECT_EQ(IntersectMonsToText(std::vector<int16_t>{2, 3}), "2. ve 3. ");
  // Each number brings its own dot and space; a comma goes before the middle ones and "ve " before
  // the last.
  EXPECT_EQ(IntersectMonsToText(std::vector<int16_t>{2, 3, 4}), "2. ,3. ve 4. ");
  EXPECT_EQ(IntersectMonsToText(std::vector<int16_t>{}), "");
  // The list text ends in a space and the sentence adds its own, hence the two spaces after "2.".
  EXPECT_EQ(IntersectingMonitorsMessage(std::vector<int16_t>{2}),
            "2.  Monitör seçtiğiniz monitörler ile kesiştiğinden, bu monitörleri de seçmeniz "
            "gerekir.");
}

TEST(IntersectingMonitors, UnselectedMonitorInsideTheSelectedBoundsIsFound) {
  // Monitors 1 and 3 together span 0 to 5760, which covers the unselected one at 1920 to 3840. It
  // is reported as 2 because the numbers count from 1, not from the vector index.
  std::vector<TMonitorGeometry> three{Mon(0, 0, 1920, 1080, true), Mon(1920, 0, 3840, 1080, false),
                                      Mon(3840, 0, 5760, 1080, true)};
  EXPECT_EQ(FindIntersectingMonitors(three), std::vector<int16_t>{2});
  three[2].Selected = false;
  EXPECT_TRUE(FindIntersectingMonitors(three).empty());  // touching edges do not count
  three[0].Selected = false;
  EXPECT_TRUE(FindIntersectingMonitors(three).empty());  // nothing selected
}

class SettingsChecks : public ::testing::Test {
 protected:
  SettingsChecks() {
    // The key is in the high half and its modifiers in the low half, as in 0x410002 for Ctrl + A.
    // The six values must differ, or the duplicate check would fail every test. Some have no
    // modifier and still pass, so only certain keys need one.
    input.Hotkeys = {0x2C0000, 0x2C0002, 0x2C0004, 0x2C0003, 0x780000, 0x790000};
    input.HotkeyEnabled.fill(true);
    input.Monitors = {Mon(0, 0, 1920, 1080, true)};
    // With a listed size chosen, the typed text is not judged; an index of -1 brings it into play.
    input.OutputSizeItemIndex = 0;
  }
  TSettingsFormInput input;
};

TEST_F(SettingsChecks, DefaultsPass) {
  EXPECT_EQ(CheckSettingsForm(input).Fault, TSettingsFault::sfNone);
}

TEST_F(SettingsChecks, EachFaultGivesItsMessageAndStopsTheLaterChecks) {
  input.Hotkeys[hkGIFCapture] = 0;
  // Both faults are present at once, so getting the hotkey fault proves that hotkeys are checked
  // before monitors.
  input.Monitors[0].Selected = false;  // a later check that must not be reached
  TSettingsCheck check = CheckSettingsForm(input);
  EXPECT_EQ(check.Fault, TSettingsFault::sfEmptyHotkey);
  EXPECT_EQ(check.Message, HotkeyInvalidStr);

  input.HotkeyEnabled[hkGIFCapture] = false;  // an unchecked empty hotkey is fine
  check = CheckSettingsForm(input);
  EXPECT_EQ(check.Fault, TSettingsFault::sfNoMonitor);
  EXPECT_EQ(check.Message, MonitorAnyNoSelectedWarning);
}

TEST_F(SettingsChecks, APlainTypingKeyIsRefusedCheckedOrNot) {
  for (const bool enabled : {true, false}) {
    // 0x410004 shows that not every modifier is enough: the same key passes with 2 in its low
    // half.
    for (const uint32_t plain : {0x410000u, 0x410004u, 0x1B0000u, 0x080000u, 0x2E0000u}) {
      input.Hotkeys[hkNowGetScrLink] = plain;
      input.HotkeyEnabled[hkNowGetScrLink] = enabled;
      const TSettingsCheck check = CheckSettingsForm(input);
      EXPECT_EQ(check.Fault, TSettingsFault::sfPlainKeyHotkey) << std::hex << plain;
      EXPECT_EQ(check.Message, HotkeyNeedsModifier);
    }
  }
  input.Hotkeys[hkNowGetScrLink] = 0x410002;  // Ctrl + A
  EXPECT_EQ(CheckSettingsForm(input).Fault, TSettingsFault::sfNone);
}

// Unchecking a hotkey excuses it from being empty, but not from being equal to another one.
TEST_F(SettingsChecks, TwoUncheckedEqualHotkeysStillClash) {
  input.HotkeyEnabled[hkGIFStopAndSave] = input.HotkeyEnabled[hkGIFPauseAndResume] = false;
  input.Hotkeys[hkGIFPauseAndResume] = input.Hotkeys[hkGIFStopAndSave];
  const TSettingsCheck check = CheckSettingsForm(input);
  EXPECT_EQ(check.Fault, TSettingsFault::sfDuplicateHotkey);
  EXPECT_EQ(check.Message, HotkeyAlreadyUsed);
}

TEST_F(SettingsChecks, MonitorsAndTypedSize) {
  input.Monitors = {Mon(0, 0, 1920, 1080, true), Mon(1920, 0, 3840, 1080, false),
                    Mon(3840, 0, 5760, 1080, true)};
  TSettingsCheck check = CheckSettingsForm(input);
  EXPECT_EQ(check.Fault, TSettingsFault::sfIntersectingMonitors);
  EXPECT_EQ(check.Message, IntersectingMonitorsMessage(std::vector<int16_t>{2}));

  // Selecting the middle monitor clears the earlier fault, so the check can reach the typed size.
  input.Monitors[1].Selected = true;
  input.OutputSizeItemIndex = -1;
  // Although far too large, this gets the wrong-format message: a side of five digits does not
  // count as written like a size, while 4000 x 3000 does.
  input.OutputSizeText = "12800x7200";
  check = CheckSettingsForm(input);
  EXPECT_EQ(check.Fault, TSettingsFault::sfInvalidOutputSize);
  EXPECT_EQ(check.Message, InvalidOutputSize);

  // Written as a size, but larger than a frame may be: said so, not called a wrong format.
  for (const char* large : {"1921x1080", "1080x1921", "8193x0001", " 4000 x 3000 "}) {
    input.OutputSizeText = large;
    check = CheckSettingsForm(input);
    EXPECT_EQ(check.Fault, TSettingsFault::sfInvalidOutputSize) << large;
    EXPECT_EQ(check.Message, OutputSizeTooLarge) << large;
  }
  for (const char* wrong : {"0000x0720", "1280x0", "1280X0720", "1920x", "1920*1080"}) {
    input.OutputSizeText = wrong;
    EXPECT_EQ(CheckSettingsForm(input).Message, InvalidOutputSize) << wrong;
  }

  input.OutputSizeText = "1280x0720";
  check = CheckSettingsForm(input);
  EXPECT_EQ(check.Fault, TSettingsFault::sfNone);
  EXPECT_EQ(check.TypedOutputSize, Packed(1280, 720));
}

TEST(MonitorMap, PlacesTilesAsInThePanel) {
  const std::vector<TMonitorGeometry> one{Mon(0, 0, 1920, 1080, true)};
  TMonitorMap map = ComputeMonitorMap(one, 550, 150);
  EXPECT_DOUBLE_EQ(map.ScaleFactor, 0.1);
  // The tile is 192 by 108 at scale 0.1 and centred: (550 - 192) / 2 = 179 and (150 - 108) / 2 =
  // 21.
  EXPECT_EQ(map.Tiles[0].Bounds, TRect::Bounds(179, 21, 192, 108));

  const std::vector<TMonitorGeometry> two{Mon(0, 0, 1920, 1080, true),
                                          Mon(1920, 0, 3840, 1080, false)};
  map = ComputeMonitorMap(two, 550, 150);
  // Two tiles and the 8-pixel gap take 392, so the row starts at (550 - 392) / 2 = 79 and the
  // second tile at 79 + 192 + 8 = 279.
  EXPECT_EQ(map.Tiles[0].Bounds, TRect::Bounds(79, 21, 192, 108));
  EXPECT_EQ(map.Tiles[1].Bounds, TRect::Bounds(279, 21, 192, 108));

  const std::vector<TMonitorGeometry> three{Mon(0, 0, 1920, 1080, true),
                                            Mon(1920, 0, 3840, 1080, false),
                                            Mon(3840, 0, 5760, 1080, false)};
  map = ComputeMonitorMap(three, 550, 150);
  // At 0.1 the three would need 576 pixels, more than the panel's 550; at 0.09 they take about 518
  // plus two gaps of 8.
  EXPECT_DOUBLE_EQ(map.ScaleFactor, 0.09);
  EXPECT_EQ(map.Tiles[1].Bounds.Left - map.Tiles[0].Bounds.Right, 8);  // the gap
  for (const TMonitorTile& t : map.Tiles) {
    EXPECT_GE(t.Bounds.Left, 0);
    EXPECT_LE(t.Bounds.Right, 550);
  }
}

// The registry of a prefix: keys with default values and sub-keys.
class FakeBrowserRegistry : public IBrowserRegistry {
 public:
  std::map<std::string, std::string> Hklm, Hkcu;
  // False makes the sub-key query return nullopt, which is a missing list rather than an empty
  // one.
  bool HasList = true;
  std::vector<std::string> Names;

  // A missing key gives nullopt, not an empty string. Lookups here are case-sensitive, unlike the
  // Windows registry, so tests must store each spelling that will be asked for.
  std::optional<std::string> DefaultValue(bool localMachine, std::string_view key) override {
    auto& keys = localMachine ? Hklm : Hkcu;
    auto it = keys.find(std::string(key));
    if (it == keys.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::vector<std::string>> SubKeyNames(std::string_view) override {
    if (!HasList) return std::nullopt;
    return Names;
  }
};

TEST(BrowserList, MissingListGivesNoBrowsers) {
  FakeBrowserRegistry reg;
  reg.HasList = false;
  EXPECT_TRUE(ReadInstalledBrowsers(reg).empty());
  EXPECT_EQ(GetDefaultBrowserName(reg), "");
}

TEST(BrowserList, ReadsNamedBrowsersWithCommandsAndMarksTheDefault) {
  FakeBrowserRegistry reg;
  const std::string base(kStartMenuInternetKey);
  // "broken" has a name but no command and must be left out. "opera " ends in a space while its
  // keys below do not, so it is found only if the name is trimmed first.
  reg.Names = {"FIREFOX.EXE", "broken", "opera "};
  reg.Hkcu[base] = "OPERA";
  reg.Hklm[base + "\\FIREFOX.EXE"] = "Mozilla Firefox";
  reg.Hklm[base + "\\FIREFOX.EXE\\shell\\open\\command"] = "\"C:\\Firefox\\firefox.exe\"";
  reg.Hklm[base + "\\broken"] = "No Command";
  reg.Hklm[base + "\\opera"] = "OPERA stable";
  reg.Hklm[base + "\\opera\\shell\\open\\command"] = "C:\\Opera\\launcher.exe";
  // The default browser is stored as "OPERA", so its display name needs a key in that spelling
  // too.
  reg.Hklm[base + "\\OPERA"] = "OPERA stable";

  TInstalledBrowserList list = ReadInstalledBrowsers(reg);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].BrowserName, "Mozilla Firefox");
  EXPECT_EQ(list[0].ImgIndex, 0);
  EXPECT_EQ(list[1].ImgIndex, 3);  // Opera Stable in any case
  EXPECT_EQ(GetBrowserImageIndex("Lynx"), -1);

  const TBrowserComboItems items =
      BrowserComboItems(list, GetDefaultBrowserName(reg), "MOZILLA firefox");
  EXPECT_EQ(items.Captions,
            (std::vector<std::string>{"Mozilla Firefox", "OPERA stable (Default)"}));
  EXPECT_EQ(items.ItemIndex, 0);
  EXPECT_TRUE(list[1].Default);
  EXPECT_EQ(BrowserComboItems(list, "", "Safari").ItemIndex, 0);  // not installed: the first
  // BrowserPath keeps the command as registered, with its quotes; the path is taken out of it only
  // here.
  EXPECT_EQ(BrowserPathFromCommand(list[0].BrowserPath), "C:\\Firefox\\firefox.exe");
}

}  // namespace
}  // namespace qv
