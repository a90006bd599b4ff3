/*
 * Posts messages to the forms in the screen's list and switches the application's main form, with
 * AppMainForm as the one to go back to.
 */
#include "platform/ui/form_helpers_win.h"

#include "platform/ui/application_win.h"

namespace qv {

TForm* AppMainForm = nullptr;

void PostMessageToAllForms(UINT msg, WPARAM wParam, LPARAM lParam) {
  TScreen& screen = Screen();
  for (size_t i = 0; i < screen.FormCount(); ++i)
    PostMessageW(screen.Forms(i)->Handle(), msg, wParam, lParam);
}

bool ShowAsMainForm(TForm* form) {
  // The role moves before Show and stays moved if Show throws; RestoreMainForm takes it back.
  Application().SetMainForm(form);
  try {
    form->Show();
  } catch (...) {
    return false;
  }
  return true;
}

bool RestoreMainForm() {
  Application().SetMainForm(AppMainForm);
  return true;
}

}  // namespace qv
