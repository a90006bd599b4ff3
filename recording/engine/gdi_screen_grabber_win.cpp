#include "recording/engine/gdi_screen_grabber_win.h"

#include <cstring>
#include <stdexcept>

#include "platform/graphics/gdi_objects_win.h"

namespace qv {

TCustomGDIScreenGrabber::~TCustomGDIScreenGrabber() {
  if (FIcon) DestroyIcon(FIcon);
}

void TCustomGDIScreenGrabber::CopyScreen(int left, int top, TFrameBitmap& target, bool withCursor) {
  const int width = target.Width(), height = target.Height();
  if (FSection.Width() != width || FSection.Height() != height)
    FSection = TDibSection(width, height);
  if (FSection.Empty()) throw std::runtime_error("Screen bitmap cannot be created");
  TWindowDC screen;
  TMemoryDC memory(screen.Get());
  if (!screen || !memory) throw std::runtime_error("Screen cannot be read");
  {
    TSelectObject select(memory.Get(), FSection.Handle());
    if (!BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), left, top, SRCCOPY | CAPTUREBLT))
      throw std::runtime_error("Screen cannot be read");
    if (withCursor) DrawCursor(memory.Get(), left, top);
    GdiFlush();
  }
  const TPixelView& pixels = FSection.View();
  for (int y = 0; y < height; ++y)
    std::memcpy(target.ScanLine(y), pixels.Row(y), static_cast<size_t>(width) * 4);
}

// A cursor that cannot be read, copied or described is not drawn.
void TCustomGDIScreenGrabber::DrawCursor(HDC dc, int left, int top) {
  CURSORINFO cursor{};
  cursor.cbSize = sizeof(cursor);
  if (!GetCursorInfo(&cursor) || cursor.flags != CURSOR_SHOWING) return;
  HICON icon = CopyIcon(cursor.hCursor);
  if (!icon) return;
  if (FIcon) DestroyIcon(FIcon);
  FIcon = icon;
  ICONINFO info{};
  if (!GetIconInfo(FIcon, &info)) return;
  DrawIconEx(dc, cursor.ptScreenPos.x - static_cast<int>(info.xHotspot) - left,
             cursor.ptScreenPos.y - static_cast<int>(info.yHotspot) - top, FIcon, 0, 0, 0, nullptr,
             DI_NORMAL);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
}

}  // namespace qv
