// An animation painted into a window by a threaded painter, and grabbed from the window: the
// last picture, stretched and tiled.
#include "recording/gif/gif_painter_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "recording/gif/gif_image.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Two frames of 2 x 2: red everywhere, then blue in the left column over it.
void MakeAnimation(TGIFImage& image) {
  const TGIFColor colors[] = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
  image.GlobalColorMap().ImportColorMap(colors, 3);
  for (int i = 0; i < 2; ++i) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetFrameBounds(0, 0, i == 0 ? 2 : 1, 2);
    for (int64_t p = 0; p < frame->DataSize(); ++p) frame->Data()[p] = static_cast<uint8_t>(i);
    auto gce = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    gce->SetDelay(1);
    frame->Extensions().Add(std::move(gce));
    image.Add(std::move(frame));
  }
}

// 0x00RRGGBB of the window's pixel.
uint32_t Grab(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

bool Near(uint32_t pixel, uint32_t expected) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                 static_cast<int>((expected >> shift) & 0xFF)) > 8) {
      return false;
    }
  }
  return true;
}

TEST(GIFPainterWin, AnAnimationIsPaintedIntoAWindow) {
  (void)MainThread();
  HWND window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 20, 20, 200,
                                100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  UpdateWindow(window);
  struct Case {
    bool Tile;
    TGIFRect Rect;
    // (x, y) and the colour there, 0x00RRGGBB
    int X, Y;
    uint32_t Color;
  };
  const Case cases[] = {
      {false, {0, 0, 100, 100}, 25, 50, 0x0000FF},  // stretched: left half blue
      {false, {0, 0, 100, 100}, 75, 50, 0xFF0000},
      {true, {100, 0, 200, 100}, 100, 0, 0x0000FF},  // tiles of 2 x 2 from the corner
      {true, {100, 0, 200, 100}, 101, 1, 0xFF0000},
      {true, {100, 0, 200, 100}, 198, 97, 0x0000FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.X) + ", " + std::to_string(c.Y));
    TGIFImage image;
    MakeAnimation(image);
    image.SetAnimationSpeed(1000);
    bool ended = false;
    image.OnEndPaint = [&](TGIFPersistent*) { ended = true; };
    TGIFPainter* painter =
        image.Paint(WindowDraw(window, c.Rect, c.Tile), {goAsync, goAnimate, goTransparent});
    ASSERT_NE(painter, nullptr);
    ASSERT_TRUE(MainThread().WaitServing([&] { return ended; }, 10s));
    painter->Finish();
    GdiFlush();
    EXPECT_TRUE(Near(Grab(window, c.X, c.Y), c.Color)) << std::hex << Grab(window, c.X, c.Y);
    image.PaintStop();
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace qv
