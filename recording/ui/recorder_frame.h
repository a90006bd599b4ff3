#pragma once
// The recording frame's and control bar's geometry: the frame around the area,
// where the bar goes (above, below or nowhere on the area's monitor), and the
// sizes of the 3-2-1 countdown's digits.

#include <optional>

#include "platform/ui/geometry.h"

namespace qv {

inline constexpr int FrameBorderWidth = 3;
inline constexpr int kControlBarHeight = 25;
inline constexpr double kCountDownFontPercent = 0.5;

// The frame window's bounds around an area (screen coordinates).
TRect FrameBoundsFor(const TRect& area);

// The control bar's bounds for a frame on `monitor`: above the frame when it fits
// there, else below it, else none (the recording runs without a bar).
std::optional<TRect> ControlBarBounds(const TRect& frame, const TRect& monitor,
                                      int barHeight = kControlBarHeight);

// The growth of the digit's rectangle per drawn step: smaller on small areas.
int InflateValFor(int clientWidth, int clientHeight);
// A digit's em size for its rectangle: half its smaller side, rounded up.
int FontSizeFor(const TRect& rect, double percent = kCountDownFontPercent);
// The largest em size a digit reaches on `client` before it fills the smaller side
// (0 when even the first step does).
int MaxCountDownFontSize(const TRect& client, int inflateVal);

}  // namespace qv
