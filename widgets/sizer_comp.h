#pragma once
// The geometry of a movable rectangle's eight sizing nodes P0..P7 (corners and edge
// middles, clockwise from the top-left: P0 P1 P2 / P3 P4 / P5 P6 P7): where each
// sits, the anchor a drag of it keeps fixed, the bounds the drag gives, and the
// step of a body drag.

#include <string>

#include "platform/ui/geometry.h"

namespace qv {

// The handles' colours: normal, or selected for keyboard editing.
enum class TNodeColorMode { ncmNormal, ncmSelected };

inline constexpr int kNodeCount = 8;
inline constexpr int kNodeSize = 14;

// The node's centre on the owner's rectangle (parent coordinates); the right and
// bottom nodes sit one pixel past the last column and row.
TPoint NodeCentre(int index, const TRect& owner);
// The node control's top-left for a node of w x h.
TPoint NodeTopLeft(int index, const TRect& owner, int w = kNodeSize, int h = kNodeSize);
// The opposite node's name ("P7" for 0 and so on).
std::string NodeCross(int index);
// The point of the owner's rectangle that a drag of the node keeps in place.
TPoint NodeAnchor(int index, const TRect& owner);
// The owner's new bounds while the node is dragged to `cursor`: corners span anchor
// and cursor (crossing the anchor flips the rectangle), top and bottom nodes change
// only the vertical extent, left and right only the horizontal one.
TRect NodeResize(int index, TPoint anchor, TPoint cursor, const TRect& owner);

// Bounds spanned by the press point and the cursor, whichever way the drag goes.
TRect RectFromPoints(int x1, int y1, int x2, int y2);

// The owner's new position after the cursor went from `first` to `last` (screen),
// in the signed 16-bit arithmetic of window coordinates.
TPoint BodyMoveStep(TPoint position, TPoint first, TPoint last);

}  // namespace qv
