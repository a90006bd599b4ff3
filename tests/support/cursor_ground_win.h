#pragma once
// For the tests that read the mouse cursor: Wine gives a cursor only over a window that sets
// one, and moves it with input. A top-most window with the arrow, and a pointer move that
// waits until this process sees the cursor there.

#include <windows.h>

#include "tests/support/ui_test_support_win.h"

namespace qv::test {

// Covers (0, 0)-(500, 400) of the screen while it lives.
class TArrowGround {
 public:
  TArrowGround() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"QvCursorGround";
    RegisterClassW(&wc);
    FWindow = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                              500, 400, nullptr, nullptr, wc.hInstance, nullptr);
  }
  TArrowGround(const TArrowGround&) = delete;
  TArrowGround& operator=(const TArrowGround&) = delete;
  ~TArrowGround() {
    if (FWindow) DestroyWindow(FWindow);
  }
  HWND Handle() const { return FWindow; }

 private:
  HWND FWindow = nullptr;
};

// Moves the pointer by input and pumps until this process sees it there with a cursor.
inline bool MoveCursorTo(int x, int y) {
  for (int i = 0; i < 300; ++i) {
    if (i % 50 == 0) {
      SetCursorPos(x, y);
      MoveMouse(x, y);
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    CURSORINFO cursor{};
    cursor.cbSize = sizeof(cursor);
    if (GetCursorInfo(&cursor) && cursor.hCursor && cursor.ptScreenPos.x == x &&
        cursor.ptScreenPos.y == y)
      return true;
    Sleep(10);
  }
  return false;
}

}  // namespace qv::test
