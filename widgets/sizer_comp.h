#pragma once
// The geometry of a movable rectangle: where its dashed frame and its eight sizing
// nodes P0..P7 (corners and edge middles, clockwise from the top-left: P0 P1 P2 /
// P3 P4 / P5 P6 P7) sit, the pixels a drag holds, the anchor a node drag keeps fixed,
// the bounds it gives, and the step of a body drag.

#include <array>
#include <string>
#include <utility>

#include "platform/ui/geometry.h"

namespace qv {

// The handles' colours: normal, or selected for keyboard editing.
enum class TNodeColorMode { ncmNormal, ncmSelected };

inline constexpr int kNodeCount = 8;
inline constexpr int kNodeSize = 14;

// The corners of the area a drag from the pixel `press` to the pixel under the
// pointer holds: both pixels belong to it, whichever way the drag goes, so it grows a
// pixel at a time up to the last column and row, which the pointer cannot pass. On the
// pressed pixel's own column (row) it has no width (height). The far corner lies one
// past the last pixel held.
std::pair<TPoint, TPoint> DragCorners(TPoint press, TPoint cursor);

// The four 1-pixel dashed edges of an area, left, right, top and bottom: just outside
// it on every side, so that every pixel it holds shows and none more. A side whose
// outside line would lie off the `shown` pixels (the monitor) lies on the area's
// outermost pixels instead, so that it shows.
std::array<TRect, 4> FrameEdges(const TRect& area, const TRect& shown);

// The node's centre on the owner's rectangle (parent coordinates): on the owner's
// outermost pixels, the right and bottom nodes on its last column and row.
TPoint NodeCentre(int index, const TRect& owner);
// The node control's top-left for a node of w x h.
TPoint NodeTopLeft(int index, const TRect& owner, int w = kNodeSize, int h = kNodeSize);
// The opposite node's name ("P7" for 0 and so on).
std::string NodeCross(int index);
// The pixel of the owner's rectangle that a drag of the node keeps in place: the
// corner pixel (or the column or row) opposite the node.
TPoint NodeAnchor(int index, const TRect& owner);
// The owner's new bounds while the node is dragged to `cursor`: the anchor pixel and
// the one under the pointer both inside, as in a drawing drag (crossing the anchor
// flips the rectangle); top and bottom nodes change only the vertical extent, left
// and right only the horizontal one.
TRect NodeResize(int index, TPoint anchor, TPoint cursor, const TRect& owner);

// The owner's new bounds while the node pressed at `press` is dragged to `cursor`
// (`atPress`: its bounds at the press): the outermost pixel the node sits on follows
// the pointer's movement, so a press without a move changes nothing and a drag from
// the node's centre ends with the pointer's pixel inside.
TRect NodeDragBounds(int index, const TRect& atPress, TPoint press, TPoint cursor);

// Bounds spanned by the press point and the cursor, whichever way the drag goes.
TRect RectFromPoints(int x1, int y1, int x2, int y2);

// The owner's new position after the cursor went from `first` to `last` (screen),
// in the signed 16-bit arithmetic of window coordinates.
TPoint BodyMoveStep(TPoint position, TPoint first, TPoint last);

}  // namespace qv
