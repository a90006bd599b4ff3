/*
 * Writes dashed edges, copies pixel rectangles and finds the box of visible pixels, all directly
 * on pixel views. Both dash methods cap the size with Limited and pass each edge to DrawRun, which
 * takes its pattern from DashSegments. Dashes falling outside the view are skipped, while a copy
 * that leaves either view throws. Nothing is kept between calls.
 */
#include "widgets/drawing_routines.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qv {

std::vector<TDashSegment> DashSegments(int length, int dash) {
  std::vector<TDashSegment> segments;
  if (dash <= 0 || length <= 0) return segments;
  const int e = length % dash;
  const int half = e / 2;
  // An odd remainder cannot be split evenly: 5 gives 2 and 3, 7 gives 4 and 3, and 1 gives 0 and
  // 1.
  const int s = (e % 2 == 0) ? half : half + half % 2;  // e / 2, halves to the even one
  const int t = e - s;
  // Length 20 with dash 6 leaves 2, so s and t are 1, n is 5 and the dashes are 6, 1, 6, 1, 6.
  const int n = (length - e) / dash + (s > 0) + (t > 0);
  int left = length;
  for (int k = 0; k < n && left > 0; ++k) {
    int len = dash;
    if (k == 0)
      len = dash;
    else if (k == 1)
      len = s > 0 ? s : dash;
    else if (k == n - 2)
      len = t > 0 ? t : dash;
    // Short runs have no room for every full dash: length 7 with dash 5 gives 5, 1 and then 1
    // instead of 5.
    len = std::min(len, left);
    // Colours alternate, but the last dash is forced to the first colour: length 8 with dash 4
    // gives two dashes of the same colour.
    segments.push_back({len, k % 2 == 1 && k != n - 1});
    left -= len;
  }
  return segments;
}

namespace {

uint32_t DashPixel(TColor c) {  // blue, green, red of the colour, alpha 0
  return MakePixel(0, c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
}

// A run from (x, y) along +x (horizontal) or +y; pixels outside the view are skipped.
void DrawRun(const TPixelView& dest, int x, int y, int length, bool horizontal,
             const TDrawRectangleRef& ref) {
  const uint32_t first = DashPixel(ref.FirstColor), second = DashPixel(ref.SecondColor);
  int offset = 0;
  for (const TDashSegment& seg : DashSegments(length, ref.w_dash)) {
    const uint32_t value = seg.Second ? second : first;
    // The offset also advances over skipped pixels, so clipping does not shift the pattern.
    for (int i = 0; i < seg.Length; ++i, ++offset) {
      const int px = horizontal ? x + offset : x, py = horizontal ? y : y + offset;
      if (px >= 0 && py >= 0 && px < dest.Width && py < dest.Height) dest.At(px, py) = value;
    }
  }
}

TDrawRectangleRef Limited(const TPixelView& dest, TDrawRectangleRef ref) {
  // Only the size is capped; with x or y above 0 the box can still pass the view's edge, where
  // DrawRun skips the pixels.
  ref.w = std::min(ref.w, dest.Width);
  ref.h = std::min(ref.h, dest.Height);
  return ref;
}

}  // namespace

void TDrawClass::DrawImageToDest(int dx, int dy, int x, int y, int w, int h,
                                 const TPixelView& source, const TPixelView& dest) const {
  for (int i = 0; i < h; ++i) {
    if (y + i < 0 || y + i >= source.Height || !source.TopRow) throw std::runtime_error("Err:1");
    if (dy + i < 0 || dy + i >= dest.Height || !dest.TopRow) throw std::runtime_error("Err:2");
    // A negative w must be caught here, before it is converted to size_t for the byte count.
    if (w < 0 || x < 0 || dx < 0 || x + w > source.Width || dx + w > dest.Width)
      throw std::runtime_error("Err:3");
    std::memmove(dest.Row(dy + i) + dx, source.Row(y + i) + x, static_cast<size_t>(w) * 4);
  }
}

void TDrawClass::DrawRectangleDash(const TPixelView& dest, const TDrawRectangleRef& ref) const {
  if (dest.Empty()) return;
  const TDrawRectangleRef r = Limited(dest, ref);
  DrawRun(dest, r.x, r.y, r.w, true, r);
  // The last row belongs to the box: y 5 with h 10 puts the bottom edge on row 14.
  DrawRun(dest, r.x, r.y + r.h - 1, r.w, true, r);
  DrawRun(dest, r.x, r.y, r.h, false, r);
  DrawRun(dest, r.x + r.w - 1, r.y, r.h, false, r);
}

void TDrawClass::DrawLineDash(const TPixelView& dest, const TDrawRectangleRef& ref, bool top,
                              bool left) const {
  if (dest.Empty()) return;
  const TDrawRectangleRef r = Limited(dest, ref);
  if (top) DrawRun(dest, r.x, r.y, r.w, true, r);
  if (left) DrawRun(dest, r.x, r.y, r.h, false, r);
}

bool GetOpaqueBounds(const TPixelView& image, TRealSize& bounds) {
  bounds = {};
  // Opaque pixels at (2, 3) and (5, 7) give x 2, y 3, mx 5, my 7, w 4 and h 5; mx stays -1 when
  // none is found.
  int x = image.Width, y = image.Height, mx = -1, my = -1;
  for (int row = 0; row < image.Height; ++row) {
    const uint32_t* p = image.Row(row);
    int first = -1, last = -1;
    for (int col = 0; col < image.Width; ++col)
      if (PixelAlpha(p[col]) != 0) {
        if (first < 0) first = col;
        last = col;
      }
    if (first < 0) continue;
    x = std::min(x, first);
    mx = std::max(mx, last);
    y = std::min(y, row);
    my = row;
  }
  if (mx < 0) return false;
  bounds = {x, y, mx, my, mx - x + 1, my - y + 1};
  return true;
}

}  // namespace qv
