/*
 * Turns form properties into window styles and runs a form's life: showing, closing, modal loops
 * and release. Forms enter the screen's list when constructed and leave it when destroyed. Close
 * acts directly on an ordinary form, but on a modal one it merely sets a result, which the loop in
 * ShowModal notices and puts through CloseModal, where the handlers may still refuse. Release is
 * likewise put off until that loop has ended.
 */
#include "platform/ui/forms_win.h"

#include <stdexcept>
#include <vector>

#include "platform/ui/application_win.h"

namespace qv {

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  FVisible = false;
  FWidth = 320;
  FHeight = 240;
  Screen().FForms.push_back(this);
}

TForm::~TForm() {
  // Both the screen and the application hold plain pointers to the form, so it is taken out of
  // each before it goes.
  std::erase(Screen().FForms, this);
  if (TApplication* app = TApplication::Instance(); app && app->MainForm() == this)
    app->SetMainForm(nullptr);
}

void TForm::CreateParams(TCreateParams& params) {
  params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  params.ExStyle = 0;
  switch (BorderStyle) {
    case TFormBorderStyle::bsNone:
      params.Style |= WS_POPUP;
      break;
    case TFormBorderStyle::bsSingle:
      params.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      break;
    case TFormBorderStyle::bsSizeable:
      params.Style |= WS_OVERLAPPEDWINDOW;
      break;
    case TFormBorderStyle::bsDialog:
      params.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
      params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case TFormBorderStyle::bsToolWindow:
      params.Style |= WS_CAPTION | WS_SYSMENU;
      params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case TFormBorderStyle::bsSizeToolWin:
      params.Style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      params.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (FormStyle == TFormStyle::fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
  if (FAlphaBlend || FTransparentColor) params.ExStyle |= WS_EX_LAYERED;
  // For a top-level window this is the owner, not a parent: the form stays above the application's
  // window without being clipped to it.
  params.Parent = TApplication::Instance() ? TApplication::Instance()->Handle() : nullptr;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
}

void TForm::HandleCreated() {
  ApplyLayering();
}

// Brings an existing window in line with the two layering flags. Before there is a window it does
// nothing: CreateParams sets the style from the same flags, and HandleCreated calls this for the
// alpha and colour key, which need a window. Only WS_EX_LAYERED is touched, other extended styles
// stay.
void TForm::ApplyLayering() {
  if (!HandleAllocated()) return;
  HWND hwnd = Handle();
  const LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  const bool layered = FAlphaBlend || FTransparentColor;
  if (layered != ((ex & WS_EX_LAYERED) != 0))
    SetWindowLongW(hwnd, GWL_EXSTYLE, layered ? ex | WS_EX_LAYERED : ex & ~WS_EX_LAYERED);
  if (layered)
    SetLayeredWindowAttributes(
        hwnd, ColorToRGB(FTransparentColorValue), FAlphaBlend ? FAlphaBlendValue : 255,
        (FAlphaBlend ? LWA_ALPHA : 0) | (FTransparentColor ? LWA_COLORKEY : 0));
}

void TForm::SetAlphaBlend(bool enabled, BYTE value) {
  FAlphaBlend = enabled;
  FAlphaBlendValue = value;
  ApplyLayering();
}

void TForm::SetTransparentColor(bool enabled, TColor color) {
  FTransparentColor = enabled;
  FTransparentColorValue = color;
  ApplyLayering();
}

// Adds the frame to the wanted client area. AdjustWindowRectEx moves left and top below zero, so
// the size is a difference: with an 8 pixel frame, a width of 300 becomes -8 to 308, that is 316.
// An existing window is asked for its real styles, otherwise those from CreateParams count.
void TForm::SetClientSize(int width, int height) {
  TCreateParams params;
  CreateParams(params);
  RECT r{0, 0, width, height};
  if (HandleAllocated())
    AdjustWindowRectEx(&r, GetWindowLongW(Handle(), GWL_STYLE), FALSE,
                       GetWindowLongW(Handle(), GWL_EXSTYLE));
  else
    AdjustWindowRectEx(&r, params.Style, FALSE, params.ExStyle);
  SetBounds(FLeft, FTop, r.right - r.left, r.bottom - r.top);
}

void TForm::SetVisible(bool visible) {
  if (visible) {
    HWND hwnd = Handle();
    const bool shown = IsWindowVisible(hwnd);
    FVisible = true;
    if (shown) return;
    // OnShow comes before the window appears, so a handler can still fill it in; OnHide comes
    // after it is gone. Neither is raised when the window is already in the wanted state.
    if (OnShow) OnShow(this);
    const bool noActivate = (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
    ShowWindow(hwnd, noActivate ? SW_SHOWNOACTIVATE : SW_SHOW);
  } else {
    const bool shown = HandleAllocated() && IsWindowVisible(Handle());
    FVisible = false;
    if (!shown) return;
    ShowWindow(Handle(), SW_HIDE);
    if (OnHide) OnHide(this);
  }
}

void TForm::BringToFront() {
  HWND hwnd = Handle();
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TForm::Close() {
  if (FModal) {
    // A result already chosen is kept. CloseQuery and OnClose are not asked here but by
    // CloseModal, so they are asked once.
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  // For the main form every action but caNone ends the application, so it is neither hidden nor
  // freed here.
  if (TApplication* app = TApplication::Instance(); app && app->MainForm() == this) {
    app->Terminate();
    return;
  }
  switch (action) {
    case TCloseAction::caHide:
      Hide();
      break;
    case TCloseAction::caMinimize:
      ShowWindow(Handle(), SW_MINIMIZE);
      break;
    case TCloseAction::caFree:
      // Gone from the screen now: a box shown before the release comes must not open
      // over a window that still says what it was doing.
      Hide();
      Release();
      break;
    case TCloseAction::caNone:
      break;
  }
}

void TForm::Release() {
  if (FModal) {
    // ShowModal is still running on this object, so the release waits until its loop is done.
    FReleaseAfterModal = true;
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return;
  }
  TComponent::Release();
}

void TForm::CloseModal() {
  if (!CloseQuery()) {
    // Back to mrNone means the closing was refused, and the loop in ShowModal goes on.
    FModalResult = mrNone;
    return;
  }
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone)
    FModalResult = mrNone;
  else if (action == TCloseAction::caFree)
    FReleaseAfterModal = true;
}

namespace {

std::vector<TForm*>& ModalForms() {
  static std::vector<TForm*> forms;
  return forms;
}

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM data) {
  auto* list = reinterpret_cast<std::pair<HWND, std::vector<HWND>>*>(data);
  // Lists just the windows this form will disable itself. With a dialog opened from a dialog, the
  // main form is already disabled and so not listed; closing the inner dialog leaves it disabled
  // for the outer one.
  if (hwnd != list->first && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd))
    list->second.push_back(hwnd);
  return TRUE;
}

}  // namespace

TForm* TForm::ModalForm() {
  return ModalForms().empty() ? nullptr : ModalForms().back();
}

TModalResult TForm::ShowModal() {
  if (FModal || (HandleAllocated() && IsWindowVisible(Handle())))
    throw std::logic_error("Cannot make a visible window modal");
  TApplication& app = Application();
  std::pair<HWND, std::vector<HWND>> others{Handle(), {}};
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&others));
  HWND active = GetActiveWindow();

  // Undoes the modal state on every way out, exceptions included. The other windows are enabled
  // before the form is hidden; otherwise the system would find none of them to activate and could
  // bring another program to the front. IsWindow skips those destroyed in the meantime.
  struct TRestore {
    TForm& Form;
    std::vector<HWND>& Disabled;
    HWND Active;
    ~TRestore() {
      std::erase(ModalForms(), &Form);
      for (HWND w : Disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
      Form.FModal = false;
      Form.Hide();
      if (Active && IsWindow(Active)) SetActiveWindow(Active);
    }
  };
  for (HWND w : others.second) EnableWindow(w, FALSE);
  FModal = true;
  FModalResult = mrNone;
  FReleaseAfterModal = false;
  {
    ModalForms().push_back(this);
    TRestore restore{*this, others.second, active};
    Show();
    // A form that never takes the focus is not given it by being modal either.
    if (!(GetWindowLongW(Handle(), GWL_EXSTYLE) & WS_EX_NOACTIVATE)) SetForegroundWindow(Handle());
    for (;;) {
      app.HandleMessage();
      if (app.Terminated()) {
        if (FModalResult == mrNone) FModalResult = mrCancel;
        break;
      }
      // A form hidden by its own code would leave the loop waiting for ever, so hiding counts as
      // cancel.
      if (FModalResult == mrNone && !Visible()) FModalResult = mrCancel;
      if (FModalResult != mrNone) {
        CloseModal();
        if (FModalResult != mrNone) break;
      }
    }
  }
  if (FReleaseAfterModal) TComponent::Release();
  return FModalResult;
}

void TForm::WndProc(TMessage& message) {
  // The default handling of WM_CLOSE would destroy the window at once; Close lets the handlers
  // decide.
  if (message.Msg == WM_CLOSE) {
    Close();
    return;
  }
  TWinControl::WndProc(message);
}

}  // namespace qv
