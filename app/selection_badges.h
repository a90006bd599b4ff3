#pragma once
// Where the editor's badges go around the selection: the position badge above it
// (inside when there is no room), the upload and save badges beside that, the
// size badge below it (inside its bottom, or on the area's bottom, when there is
// no room), clear of the tool box, and their captions.

#include <string>

#include "platform/ui/geometry.h"

namespace qv {

struct TBadgeSizes {
  int PosWidth = 100;
  int SizeHeight = 27;
  int UploadWidth = 36;
};

struct TSelectionBadges {
  TPoint Pos, Upload, Save, Size;  // top-left corners
  std::string PosCaption, SizeCaption;
};

// For a selection of cx x cy at (x, y) on an area `captureAreaHeight` high; a
// negative coordinate shows as 0. The badges start at `firstFreeColumn` or right of
// it: what lies left of it (the tool box) would cover them.
TSelectionBadges PlaceSelectionBadges(int cx, int cy, int x, int y, const TBadgeSizes& sizes,
                                      int captureAreaHeight, int firstFreeColumn = 0);

}  // namespace qv
