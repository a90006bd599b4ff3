#include "platform/graphics/shown_cursor_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The arrow over a window of ours (Wine gives a cursor only over a window that sets one) is
// read where the pointer is less its hot spot, at the size of its own bitmaps.
TEST(ShownCursor, ReadsTheArrowWhereThePointerIsAtItsSize) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = L"QvShownCursorGround";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                                500, 400, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  TShownCursor cursor;
  bool there = false;
  for (int i = 0; i < 300 && !there; ++i) {
    if (i % 50 == 0) {
      SetCursorPos(300, 200);
      MoveMouse(300, 200);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    POINT at{};
    there = GetCursorPos(&at) && at.x == 300 && at.y == 200 && cursor.Read();
    if (!there) Sleep(10);
  }
  DestroyWindow(window);
  ASSERT_TRUE(there) << "no cursor at (300, 200)";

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
