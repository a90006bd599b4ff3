/*
 * Takes the mouse for the capture screen's selection and hands left presses, left releases and all
 * moves to the selector, after the form's own handling. Coordinates go over unchanged, so the
 * form's bounds must follow the selection's. The selector is not owned and may be null; the events
 * then end here.
 */
#include "recording/ui/alpha_zero_form_win.h"

namespace qv {

TAlphaZeroForm* AlphaZeroForm = nullptr;

TAlphaZeroForm::TAlphaZeroForm(TComponent* owner) : TForm(owner) {
  BorderStyle = TFormBorderStyle::bsNone;
  FVisible = false;
  SetColor(clWhite);
  SetBounds(0, 0, 50, 50);
  SetAlphaBlend(true, 1);
  // A close request, such as Alt+F4, leaves the form as it is.
  OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caNone; };
}

TAlphaZeroForm::~TAlphaZeroForm() {
  // The global is cleared only if it still points here, so a newer form's entry survives.
  if (AlphaZeroForm == this) AlphaZeroForm = nullptr;
}

void TAlphaZeroForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // Topmost, without a taskbar button, and a click does not activate it.
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  params.Parent = GetDesktopWindow();
}

// The catcher lies exactly over the selection: its client points are the selector's.
void TAlphaZeroForm::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TForm::MouseDown(button, shift, x, y);
  if (button == TMouseButton::mbLeft && FAreaSelector)
    FAreaSelector->MouseDown(button, shift, x, y);
}

void TAlphaZeroForm::MouseMove(TShiftState shift, int x, int y) {
  TForm::MouseMove(shift, x, y);
  if (FAreaSelector) FAreaSelector->MouseMove(shift, x, y);
}

void TAlphaZeroForm::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TForm::MouseUp(button, shift, x, y);
  if (button == TMouseButton::mbLeft && FAreaSelector) FAreaSelector->MouseUp(button, shift, x, y);
}

}  // namespace qv
