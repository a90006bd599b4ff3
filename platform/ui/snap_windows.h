#pragma once
// The top-level windows a selection can snap to: which windows are offered and
// with what rectangle. Both capture screens list them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"

namespace qv {

struct TWindowProp {
  TRect WinRect;
  std::string WinText;   // at most 254 characters
  std::string WinClass;  // at most 24 characters
  uintptr_t WinHwnd = 0;
};
// Topmost first, in screen coordinates, cut to what can be snapped.
using TWindowProps = std::vector<TWindowProp>;

// The window style bits the filter looks at (the values of the Win32 constants).
inline constexpr uint32_t kStyleMinimize = 0x20000000;  // WS_MINIMIZE
inline constexpr uint32_t kStyleMaximize = 0x01000000;  // WS_MAXIMIZE
inline constexpr uint32_t kExStyleToolWindow = 0x80;    // WS_EX_TOOLWINDOW
inline constexpr uint32_t kExStyleAppWindow = 0x40000;  // WS_EX_APPWINDOW
inline constexpr int kWindowTextLimit = 254;
inline constexpr int kWindowClassLimit = 24;

// A visible window that is neither minimised nor a tool window without the
// app-window style, and not one of ours (the program never snaps to itself).
bool IsSnapCandidate(bool visible, uint32_t style, uint32_t exStyle, bool ownWindow);

// The part of a window that a selection can take: its rectangle cut to the capture
// area, and a maximised window's also to its monitor (its frame overhangs onto the
// neighbours). Nothing when no part of it lies in the area.
std::optional<TRect> SnapRect(const TRect& window, const TRect& captureArea,
                              const TRect* maximizedOnMonitor);

// The first listed window whose rectangle holds the point, edges included; -1 for none.
int FindWindowAt(const TWindowProps& windows, TPoint point);

}  // namespace qv
