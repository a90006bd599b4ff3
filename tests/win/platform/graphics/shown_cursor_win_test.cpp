#include "platform/graphics/shown_cursor_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "platform/ui/geometry.h"
#include "tests/support/cursor_ground_win.h"

namespace qv::test {
namespace {

// The arrow over a window of ours (Wine gives a cursor only over a window that sets one) is
// read where the pointer is less its hot spot, at the size of its own bitmaps.
TEST(ShownCursor, ReadsTheArrowWhereThePointerIsAtItsSize) {
  TShownCursor cursor;
  {
    TArrowGround ground;
    ASSERT_NE(ground.Handle(), nullptr);
    ASSERT_TRUE(MoveCursorTo(300, 200));
    ASSERT_TRUE(cursor.Read());
  }
  ICONINFO arrow{};
  ASSERT_TRUE(GetIconInfo(LoadCursorW(nullptr, IDC_ARROW), &arrow));
  BITMAP bitmap{};
  GetObjectW(arrow.hbmColor ? arrow.hbmColor : arrow.hbmMask, sizeof(bitmap), &bitmap);
  const int height = arrow.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
  if (arrow.hbmMask) DeleteObject(arrow.hbmMask);
  if (arrow.hbmColor) DeleteObject(arrow.hbmColor);
  EXPECT_NE(cursor.Icon(), nullptr);
  EXPECT_EQ(cursor.TopLeft(), (TPoint{300 - static_cast<int>(arrow.xHotspot),
                                      200 - static_cast<int>(arrow.yHotspot)}));
  EXPECT_EQ(cursor.Width(), bitmap.bmWidth);
  EXPECT_EQ(cursor.Height(), height);
  EXPECT_GT(cursor.Width(), 0);
  EXPECT_GT(cursor.Height(), 0);
}

}  // namespace
}  // namespace qv::test
