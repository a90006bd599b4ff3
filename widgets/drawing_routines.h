#pragma once
// Pixel routines shared by the editor, the monitor pages and the recording frame:
// rectangle copies, two-colour dashed edges and the box of the opaque pixels.
// They work on 32-bit pixel views (blue, green, red, alpha in memory).

#include <cstdint>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "platform/ui/colors.h"

namespace qv {

struct TDrawRectangleRef {
  int x = 0, y = 0, w = 0, h = 0;
  uint8_t w_dash = 0;  // dash length in pixels; 0 draws nothing
  TColor FirstColor = clBlack;
  TColor SecondColor = clWhite;
};

// The box of the opaque pixels: columns x..mx and rows y..my (inclusive), w × h.
struct TRealSize {
  int x = -1, y = -1, mx = 0, my = 0, w = 0, h = 0;
};

// One dash of a run: its length and whether it takes the second colour.
struct TDashSegment {
  int Length;
  bool Second;
  friend bool operator==(const TDashSegment&, const TDashSegment&) = default;
};

// The dashes of a run of `length` pixels with dash length `dash`: the remainder is
// split between a short dash after the first and one before the last, both ends
// are in the first colour. Empty for a dash length of 0.
std::vector<TDashSegment> DashSegments(int length, int dash);

class TDrawClass {
 public:
  // Copies the W × H rectangle at (X, Y) of `source` to (Dx, Dy) of `dest`, row by
  // row from the top. A source row outside the source fails with "Err:1", a
  // destination row with "Err:2", columns outside either row with "Err:3"; rows
  // copied before stay copied.
  void DrawImageToDest(int dx, int dy, int x, int y, int w, int h, const TPixelView& source,
                       const TPixelView& dest) const;
  // The outline of the rectangle in dashes; pixels get the colour with alpha 0.
  void DrawRectangleDash(const TPixelView& dest, const TDrawRectangleRef& ref) const;
  // Only the top edge (ATop) and/or the left edge (ALeft).
  void DrawLineDash(const TPixelView& dest, const TDrawRectangleRef& ref, bool top,
                    bool left) const;
};

// The box of the pixels whose alpha is not 0. False when there is none; the box
// then has w = h = 0 (and x = y = -1), so that callers skip the image.
bool GetOpaqueBounds(const TPixelView& image, TRealSize& bounds);

}  // namespace qv
