#pragma once
// Hotkey values and the names the hotkey edit shows for them. A hotkey value has
// the virtual-key code in the high word and the modifier mask in the low word.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr uint32_t MOD_ALT_BIT = 1, MOD_CTRL_BIT = 2, MOD_SHIFT_BIT = 4, MOD_WIN_BIT = 8;

constexpr uint32_t HotkeyValue(uint32_t vkey, uint32_t modifiers) {
  return (vkey << 16) | (modifiers & 0xFFFF);
}
constexpr uint32_t HotkeyVKey(uint32_t value) {
  return value >> 16;
}
constexpr uint32_t HotkeyModifiers(uint32_t value) {
  return value & 0xFFFF;
}

enum THotkeyId {
  hkTakeScrShot,
  hkNowScrSave,
  hkNowGetScrLink,
  hkGIFCapture,
  hkGIFStopAndSave,
  hkGIFPauseAndResume,
  hkCount
};

inline constexpr std::array<std::string_view, hkCount> HotkeyAtomNames{
    "QVARLIXGlblAtmTakeScrShot", "QVARLIXGlblAtmNowScrSave",     "QVARLIXGlblAtmNowGetScrLink",
    "QVARLIXGlblAtmGIFCapture",  "QVARLIXGlblAtmGIFStopAndSave", "QVARLIXGlblAtmGIFPauseAndResume",
};

// A key that may take part in a global hotkey: a named key of the table or a
// character key (letters, digits, punctuation), never a modifier itself.
bool IsHotkeyKey(uint32_t vk);
// A key that types nothing and moves nothing, so that it may be a global hotkey
// alone: Print Screen, Pause, Scroll Lock, F1 to F24, the media and browser keys.
bool IsStandaloneHotkeyKey(uint32_t vk);
// A value that can be registered without taking keys from the user's typing: a
// known modifier mask and key, with Ctrl, Alt or Win unless the key stands alone.
bool IsUsableGlobalHotkey(uint32_t value);
// What a stored hotkey setting stands for: itself when usable, 0 when empty and
// not enabled, else (garbage, or a plain typing key) the default.
uint32_t UsableHotkeyOr(uint32_t stored, bool enabled, uint32_t defaultValue);

// True when a non-zero value occurs at least twice.
bool HasDuplicateValues(std::span<const uint32_t> values);
// True when a non-zero `values[index]` occurs at a lower place whose flag in
// `enabled` is set: one of the program's own hotkeys holds it already.
bool IsEarlierEnabledValue(std::span<const uint32_t> values, std::span<const bool> enabled,
                           size_t index);

// One row of the key-name table.
struct tvkStringTable {
  std::vector<uint8_t> vkCode;  // the codes the row names
  uint32_t vkCode2 = 0;         // the code actually pressed
  std::string Equal;            // the display name; empty: no key part
  uint32_t Modifier = 0;        // the modifier bit of a modifier row
};

const std::vector<tvkStringTable>& KeyNameTable();
// The table row naming `vk` (vkCode2 set), or an empty row.
tvkStringTable FindKeyRow(uint32_t vk);
bool IsModifierKey(uint32_t vk);
bool IsNamedCharKey(uint32_t vk);

// What the keyboard layout tells about keys.
class IKeyboardLayout {
 public:
  virtual ~IKeyboardLayout() = default;
  virtual bool ProducesChar(uint32_t vk) const = 0;
  virtual std::string KeyNameText(int32_t lParam) const = 0;  // as GetKeyNameText
  virtual uint32_t ScanCode(uint32_t vk) const = 0;
};

// The recording logic of the hotkey edit: key downs and ups in, text and the
// committed combination out.
class THotkeyRecorder {
 public:
  explicit THotkeyRecorder(const IKeyboardLayout& layout) : layout_(layout) {}

  void KeyDown(uint32_t vk, int32_t lParam);
  void KeyUp(uint32_t vk);
  // Losing the focus forgets a combination that has no key part yet.
  void FocusLost();
  bool SetHotkeyText(uint32_t modifiers, uint32_t vkey);

  const std::string& Text() const { return text_; }
  uint32_t Modifiers() const { return modifiers_; }
  uint32_t VKey() const { return vkey_; }

 private:
  struct TPressed {
    uint32_t vk;
    bool press;
  };
  void EnterModifier(uint32_t vk);
  void RebuildText();
  void Clear();

  const IKeyboardLayout& layout_;
  std::vector<TPressed> pressed_;
  std::vector<tvkStringTable> prefix_;
  tvkStringTable suffix_;
  uint32_t modifiers_ = 0;
  uint32_t vkey_ = 0;
  std::string text_;
};

}  // namespace qv
