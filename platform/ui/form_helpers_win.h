#pragma once
// Messages to every form, and lending the role of the application's main form to
// a window that stands in while the real main form is hidden.

#include <windows.h>

#include "platform/ui/forms_win.h"

namespace qv {

// The program's real main form; the main form sets it when it is made.
extern TForm* AppMainForm;

// Posts the message to every form, in the order they were made; a form without
// a window gets one.
void PostMessageToAllForms(UINT msg, WPARAM wParam, LPARAM lParam);
// Makes the form the application's main form and shows it; false when showing failed.
bool ShowAsMainForm(TForm* form);
// Makes AppMainForm the application's main form again.
bool RestoreMainForm();

}  // namespace qv
