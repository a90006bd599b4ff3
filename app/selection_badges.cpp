/*
 * Works purely from its arguments and keeps no state: the position badge is placed first, the
 * upload and save badges follow from its corner, and the size badge depends on the room below the
 * selection.
 */
#include "app/selection_badges.h"

#include <algorithm>

namespace qv {

TSelectionBadges PlaceSelectionBadges(int cx, int cy, int x, int y, const TBadgeSizes& sizes,
                                      int captureAreaHeight, int firstFreeColumn) {
  const int shownX = std::max(x, 0), shownY = std::max(y, 0);
  const int left = std::max(shownX, firstFreeColumn);
  TSelectionBadges b;
  const int above = y - (sizes.SizeHeight + 5);
  b.Pos = {left, above > 0 ? above : shownY + 2};
  b.Upload = {b.Pos.X + sizes.PosWidth + 10, b.Pos.Y};
  b.Save = {b.Upload.X + sizes.UploadWidth + 5, b.Pos.Y};
  const int room = captureAreaHeight - (y + cy + 5);
  int sizeTop = y + cy + 5;
  // With an area of 1080 and badge height 27, y 900 and cy 160 leave room 15, so the badge goes
  // inside at 1031.
  if (room < 0)
    sizeTop = captureAreaHeight - sizes.SizeHeight - 2;
  else if (room < sizes.SizeHeight)
    sizeTop = y + cy - sizes.SizeHeight - 2;
  b.Size = {left, sizeTop};
  b.PosCaption = "    " + std::to_string(shownX) + " x " + std::to_string(shownY);
  b.SizeCaption = "    " + std::to_string(cx) + " x " + std::to_string(cy);
  return b;
}

}  // namespace qv
