/*
 * Runs a timer on a message-only window of its own. Each changed setting goes through Update,
 * which stops the running timer and starts another only if it is enabled, has a nonzero interval
 * and has a handler. WM_TIMER then reaches WindowProc, which finds the object through the window's
 * user data.
 */
#include "platform/ui/timer_win.h"

#include "platform/os/sys_error_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/utility_window_win.h"

namespace qv {

namespace {
constexpr wchar_t kClassName[] = L"TTimerWindow";
constexpr UINT_PTR kTimerId = 1;
}  // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
  FWindow = CreateUtilityWindow(kClassName, WindowProc, 0, 0, HWND_MESSAGE, this);
}

TTimer::~TTimer() {
  // Cleared first, so messages that arrive during destruction find no object.
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
  KillTimer(FWindow, kTimerId);
  DestroyWindow(FWindow);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  Update();
}

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  Update();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = std::move(handler);
  Update();
}

void TTimer::Update() {
  KillTimer(FWindow, kTimerId);
  // The new timer counts a full interval from here; time already waited is lost.
  if (FEnabled && FInterval > 0 && FOnTimer)
    if (!SetTimer(FWindow, kTimerId, FInterval, nullptr)) throw EOSError(GetLastError());
}

LRESULT CALLBACK TTimer::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    if (auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      TReleaseQueue::TDepthGuard depth;
      // No exception may leave a callback that the system calls.
      try {
        // A copy: the handler may replace itself or destroy the timer.
        TNotifyEvent handler = timer->FOnTimer;
        if (timer->FEnabled && handler) handler(timer);
      } catch (...) {
        HandleCallbackException();
      }
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace qv
