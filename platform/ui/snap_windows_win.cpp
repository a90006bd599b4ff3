/*
 * Walks the top-level windows from the top of the Z order down and fills the caller's list in that
 * order. The callback receives its settings through a TEnumState, filters by style and process,
 * cuts the frame to the area, and only then reads title and class name.
 */
#include "platform/ui/snap_windows_win.h"

#include <dwmapi.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/text/wide_win.h"

namespace qv {

namespace {

TRect FromRECT(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// The visible frame without the invisible resize border where the system knows it.
RECT WindowFrameRect(HWND hwnd) {
  RECT r{};
  // On failure the rectangle stays all zero, which SnapRect drops as empty.
  if (!GetWindowRect(hwnd, &r)) return r;
  BOOL composition = FALSE;
  RECT frame;
  // The frame is copied only after both calls succeed, since it is uninitialised until then;
  // otherwise the plain window rectangle stands.
  if (SUCCEEDED(DwmIsCompositionEnabled(&composition)) && composition &&
      SUCCEEDED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof(frame))))
    r = frame;
  return r;
}

struct TEnumState {
  TRect Area;
  DWORD Process;
  TWindowProps* List;
};

BOOL CALLBACK EnumWindowProc(HWND hwnd, LPARAM data) {
  auto& state = *reinterpret_cast<TEnumState*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  const auto style = static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_STYLE));
  const auto exStyle = static_cast<uint32_t>(GetWindowLongW(hwnd, GWL_EXSTYLE));
  // TRUE skips just this window; FALSE would end the whole enumeration.
  if (!IsSnapCandidate(IsWindowVisible(hwnd) != FALSE, style, exStyle, process == state.Process))
    return TRUE;
  TRect monitor;
  const TRect* maximizedOn = nullptr;
  if (style & WS_MAXIMIZE) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // If the monitor is not known, maximizedOn stays null and the window is cut to the capture
    // area alone.
    if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) {
      monitor = FromRECT(info.rcMonitor);
      maximizedOn = &monitor;
    }
  }
  const std::optional<TRect> rect =
      SnapRect(FromRECT(WindowFrameRect(hwnd)), state.Area, maximizedOn);
  if (!rect) return TRUE;
  TWindowProp prop;
  prop.WinRect = *rect;
  // GetWindowTextW reads another process's title without sending to it, so a hung
  // window cannot stall the capture.
  // (GetWindowTextLength would send WM_GETTEXTLENGTH.)
  wchar_t text[kWindowTextLimit + 1] = {};
  // The size passed counts the terminating null, so 254 characters remain; a failure returns 0 and
  // gives an empty title.
  const int length = GetWindowTextW(hwnd, text, kWindowTextLimit + 1);
  prop.WinText = FromWide(std::wstring_view(text, std::max(length, 0)));
  wchar_t cls[kWindowClassLimit + 1] = {};
  const int n = GetClassNameW(hwnd, cls, kWindowClassLimit + 1);
  prop.WinClass = FromWide(std::wstring_view(cls, std::max(n, 0)));
  prop.WinHwnd = reinterpret_cast<uintptr_t>(hwnd);
  state.List->push_back(std::move(prop));
  return TRUE;
}

}  // namespace

void ListSnapWindows(const TRect& area, TWindowProps& list) {
  list.clear();
  TEnumState state{area, GetCurrentProcessId(), &list};
  // EnumWindows returns only after the last callback, so the state can live on this stack frame.
  EnumWindows(EnumWindowProc, reinterpret_cast<LPARAM>(&state));
}

}  // namespace qv
