/*
 * Takes a private copy of the visible cursor's icon and derives its screen position and size,
 * replacing the previous copy at each successful copy.
 */
#include "platform/graphics/shown_cursor_win.h"

namespace qv {

TShownCursor::~TShownCursor() {
  if (FIcon) DestroyIcon(FIcon);
}

bool TShownCursor::Read() {
  CURSORINFO cursor{};
  cursor.cbSize = sizeof(cursor);
  if (!GetCursorInfo(&cursor) || cursor.flags != CURSOR_SHOWING) return false;
  HICON icon = CopyIcon(cursor.hCursor);
  if (!icon) return false;
  // The old icon goes only once a new copy exists, so a failure before this point leaves the
  // earlier state whole.
  if (FIcon) DestroyIcon(FIcon);
  FIcon = icon;
  ICONINFO info{};
  if (!GetIconInfo(FIcon, &info)) return false;
  FTopLeft = {cursor.ptScreenPos.x - static_cast<int>(info.xHotspot),
              cursor.ptScreenPos.y - static_cast<int>(info.yHotspot)};
  BITMAP bitmap{};
  if (GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap)) {
    FWidth = bitmap.bmWidth;
    // Without a colour bitmap the mask stacks both halves, so 32 x 64 means a 32 x 32 cursor.
    FHeight = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;  // AND and XOR halves
  } else {
    FWidth = FHeight = 0;
  }
  // Both bitmaps are the caller's to free.
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return true;
}

}  // namespace qv
