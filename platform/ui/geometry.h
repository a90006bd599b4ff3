#pragma once
// Points, sizes and rectangles in pixels, as the controls use them (right and bottom exclusive).

#include <algorithm>

namespace qv {

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A width and a height in pixels.
struct TSize {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  static TRect Bounds(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
  }
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  bool Intersects(const TRect& r) const {
    return std::max(Left, r.Left) < std::min(Right, r.Right) &&
           std::max(Top, r.Top) < std::min(Bottom, r.Bottom);
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Where a rectangle of `size` that a drag would move to `to` stays whole inside an area of
// `area` at (0, 0); one larger than the area keeps to its top-left.
inline TPoint KeepInside(TPoint to, TSize size, TSize area) {
  const auto keep = [](int at, int length, int room) {
    return std::max(0, std::min(at, room - length));
  };
  return {keep(to.X, size.cx, area.cx), keep(to.Y, size.cy, area.cy)};
}

}  // namespace qv
