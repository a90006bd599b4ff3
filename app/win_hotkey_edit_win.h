#pragma once
// The edit of the settings dialog that records a key combination. While it has
// the focus a low-level keyboard hook hands it the key releases, which the system
// does not always deliver to it (Print Screen, keys released after a modifier).

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/hotkeys.h"
#include "platform/ui/application_events_win.h"
#include "platform/ui/custom_edit_win.h"

namespace qv {

inline constexpr UINT WM_HOTKEYEDIT_KEYUP = WM_KEYUP + 1500;
inline constexpr UINT WM_HOTKEYEDIT_SYSKEYUP = WM_SYSKEYUP + 1500;

// The keyboard layout as the system reports it.
class TSystemKeyboardLayout : public IKeyboardLayout {
 public:
  bool ProducesChar(uint32_t vk) const override;
  std::string KeyNameText(int32_t lParam) const override;
  uint32_t ScanCode(uint32_t vk) const override;
};

class THookHandle {
 public:
  THookHandle() = default;
  explicit THookHandle(HHOOK hook) : FHook(hook) {}
  ~THookHandle() { Reset(); }
  THookHandle(const THookHandle&) = delete;
  THookHandle& operator=(const THookHandle&) = delete;
  HHOOK Get() const { return FHook; }
  explicit operator bool() const { return FHook != nullptr; }
  void Reset(HHOOK hook = nullptr);

 private:
  HHOOK FHook = nullptr;
};

class TWinHotkeyEdit : public TCustomEdit {
 public:
  explicit TWinHotkeyEdit(TComponent* owner);
  // Removes the hook too: one left behind would call into a freed control.
  ~TWinHotkeyEdit() override;
  std::string ClassName() const override { return "TWinHotkeyEdit"; }

  // Shows a stored combination and commits it; false (nothing changes) for a
  // modifier mask of 16 or more or a key without a name.
  bool SetHotkeyText(uint32_t modifiers, uint32_t vKey);
  uint32_t Modifiers() const { return FRecorder.Modifiers(); }
  uint32_t VKey() const { return FRecorder.VKey(); }
  // The hook, installed only while the edit has the focus; null otherwise.
  HHOOK HookHandle() const { return HookExResult.Get(); }

 protected:
  void WndProc(TMessage& message) override;

 private:
  static LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
  void InstallHook();
  void RemoveHook();
  void ShowRecorderText();
  void ApplicationIdle(bool& done);

  TApplicationEvents* ApEvn;
  THookHandle HookExResult;
  TSystemKeyboardLayout FLayout;
  THotkeyRecorder FRecorder{FLayout};
};

// A stored hotkey value as the hotkey edit writes it; empty when the edit cannot name it.
std::string HotkeyDisplayText(uint32_t value);

}  // namespace qv
