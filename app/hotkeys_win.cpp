#include "app/hotkeys_win.h"

#include <algorithm>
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
  const std::array<bool, hkCount> enabled{takeScrShot, nowScrSave,     nowGetScrLink,
                                          gifCapture,  gifStopAndSave, gifPauseAndResume};
  const std::array<uint32_t, hkCount> values{HKeyTakeScrShot,    HKeyNowScrSave,
                                             HKeyNowGetScrLink,  HKeyGIFCapture,
                                             HKeyGIFStopAndSave, HKeyGIFPauseAndResume};
  std::vector<std::string> messages;
  std::vector<uint32_t> sharedNamed;
  for (size_t i = 0; i < hkCount; ++i) {
    if (!enabled[i]) continue;
    const uint32_t value = values[i];
    if (RegisterHotKey(HotkeyWindow, HotkeyAtoms[i], HotkeyModifiers(value), HotkeyVKey(value)))
      continue;
    // Held by another of our own commands, not by another program: said once per key.
    if (!IsEarlierEnabledValue(values, enabled, i)) {
      messages.push_back(FormatText(ShortcutIgnored, {HotkeyDisplayText(value)}));
    } else if (std::find(sharedNamed.begin(), sharedNamed.end(), value) == sharedNamed.end()) {
      sharedNamed.push_back(value);
      messages.push_back(FormatText(ShortcutDuplicate, {HotkeyDisplayText(value)}));
    }
  }
  if (messages.empty()) return true;
  // One notice at a time: the newest, in the language now in force, replaces an older one
  // rather than lying on top of it.
  if (TInfForm* older = InfForm) {
    InfForm = nullptr;
    older->Close();  // gives the main form back; the form goes once its messages are done
    older->Hide();
  }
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
