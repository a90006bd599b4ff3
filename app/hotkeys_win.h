#pragma once
// The six global hotkeys: their atoms (the identifiers of the registrations) and
// registering them for HotkeyWindow, with the conflicts listed in a notice window.

#include <windows.h>

#include <array>

#include "app/hotkeys.h"

namespace qv {

// Indexed by THotkeyId; 0: not created.
extern std::array<ATOM, hkCount> HotkeyAtoms;
// The window that owns the registrations (the main form's).
extern HWND HotkeyWindow;

// Adds the six atoms; true when all six exist. Errors are not raised.
bool AddHotkeyAtoms();
// Deletes the atoms in order, stopping at the first error; all six are 0 afterwards.
void DeleteHotkeyAtoms();
// Registers each enabled hotkey from the settings; one that another program holds
// is listed in a new notice window and the others are still registered. True when
// every enabled hotkey was registered.
bool RegisterHotkeys(bool takeScrShot, bool nowScrSave, bool nowGetScrLink, bool gifCapture,
                     bool gifStopAndSave, bool gifPauseAndResume);
// Unregisters the hotkey of every atom (errors ignored).
void UnregisterHotkeys();

// While it lives no global hotkey is registered (the settings dialog records new
// ones). When it ends, on every path, an exception's too, the hotkeys of the
// settings are registered again, unless Keep() said the new ones are in force.
class TSuspendedHotkeys {
 public:
  TSuspendedHotkeys();
  ~TSuspendedHotkeys();
  TSuspendedHotkeys(const TSuspendedHotkeys&) = delete;
  TSuspendedHotkeys& operator=(const TSuspendedHotkeys&) = delete;

  void Keep() { FKept = true; }

 private:
  bool FKept = false;
};

}  // namespace qv
