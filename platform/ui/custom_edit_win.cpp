/*
 * Wraps the system's EDIT class as a control whose text lives in the window once there is a handle
 * and in the caption until then. CreateParams turns the stored state into window styles, and later
 * changes are sent to the live window.
 */
#include "platform/ui/custom_edit_win.h"

#include "platform/text/wide_win.h"
#include "platform/ui/std_controls_win.h"

namespace qv {

TCustomEdit::TCustomEdit(TComponent* owner) : TSystemControl(owner) {
  FWidth = 121;
  FHeight = 21;
  SetColor(clWindow);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  TSystemControl::CreateParams(params);
  params.BaseClassName = L"EDIT";
  params.Style |= WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT | (FReadOnly ? ES_READONLY : 0);
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

std::string TCustomEdit::Text() const {
  if (!HandleAllocated()) return Caption();
  HWND hwnd = const_cast<TCustomEdit*>(this)->Handle();
  // The extra slot holds the terminating null that GetWindowTextW writes; the second resize then
  // cuts the string to the count actually copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

void TCustomEdit::SetText(const std::string& text) {
  // The caption may be stale after typing: the window is set in any case.
  if (HandleAllocated()) SetWindowTextW(Handle(), ToWide(text).c_str());
  SetCaption(text);
}

void TCustomEdit::TextChanged() {
  if (HandleAllocated()) SetWindowTextW(Handle(), ToWide(Caption()).c_str());
}

void TCustomEdit::SetReadOnly(bool value) {
  FReadOnly = value;
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

}  // namespace qv
