/*
 * Shows a control's hint after the mouse has rested on it, in one popup window that is made on
 * first need and then reused. HoverStart remembers the control and the placing function and starts
 * the pause timer. When that fires, PauseEnded checks that the mouse is still there, measures the
 * text, has the position worked out and shows the window. A second timer then keeps checking, and
 * CancelHint ends any stage of this.
 */
#include "platform/ui/hint_window_win.h"

#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/utility_window_win.h"

namespace qv {

namespace {

constexpr wchar_t kClassName[] = L"THintWindow";
constexpr UINT_PTR kPauseTimer = 1, kWatchTimer = 2;
constexpr UINT kWatchInterval = 100;
constexpr int kPaddingX = 4, kPaddingY = 2, kBorder = 1;
// A text with line breaks shows as lines; one line is centred vertically.
UINT TextFormat(const std::string& text) {
  // DT_VCENTER works only together with DT_SINGLELINE, so this choice also decides how Paint
  // places the text.
  return text.find('\n') == std::string::npos ? DT_SINGLELINE | DT_NOPREFIX : DT_NOPREFIX;
}

HFONT NewHintFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    if (HFONT font = CreateFontIndirectW(&metrics.lfStatusFont)) return font;
  return nullptr;  // the stock GUI font then
}

}  // namespace

THintWindow::THintWindow(TComponent* owner)
    : TComponent(owner), HintPause(GetDoubleClickTime()), FFont(NewHintFont()) {}

THintWindow::~THintWindow() {
  if (!FHandle) return;
  // Messages sent while the window is being destroyed find no object and get the default handling.
  SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
  DestroyWindow(FHandle);
}

void THintWindow::HandleNeeded() {
  if (FHandle) return;
  // Layered and transparent: the mouse passes through to what lies below, also from
  // other threads (and under Wine, where a hit test's HTTRANSPARENT does not).
  FHandle = CreateUtilityWindow(
      kClassName, WindowProc,
      WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TRANSPARENT,
      WS_POPUP | WS_BORDER, nullptr, this);
  // A layered window stays invisible until its attributes are set, even at full opacity.
  SetLayeredWindowAttributes(FHandle, 0, 255, LWA_ALPHA);
}

// Measures on the screen's DC, so no hint window is needed yet. Padding and border are added on
// both sides: text of 50 by 13 pixels gives 50 + 2 * 5 = 60 by 13 + 2 * 3 = 19.
TSize THintWindow::CalcHintSize(const std::string& text) {
  const std::wstring wide = ToWide(text);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, FFont ? FFont.Get() : GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, TextFormat(text) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {r.right + 2 * (kPaddingX + kBorder), r.bottom + 2 * (kPaddingY + kBorder)};
}

void THintWindow::ActivateHint(const TRect& bounds, const std::string& text) {
  HandleNeeded();
  FText = text;
  SetWindowPos(FHandle, HWND_TOPMOST, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A new text in a window of unchanged size and place would not be repainted by itself.
  InvalidateRect(FHandle, nullptr, TRUE);
}

void THintWindow::ReleaseHint() {
  if (FHandle) ShowWindow(FHandle, SW_HIDE);
}

TRect THintWindow::BoundsRect() const {
  RECT r{};
  if (FHandle) GetWindowRect(FHandle, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void THintWindow::HoverStart(TControl& control, TPlaceHint place) {
  // The previous hint goes even when the new control has none to show.
  CancelHint();
  if (!control.ShowHint || control.Hint.empty()) return;
  HandleNeeded();
  FControl = &control;
  FPlace = std::move(place);
  if (!SetTimer(FHandle, kPauseTimer, HintPause, nullptr)) throw EOSError(GetLastError());
}

// Can be called at any stage, also before the window exists. Both timers are stopped, as either
// may be running.
void THintWindow::CancelHint() {
  FControl = nullptr;
  FPlace = nullptr;
  if (!FHandle) return;
  KillTimer(FHandle, kPauseTimer);
  KillTimer(FHandle, kWatchTimer);
  ReleaseHint();
}

bool THintWindow::StillHovered() const {
  if (!FControl || !FControl->Showing()) return false;
  TWinControl* form = FControl->Parent() ? FControl->Parent()->TopLevelControl() : nullptr;
  // A minimised form, or one without a window, cannot have the mouse over its control.
  if (form && (!form->HandleAllocated() || IsIconic(form->Handle()))) return false;
  POINT cursor;
  // When the cursor's position cannot be read, the hint is left as it is.
  if (!GetCursorPos(&cursor)) return true;
  const TPoint origin = FControl->ClientToScreen({0, 0});
  return TRect::Bounds(origin.X, origin.Y, FControl->Width(), FControl->Height())
      .Contains({cursor.x, cursor.y});
}

void THintWindow::PauseEnded() {
  // A window timer repeats until it is killed, and the pause must end just once.
  KillTimer(FHandle, kPauseTimer);
  if (!StillHovered()) {
    CancelHint();
    return;
  }
  const std::string text = FControl->Hint;
  ActivateHint(FPlace(CalcHintSize(text)), text);
  // Nothing tells a windowless control that its window went away under the mouse.
  SetTimer(FHandle, kWatchTimer, kWatchInterval, nullptr);
}

void THintWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  RECT client;
  GetClientRect(FHandle, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_INFOBK));
  HGDIOBJ old = SelectObject(dc, FFont ? FFont.Get() : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  const UINT format = TextFormat(FText);
  // A single line is centred over the full height, so only text of several lines needs the padding
  // at the top.
  InflateRect(&client, -kPaddingX, (format & DT_SINGLELINE) ? 0 : -kPaddingY);
  const std::wstring wide = ToWide(FText);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &client, format | DT_VCENTER);
  SelectObject(dc, old);
  EndPaint(FHandle, &ps);
}

LRESULT CALLBACK THintWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null for messages that arrive before the pointer is stored or after the destructor has cleared
  // it, hence the checks below.
  auto* self = reinterpret_cast<THintWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  try {
    switch (msg) {
      case WM_NCHITTEST:
        return HTTRANSPARENT;
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
      case WM_PAINT:
        if (!self) break;
        self->Paint();
        return 0;
      case WM_TIMER:
        if (!self) return 0;
        if (wParam == kPauseTimer) {
          self->PauseEnded();
        } else if (wParam == kWatchTimer && !self->StillHovered()) {
          self->CancelHint();
        }
        return 0;
    }
  } catch (...) {
    HandleCallbackException();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace qv
