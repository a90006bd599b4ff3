// The tiles that cover a rectangle: from its top-left corner, cut at its right and bottom
// edges, none for a tile without area.
#include "recording/gif/gif_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

std::string Corners(const TGIFRect& rect, int width, int height) {
  std::string result;
  ForEachTileCorner(rect, width, height, [&](int x, int y) {
    result += std::to_string(x) + "," + std::to_string(y) + " ";
  });
  return result;
}

TEST(GIFCanvas, TilesCoverTheRectangleFromItsCorner) {
  struct Case {
    TGIFRect Rect;
    int Width, Height;
    const char* Corners;
  };
  const Case cases[] = {
      {{0, 0, 4, 2}, 2, 2, "0,0 2,0 "},
      {{10, 20, 15, 23}, 2, 2, "10,20 12,20 14,20 10,22 12,22 14,22 "},  // the last ones cut
      {{-3, -3, 1, 1}, 4, 4, "-3,-3 "},
      {{0, 0, 5, 5}, 5, 5, "0,0 "},
      {{0, 0, 3, 3}, 0, 2, ""},
      {{0, 0, 0, 3}, 2, 2, ""},  // no area
      {{5, 5, 2, 2}, 1, 1, ""},  // upside down
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Corners(c.Rect, c.Width, c.Height), c.Corners)
        << c.Rect.Left << "," << c.Rect.Top << " " << c.Rect.Right << "," << c.Rect.Bottom;
  }
}

}  // namespace
}  // namespace qv
