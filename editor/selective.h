#pragma once
// The selection rectangle's arithmetic: which part of the capture it shows where.

#include "platform/ui/geometry.h"

namespace qv {

// The capture pixels a selection shows: the W x H block at (X, Y) of the capture
// goes to (Dx, Dy) of the selection. Only what lies inside both; W or H 0 for none.
struct TCopyRect {
  int Dx = 0, Dy = 0, X = 0, Y = 0, W = 0, H = 0;
  friend bool operator==(const TCopyRect&, const TCopyRect&) = default;
};
TCopyRect SelectionCopyRect(const TRect& selection, int captureWidth, int captureHeight);

// Where a body drag puts a selection of `size` whose top-left it would move to `to`:
// no further than the capture area's edges, so that it never holds pixels that were not
// captured. One larger than the area keeps to its top-left.
TPoint KeepSelectionInArea(TPoint to, TSize size, int captureWidth, int captureHeight);

}  // namespace qv
