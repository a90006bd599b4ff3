/*
 * Keeps one notification-area icon in step with this object's fields, through a hidden window the
 * shell posts to. Calls to the shell start from IconData, which builds the whole record afresh,
 * while the flags choose which parts of it count. A timer, enabled only while the icon is visible,
 * advances the frame and sends an update just when the picture differs from the last one sent.
 * Messages come back through WindowProc, which hands mouse events to HandleCallback and adds the
 * icon again when the taskbar is recreated.
 */
#include "platform/ui/tray_icon_win.h"

#include <algorithm>

#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/menus_win.h"
#include "platform/ui/timer_win.h"
#include "platform/ui/utility_window_win.h"

namespace qv {

namespace {

constexpr wchar_t kTrayClassName[] = L"TTrayIconWindow";

UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// Copies as much of `text` as fits with its terminator, never half a surrogate pair.
template <size_t N>
void CopyTruncated(wchar_t (&target)[N], const std::string& text) {
  const std::wstring wide = ToWide(text);
  size_t n = std::min(wide.size(), N - 1);
  // With N = 128 and 200 units of text, n is 127. If wide[126] is a high surrogate, its partner
  // would be cut off, so n drops to 126.
  if (n > 0 && n < wide.size() && IS_HIGH_SURROGATE(wide[n - 1])) --n;
  std::copy_n(wide.begin(), n, target);
  target[n] = L'\0';
}

DWORD InfoFlags(TBalloonFlags flags) {
  switch (flags) {
    case TBalloonFlags::bfInfo:
      return NIIF_INFO;
    case TBalloonFlags::bfWarning:
      return NIIF_WARNING;
    case TBalloonFlags::bfError:
      return NIIF_ERROR;
    case TBalloonFlags::bfNone:
      break;
  }
  return NIIF_NONE;
}

}  // namespace

TTrayIcon::TTrayIcon(TComponent* owner) : TComponent(owner) {
  TaskbarCreatedMessage();
  // A hidden top-level window rather than a message-only one: broadcasts such as
  // "TaskbarCreated" reach only top-level windows.
  FHandle =
      CreateUtilityWindow(kTrayClassName, WindowProc, WS_EX_TOOLWINDOW, WS_POPUP, nullptr, this);
  FAnimateTimer = new TTimer(this);
  // Off until SetVisible(true), so a hidden icon costs no ticks.
  FAnimateTimer->SetEnabled(false);
  FAnimateTimer->SetOnTimer([this](TObject*) { AnimationStep(); });
}

TTrayIcon::~TTrayIcon() {
  if (FVisible) {
    NOTIFYICONDATAW data = IconData(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  // With the pointer cleared, messages sent during DestroyWindow go to DefWindowProcW instead of
  // an object being destroyed.
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
  DestroyWindow(FHandle);
}

NOTIFYICONDATAW TTrayIcon::IconData(UINT flags) const {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = FHandle;
  data.uID = IconId;
  data.uFlags = flags;
  data.uCallbackMessage = CallbackMessage;
  data.hIcon = ShownIcon();
  CopyTruncated(data.szTip, FHint);
  data.uVersion = NOTIFYICON_VERSION_4;
  return data;
}

HICON TTrayIcon::ShownIcon() const {
  // The modulo keeps the index in range if Icons has shrunk since the last step: frame 5 of 3
  // icons shows Icons[2].
  if (Animate && !Icons.empty()) return Icons[FFrame % Icons.size()];
  return FIcon;
}

bool TTrayIcon::Add() {
  NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP);
  FShown = data.hIcon;
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return false;
  // Version 4: the event in the low word of lParam, the anchor point in wParam.
  return Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
}

void TTrayIcon::Modify(UINT flags) {
  // While hidden, the setters only store their value; Add sends icon and hint together later.
  if (!FVisible) return;
  // A version 4 icon shows no standard tooltip unless NIF_SHOWTIP is passed, so it goes with each
  // update.
  NOTIFYICONDATAW data = IconData(flags | NIF_SHOWTIP);
  FShown = data.hIcon;
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TTrayIcon::SetIcon(HICON icon) {
  FIcon = icon;
  Modify(NIF_ICON);
}

void TTrayIcon::SetHint(const std::string& hint) {
  FHint = hint;
  Modify(NIF_TIP);
}

void TTrayIcon::SetVisible(bool visible) {
  // Repeated calls stop here, so an icon already shown is not added a second time.
  if (visible == FVisible) return;
  FVisible = visible;
  // Animate and Icons are plain fields: the timer looks at them while the icon shows.
  FAnimateTimer->SetInterval(AnimateInterval);
  FAnimateTimer->SetEnabled(visible);
  if (visible) {
    // A shell that is not running yet adds the icon when it announces itself.
    Add();
  } else {
    NOTIFYICONDATAW data = IconData(0);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
}

void TTrayIcon::AnimationStep() {
  // Read again at each tick, so a changed AnimateInterval takes effect from the next step.
  FAnimateTimer->SetInterval(AnimateInterval);
  if (Animate && !Icons.empty()) FFrame = (FFrame + 1) % Icons.size();
  // Also covers Animate being switched off: ShownIcon falls back to FIcon, which differs from the
  // last frame sent.
  if (ShownIcon() != FShown) Modify(NIF_ICON);
}

bool TTrayIcon::ShowBalloonHint() {
  if (!FVisible) return false;
  // Without NIF_ICON the shell ignores hIcon, so FShown stays as it is.
  NOTIFYICONDATAW data = IconData(NIF_INFO | NIF_SHOWTIP);
  CopyTruncated(data.szInfoTitle, BalloonTitle);
  CopyTruncated(data.szInfo, BalloonHint);
  data.uTimeout = BalloonTimeout;
  data.dwInfoFlags = InfoFlags(BalloonFlags);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void TTrayIcon::HandleCallback(UINT event) {
  // Nothing behind a modal form is reachable: the icon brings that form forward.
  if (TForm* modal = TForm::ModalForm()) {
    if (event == WM_LBUTTONUP || event == WM_LBUTTONDBLCLK || event == WM_CONTEXTMENU)
      SetForegroundWindow(modal->Handle());
    return;
  }
  switch (event) {
    case WM_LBUTTONUP:
      if (OnClick) OnClick(this);
      break;
    case WM_LBUTTONDBLCLK:
      if (OnDblClick) OnDblClick(this);
      break;
    case WM_CONTEXTMENU:
      if (PopupMenu) {
        POINT cursor{};
        GetCursorPos(&cursor);
        // Windows closes a popup menu on a click elsewhere only if its owner window is in the
        // foreground.
        SetForegroundWindow(FHandle);
        PopupMenu->PopupComponent = this;
        PopupMenu->Popup(cursor.x, cursor.y);
      }
      break;
    default:
      break;
  }
}

LRESULT CALLBACK TTrayIcon::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* icon = reinterpret_cast<TTrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (icon && (msg == CallbackMessage || msg == TaskbarCreatedMessage())) {
    TReleaseQueue::TDepthGuard depth;
    // An exception must not unwind through the system code that called this procedure.
    try {
      if (msg == CallbackMessage) {
        // Version 4 puts the icon's id in the high word: 0x0001007B is WM_CONTEXTMENU (0x7B) for
        // icon 1.
        if (HIWORD(lParam) == IconId) icon->HandleCallback(LOWORD(lParam));
      } else if (icon->FVisible) {
        icon->Add();
      }
    } catch (...) {
      HandleCallbackException();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace qv
