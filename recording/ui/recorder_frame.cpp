/*
 * Computes the recording frame's and bar's rectangles and the countdown's digit sizes from plain
 * numbers, with no window calls and no state.
 */
#include "recording/ui/recorder_frame.h"

#include <algorithm>
#include <cmath>

namespace qv {

TRect FrameBoundsFor(const TRect& area) {
  return {area.Left - FrameBorderWidth, area.Top - FrameBorderWidth, area.Right + FrameBorderWidth,
          area.Bottom + FrameBorderWidth};
}

std::optional<TRect> ControlBarBounds(const TRect& frame, const TRect& monitor, int barHeight) {
  // Room of exactly barHeight is enough, and above wins when both sides fit.
  if (frame.Top - monitor.Top >= barHeight)
    return TRect::Bounds(frame.Left, frame.Top - barHeight, frame.Width(), barHeight);
  if (monitor.Bottom - frame.Bottom >= barHeight)
    return TRect::Bounds(frame.Left, frame.Bottom, frame.Width(), barHeight);
  return std::nullopt;
}

int InflateValFor(int clientWidth, int clientHeight) {
  return clientWidth <= 800 || clientHeight <= 600 ? 17 : 35;
}

int FontSizeFor(const TRect& rect, double percent) {
  return static_cast<int>(std::ceil(percent * std::min(rect.Width(), rect.Height())));
}

int MaxCountDownFontSize(const TRect& client, int inflateVal) {
  const int limit = std::min(client.Width(), client.Height());
  if (limit <= 0 || inflateVal <= 0) return 0;
  TRect r = client;
  int previous = 0;
  // Grows the rectangle until the next size would reach the limit. A 100 x 100 client with a step
  // of 17 gives 59, 67, 76, 84, 93, then 101, so 93 is returned.
  for (;;) {
    r.Right += inflateVal;
    r.Bottom += inflateVal;
    const int s = FontSizeFor(r);
    if (s >= limit) return previous;
    previous = s;
  }
}

}  // namespace qv
