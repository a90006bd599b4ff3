#include "app/hotkeys_win.h"

#include <string>
#include <vector>

#include "app/inf_form_win.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "app/win_hotkey_edit_win.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/form_helpers_win.h"

namespace qv {

std::array<ATOM, hkCount> HotkeyAtoms{};
HWND HotkeyWindow = nullptr;

bool AddHotkeyAtoms() {
  bool all = true;
  for (size_t i = 0; i < hkCount; ++i) {
    HotkeyAtoms[i] = GlobalAddAtomW(ToWide(HotkeyAtomNames[i]).c_str());
    all = all && HotkeyAtoms[i] != 0;
  }
  return all;
}

void DeleteHotkeyAtoms() {
  for (ATOM& atom : HotkeyAtoms) {
    SetLastError(ERROR_SUCCESS);
    if (atom != 0) GlobalDeleteAtom(atom);
    if (GetLastError() != ERROR_SUCCESS) break;
  }
  HotkeyAtoms.fill(0);
}

bool RegisterHotkeys(bool takeScrShot, bool nowScrSave, bool nowGetScrLink, bool gifCapture,
                     bool gifStopAndSave, bool gifPauseAndResume) {
  const std::array<std::pair<bool, uint32_t>, hkCount> hotkeys{{
      {takeScrShot, HKeyTakeScrShot},
      {nowScrSave, HKeyNowScrSave},
      {nowGetScrLink, HKeyNowGetScrLink},
      {gifCapture, HKeyGIFCapture},
      {gifStopAndSave, HKeyGIFStopAndSave},
      {gifPauseAndResume, HKeyGIFPauseAndResume},
  }};
  std::vector<std::string> messages;
  for (size_t i = 0; i < hkCount; ++i) {
    const auto [enabled, value] = hotkeys[i];
    if (!enabled) continue;
    if (RegisterHotKey(HotkeyWindow, HotkeyAtoms[i], HotkeyModifiers(value), HotkeyVKey(value)))
      continue;
    messages.push_back(FormatText(ShortcutIgnored, {HotkeyDisplayText(value)}));
  }
  if (messages.empty()) return true;
  InfForm = new TInfForm(&Application());
  for (const std::string& message : messages) InfForm->AddItem(message);
  ShowAsMainForm(InfForm);
  // To the top without taking the focus, like everything about the notice.
  SetWindowPos(InfForm->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return false;
}

void UnregisterHotkeys() {
  for (ATOM atom : HotkeyAtoms)
    if (atom != 0) UnregisterHotKey(HotkeyWindow, atom);
}

TSuspendedHotkeys::TSuspendedHotkeys() {
  UnregisterHotkeys();
  DeleteHotkeyAtoms();
  AddHotkeyAtoms();
}

TSuspendedHotkeys::~TSuspendedHotkeys() {
  if (FKept) return;
  try {
    UnregisterHotkeys();  // a failure after new ones were registered must not clash with them
    RegisterHotkeys(CheckTakeScrShot, CheckNowScrSave, CheckNowGetScrLink, CheckHKeyGIFCapture,
                    CheckHKeyGIFStopAndSave, CheckHKeyGIFPauseAndResume);
  } catch (...) {
    HandleCallbackException();  // the notice window could not be made; nothing leaves a destructor
  }
}

}  // namespace qv
