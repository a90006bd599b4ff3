/*
 * Checks how a hotkey is packed into one number, named for display and recorded from key presses.
 * The recorder tracks the held modifiers and one key part: its text follows each press and
 * release, while the recorded values wait until the keys are up again and a key part exists. A
 * fake layout stands in for the keyboard, so the names do not depend on the machine.
 */
#include "app/hotkeys.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Letters and digits produce characters; the layout names them by their letter.
class FakeLayout : public IKeyboardLayout {
 public:
  bool ProducesChar(uint32_t vk) const override {
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || IsNamedCharKey(vk);
  }
  std::string KeyNameText(int32_t lParam) const override {
    // Windows keeps the scan code in bits 16 to 23 of a key message's lParam. For 'A', 0x410000
    // gives 0x41, which is the letter itself.
    const uint32_t scan = (static_cast<uint32_t>(lParam) >> 16) & 0xFF;
    return scan ? std::string(1, static_cast<char>(scan)) : "?";
  }
  uint32_t ScanCode(uint32_t vk) const override { return vk; }  // scan code = letter here
};

// The reverse of KeyNameText: puts the key code where the scan code is looked for.
int32_t LParamFor(uint32_t vk) {
  return static_cast<int32_t>(vk << 16);
}

class HotkeyRecorder : public ::testing::Test {
 protected:
  FakeLayout layout;
  THotkeyRecorder rec{layout};
  void Down(uint32_t vk) { rec.KeyDown(vk, LParamFor(vk)); }
};

TEST(Hotkeys, ValueEncodingAndDuplicates) {
  // The key goes in the upper 16 bits and the modifiers in the lower: 0x2C << 16 | 2 = 0x2C0002.
  EXPECT_EQ(HotkeyValue(0x2C, MOD_CTRL_BIT), 0x2C0002u);
  EXPECT_EQ(HotkeyVKey(0x780000), 0x78u);
  EXPECT_EQ(HotkeyModifiers(0x2C0003), 3u);
  // Zero means no hotkey, so two unset entries do not clash.
  const uint32_t none[] = {0, 0, 0x2C0000};
  const uint32_t dup[] = {0x2C0002, 0x780000, 0x2C0002};
  const uint32_t distinct[] = {0x2C0000, 0x2C0002, 0x2C0004, 0x2C0003, 0x780000, 0x790000};
  EXPECT_FALSE(HasDuplicateValues(none));
  EXPECT_TRUE(HasDuplicateValues(dup));
  EXPECT_FALSE(HasDuplicateValues(distinct));
}

TEST(Hotkeys, KeyNameTableNamesEveryRow) {
  EXPECT_EQ(KeyNameTable().size(), 77u);
  EXPECT_EQ(FindKeyRow(0x2C).Equal, "Print Screen");
  EXPECT_EQ(FindKeyRow(0x5C).Equal, "Win");
  EXPECT_EQ(FindKeyRow(0x87).Equal, "F24");
  EXPECT_EQ(FindKeyRow(0x65).Equal, "Num 5");
  EXPECT_EQ(FindKeyRow(0x6E).Equal, "Num Del");
  EXPECT_EQ(FindKeyRow(0x41).Equal, "");  // letters are named by the layout
}

TEST_F(HotkeyRecorder, ReleasedModifierWithoutKeyLeavesThePrefix) {
  // 0x11 is Ctrl, 0x10 Shift and 0x74 F5. Without a key part the text ends in " + ".
  Down(0x11);
  Down(0x10);
  EXPECT_EQ(rec.Text(), "Ctrl + Shift + ");
  rec.KeyUp(0x10);
  EXPECT_EQ(rec.Text(), "Ctrl + ");
  Down(0x74);
  EXPECT_EQ(rec.Text(), "Ctrl + F5");
  rec.KeyUp(0x74);
  EXPECT_EQ(rec.VKey(), 0u);  // Ctrl still down: nothing committed yet
  rec.KeyUp(0x11);
  EXPECT_EQ(rec.Modifiers(), MOD_CTRL_BIT);
  EXPECT_EQ(rec.VKey(), 0x74u);
  EXPECT_EQ(rec.Text(), "Ctrl + F5");  // the text stays after the commit
}

TEST_F(HotkeyRecorder, OnlyModifiersCommitNothing) {
  Down(0x12);
  Down(0x11);
  rec.KeyUp(0x11);
  rec.KeyUp(0x12);
  EXPECT_EQ(rec.Modifiers(), 0u);
  EXPECT_EQ(rec.VKey(), 0u);
  EXPECT_EQ(rec.Text(), "");
}

TEST_F(HotkeyRecorder, DisplayOrderIsCtrlShiftAltWinWhateverThePressOrder) {
  Down(0x5B);
  Down(0x12);
  Down(0x10);
  Down(0x11);
  Down('A');
  EXPECT_EQ(rec.Text(), "Ctrl + Shift + Alt + Win + A");
  for (uint32_t vk : {0x41u, 0x5Bu, 0x12u, 0x10u, 0x11u}) rec.KeyUp(vk);
  // All four modifier bits are set, although the key itself was released first.
  EXPECT_EQ(rec.Modifiers(), 15u);
  EXPECT_EQ(rec.VKey(), 0x41u);
}

TEST_F(HotkeyRecorder, AutoRepeatAndBothWinKeysCountOnce) {
  Down(0x5B);
  Down(0x5B);
  Down(0x5C);  // the right Win key shares the left one's row
  Down(0x78);
  Down(0x78);
  EXPECT_EQ(rec.Text(), "Win + F9");
  rec.KeyUp(0x78);
  rec.KeyUp(0x5B);
  // Two releases belong to one shared row; the committed values must outlast the second.
  rec.KeyUp(0x5C);
  EXPECT_EQ(rec.Modifiers(), MOD_WIN_BIT);
  EXPECT_EQ(rec.VKey(), 0x78u);
}

TEST_F(HotkeyRecorder, ANewKeyReplacesTheKeyPartAndAnUnknownKeyEmptiesIt) {
  Down(0x11);
  Down(0x74);
  Down(0x75);
  EXPECT_EQ(rec.Text(), "Ctrl + F6");
  Down(0xE5);  // not in the table, produces no character
  EXPECT_EQ(rec.Text(), "Ctrl + ");
  rec.KeyUp(0xE5);
  // F5 and F6 are still held here, but their releases must not bring back the emptied key part.
  rec.KeyUp(0x75);
  rec.KeyUp(0x74);
  rec.KeyUp(0x11);
  EXPECT_EQ(rec.VKey(), 0u);  // no key part, nothing committed
}

TEST_F(HotkeyRecorder, KeyUpOfAnUnseenKeyChangesNothing) {
  Down(0x11);
  rec.KeyUp(0x10);
  EXPECT_EQ(rec.Text(), "Ctrl + ");
}

TEST_F(HotkeyRecorder, SetHotkeyTextShowsStoredValues) {
  EXPECT_TRUE(rec.SetHotkeyText(MOD_CTRL_BIT, 0x2C));
  EXPECT_EQ(rec.Text(), "Ctrl + Print Screen");
  EXPECT_EQ(rec.Modifiers(), MOD_CTRL_BIT);
  EXPECT_EQ(rec.VKey(), 0x2Cu);
  EXPECT_TRUE(rec.SetHotkeyText(MOD_CTRL_BIT | MOD_ALT_BIT, 0x2C));
  EXPECT_EQ(rec.Text(), "Ctrl + Alt + Print Screen");
  EXPECT_TRUE(rec.SetHotkeyText(MOD_SHIFT_BIT | MOD_WIN_BIT, 'Q'));
  EXPECT_EQ(rec.Text(), "Shift + Win + Q");
  EXPECT_TRUE(rec.SetHotkeyText(0, 0x20));  // a character key named by the table
  EXPECT_EQ(rec.Text(), "Space");
  // 16 lies outside the four modifier bits, whose sum is 15; the next call fails because its key
  // has no name.
  EXPECT_FALSE(rec.SetHotkeyText(16, 0x2C));
  EXPECT_FALSE(rec.SetHotkeyText(0, 0xE5));
  EXPECT_EQ(rec.Text(), "Space");  // a refused value changes nothing
}

TEST_F(HotkeyRecorder, FocusLossForgetsOnlyAnIncompleteCombination) {
  Down(0x11);
  rec.FocusLost();
  rec.KeyUp(0x11);  // forgotten: the release is of an unseen key
  EXPECT_EQ(rec.Text(), "Ctrl + ");
  Down(0x12);
  Down(0x70);
  // With a key part present the combination survives the loss of focus, and Alt + F1 ends up
  // recorded.
  rec.FocusLost();
  rec.KeyUp(0x70);
  rec.KeyUp(0x12);
  EXPECT_EQ(rec.Modifiers(), MOD_ALT_BIT);
  EXPECT_EQ(rec.VKey(), 0x70u);
}

}  // namespace
}  // namespace qv
