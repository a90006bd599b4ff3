/*
 * Checks hotkey values, names keys and records a combination as it is typed. The recorder gathers
 * held modifiers in prefix_ and the one main key in suffix_, rebuilds the text from both after
 * each change, and commits modifiers_ and vkey_ only when the last pressed key is released. Names
 * come from the fixed table, or from the keyboard layout for keys that type a character. Each new
 * key down withdraws the committed result, so callers should read it after the key up.
 */
#include "app/hotkeys.h"

#include <algorithm>

namespace qv {

bool HasDuplicateValues(std::span<const uint32_t> values) {
  for (size_t i = 0; i < values.size(); ++i) {
    // Zero means no hotkey, so several empty entries are no duplicates.
    if (values[i] == 0) continue;
    for (size_t j = i + 1; j < values.size(); ++j)
      if (values[j] == values[i]) return true;
  }
  return false;
}

// Flags missing because `enabled` is the shorter span count as off, and the flag of `index` itself
// is not consulted.
bool IsEarlierEnabledValue(std::span<const uint32_t> values, std::span<const bool> enabled,
                           size_t index) {
  if (index >= values.size() || values[index] == 0) return false;
  for (size_t i = 0; i < index && i < enabled.size(); ++i)
    if (enabled[i] && values[i] == values[index]) return true;
  return false;
}

const std::vector<tvkStringTable>& KeyNameTable() {
  // Built once on first use and never changed, so references to the table stay valid.
  static const std::vector<tvkStringTable> table = [] {
    std::vector<tvkStringTable> t;
    auto add = [&t](std::vector<uint8_t> codes, std::string name) {
      t.push_back({std::move(codes), 0, std::move(name), 0});
    };
    add({0x10}, "Shift");
    add({0x11}, "Ctrl");
    add({0x12}, "Alt");
    // One row holds both Win codes, which makes the left and right keys the same modifier.
    add({0x5B, 0x5C}, "Win");
    const std::pair<uint8_t, const char*> singles[] = {
        {0x1B, "Esc"},         {0x90, "Num Lock"},     {0x91, "Scroll Lock"}, {0x14, "Caps Lock"},
        {0x09, "Tab"},         {0x2C, "Print Screen"}, {0x13, "Pause"},       {0x2D, "Insert"},
        {0x24, "Home"},        {0x21, "Page Up"},      {0x2E, "Delete"},      {0x23, "End"},
        {0x22, "Page Down"},   {0x25, "Left"},         {0x26, "Up"},          {0x27, "Right"},
        {0x28, "Down"},        {0x0D, "Enter"},        {0x20, "Space"},       {0x08, "Backspace"},
        {0xB3, "Play Pause"},  {0xAD, "Vol Mute"},     {0xAE, "Vol Down"},    {0xAF, "Vol Up"},
        {0xB0, "Next Track"},  {0xB1, "Prev Track"},   {0xB2, "Media Stop"},  {0xA6, "Brw Back"},
        {0xA7, "Brw Forward"}, {0xA8, "Brw Refresh"},  {0xA9, "Brw Stop"},    {0xAA, "Brw Search"},
        {0xAB, "Brw Fav"},     {0xAC, "Brw Home"},
    };
    for (const auto& [code, name] : singles) add({code}, name);
    for (int i = 0; i <= 9; ++i) add({static_cast<uint8_t>(0x60 + i)}, "Num " + std::to_string(i));
    add({0x6A}, "Num *");
    add({0x6B}, "Num +");
    add({0x6D}, "Num -");
    add({0x6E}, "Num Del");
    add({0x6F}, "Num /");
    // F1 is 0x70 and F24 is 0x87, the range IsStandaloneHotkeyKey accepts.
    for (int i = 1; i <= 24; ++i) add({static_cast<uint8_t>(0x6F + i)}, "F" + std::to_string(i));
    return t;
  }();
  return table;
}

bool IsHotkeyKey(uint32_t vk) {
  // Modifiers have rows in the table as well, so they must be turned away before the lookup below.
  if (vk == 0 || vk > 0xFF || IsModifierKey(vk)) return false;
  // Letters, digits and punctuation have no row, as their names depend on the layout; these ranges
  // let them in.
  const bool character = (vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A) ||
                         (vk >= 0xBA && vk <= 0xC0) || (vk >= 0xDB && vk <= 0xDF) || vk == 0xE2;
  return character || !FindKeyRow(vk).Equal.empty();
}

bool IsStandaloneHotkeyKey(uint32_t vk) {
  return vk == 0x2C || vk == 0x13 || vk == 0x91 || (vk >= 0x70 && vk <= 0x87) ||
         (vk >= 0xA6 && vk <= 0xB3);
}

bool IsUsableGlobalHotkey(uint32_t value) {
  const uint32_t modifiers = HotkeyModifiers(value);
  const uint32_t vk = HotkeyVKey(value);
  if (modifiers >= 16 || !IsHotkeyKey(vk)) return false;
  // Shift alone is not enough: 0x00410002 (Ctrl + A) passes, 0x00410004 (Shift + A) does not, and
  // 0x00700000 (F1) passes without a modifier.
  return (modifiers & (MOD_CTRL_BIT | MOD_ALT_BIT | MOD_WIN_BIT)) != 0 || IsStandaloneHotkeyKey(vk);
}

uint32_t UsableHotkeyOr(uint32_t stored, bool enabled, uint32_t defaultValue) {
  // An empty setting that is enabled falls through to the default, as does an unusable value
  // whether enabled or not.
  if (stored == 0 && !enabled) return 0;
  return IsUsableGlobalHotkey(stored) ? stored : defaultValue;
}

tvkStringTable FindKeyRow(uint32_t vk) {
  for (const auto& row : KeyNameTable()) {
    if (std::find(row.vkCode.begin(), row.vkCode.end(), vk) != row.vkCode.end()) {
      tvkStringTable r = row;
      // Set on a copy, so the shared table stays untouched while the caller learns which of the
      // row's codes was pressed.
      r.vkCode2 = vk;
      return r;
    }
  }
  return {};
}

bool IsModifierKey(uint32_t vk) {
  // The side-specific codes 0xA0 to 0xA5 are not recognised, so Shift, Ctrl and Alt must arrive as
  // their general codes.
  return vk == 0x10 || vk == 0x11 || vk == 0x12 || vk == 0x5B || vk == 0x5C;
}

// These keys may produce a character, yet they take their name from the table instead of the
// layout.
bool IsNamedCharKey(uint32_t vk) {
  return vk == 0x08 || vk == 0x09 || vk == 0x0D || vk == 0x1B || vk == 0x20 ||
         (vk >= 0x60 && vk <= 0x6B) || vk == 0x6D || vk == 0x6E || vk == 0x6F;
}

namespace {

uint32_t ModifierBit(uint32_t vk) {
  switch (vk) {
    case 0x10:
      return MOD_SHIFT_BIT;
    case 0x11:
      return MOD_CTRL_BIT;
    case 0x12:
      return MOD_ALT_BIT;
    // Stands for both Win codes; callers pass only modifier keys.
    default:
      return MOD_WIN_BIT;
  }
}

bool HasKey(const tvkStringTable& row, uint32_t vk) {
  return std::find(row.vkCode.begin(), row.vkCode.end(), vk) != row.vkCode.end();
}

}  // namespace

void THotkeyRecorder::EnterModifier(uint32_t vk) {
  tvkStringTable row = FindKeyRow(vk);
  row.Modifier = ModifierBit(vk);
  // Keeps each modifier in prefix_ once. The bits are later added up, so a second Win entry would
  // give 16 instead of 8.
  const bool present = std::any_of(prefix_.begin(), prefix_.end(), [&](const tvkStringTable& p) {
    return p.vkCode == row.vkCode || p.Equal == row.Equal;
  });
  if (!present) prefix_.push_back(std::move(row));
}

void THotkeyRecorder::KeyDown(uint32_t vk, int32_t lParam) {
  modifiers_ = 0;
  vkey_ = 0;
  auto it = std::find_if(pressed_.begin(), pressed_.end(),
                         [vk](const TPressed& p) { return p.vk == vk; });
  bool isNew = true;
  if (it == pressed_.end()) {
    pressed_.push_back({vk, true});
  } else if (!it->press) {
    // The key was released while others were still held, so its entry exists and this counts as a
    // new press.
    it->press = true;
  } else {
    isNew = false;  // auto-repeat
  }

  const bool alreadyKeyPart = !suffix_.Equal.empty() && suffix_.vkCode2 == vk;
  if (IsModifierKey(vk)) {
    if (isNew) {
      // A newly pressed modifier drops the main key: after Ctrl + A, pressing Shift leaves "Ctrl +
      // Shift + " waiting for another key.
      suffix_ = {};
      EnterModifier(vk);
    }
  } else if (!alreadyKeyPart) {
    // A key that neither the layout nor the table names gets an empty row, which also clears the
    // previous main key.
    if (layout_.ProducesChar(vk) && !IsNamedCharKey(vk)) {
      suffix_ = {{static_cast<uint8_t>(vk)}, vk, layout_.KeyNameText(lParam), 0};
    } else {
      suffix_ = FindKeyRow(vk);
    }
  }
  RebuildText();
}

void THotkeyRecorder::KeyUp(uint32_t vk) {
  auto it = std::find_if(pressed_.begin(), pressed_.end(),
                         [vk](const TPressed& p) { return p.vk == vk; });
  // Ignores the release of a key whose press was not recorded here.
  if (it == pressed_.end()) return;
  it->press = false;
  // Once a main key is set, released modifiers stay in the combination, so the keys may be let go
  // in any order.
  if (IsModifierKey(vk) && suffix_.Equal.empty()) {
    std::erase_if(prefix_, [vk](const tvkStringTable& p) { return HasKey(p, vk); });
  }
  RebuildText();
  // Ctrl + Shift + A commits on the last release with modifiers 2 + 4 = 6 and key 0x41. Without a
  // main key nothing is committed.
  if (std::none_of(pressed_.begin(), pressed_.end(), [](const TPressed& p) { return p.press; })) {
    if (!suffix_.Equal.empty()) {
      modifiers_ = 0;
      for (const auto& p : prefix_) modifiers_ += p.Modifier;
      vkey_ = suffix_.vkCode2;
    }
    Clear();
  }
}

void THotkeyRecorder::FocusLost() {
  // With a main key present the recording stays, so that a later key up can still commit it.
  if (suffix_.Equal.empty()) Clear();
}

bool THotkeyRecorder::SetHotkeyText(uint32_t modifiers, uint32_t vkey) {
  if (modifiers >= 16) return false;
  tvkStringTable key;
  if (layout_.ProducesChar(vkey) && !IsNamedCharKey(vkey)) {
    // Mimics the lParam of a key message, with the scan code from bit 16 up and a repeat count of
    // 1: 0x1E gives 0x1E0001.
    const auto lParam = static_cast<int32_t>((layout_.ScanCode(vkey) << 16) + 1);
    key = {{static_cast<uint8_t>(vkey)}, vkey, layout_.KeyNameText(lParam), 0};
  } else {
    key = FindKeyRow(vkey);
  }
  // Every refusal happens before the recorder's state is touched, so a failed call leaves the text
  // and values as they were.
  if (key.Equal.empty()) return false;
  prefix_.clear();
  const std::pair<uint32_t, uint32_t> bits[] = {
      {MOD_WIN_BIT, 0x5B}, {MOD_SHIFT_BIT, 0x10}, {MOD_CTRL_BIT, 0x11}, {MOD_ALT_BIT, 0x12}};
  for (const auto& [bit, vk] : bits) {
    if (modifiers & bit) EnterModifier(vk);
  }
  suffix_ = std::move(key);
  // Must come before prefix_ and suffix_ are emptied below, as the text is made from them.
  RebuildText();
  modifiers_ = 0;
  for (const auto& p : prefix_) modifiers_ += p.Modifier;
  vkey_ = vkey;
  prefix_.clear();
  suffix_ = {};
  return true;
}

void THotkeyRecorder::RebuildText() {
  text_.clear();
  // The order is fixed whatever was pressed first: Shift, then Ctrl, then A reads "Ctrl + Shift +
  // A". Looking for 0x5B finds the right Win key too, as its row holds both codes.
  for (uint32_t vk : {0x11u, 0x10u, 0x12u, 0x5Bu}) {  // Ctrl, Shift, Alt, Win
    for (const auto& p : prefix_) {
      if (HasKey(p, vk)) {
        text_ += p.Equal + " + ";
        break;
      }
    }
  }
  text_ += suffix_.Equal;
}

// Leaves text_, modifiers_ and vkey_ alone, so the finished combination stays readable while the
// next one starts empty.
void THotkeyRecorder::Clear() {
  pressed_.clear();
  prefix_.clear();
  suffix_ = {};
}

}  // namespace qv
