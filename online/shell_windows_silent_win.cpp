/*
 * Holds a list pointer that stays null until CreateSilentList runs; showing, adding and
 * re-translating before then do nothing, and the pointer is never deleted here.
 */
#include "online/shell_windows_silent_win.h"

#include "online/silent_win.h"

namespace qv {

TSilent& TSilentShellWindows::CreateSilentList(TComponent* owner) {
  FList = new TSilent(owner);
  return *FList;
}

void TSilentShellWindows::ShowSilentList() {
  if (!FList) return;
  FList->Show();
  FList->BringToFront();
}

void TSilentShellWindows::AddSilentObject(TSilentRec& rec) {
  if (FList) FList->AddSilentObject(&rec);
}

void TSilentShellWindows::ChangeLang() {
  if (FList) FList->ChangeLang();
}

}  // namespace qv
