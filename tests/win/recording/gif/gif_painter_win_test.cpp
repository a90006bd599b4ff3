// Animations painted into a window and grabbed from the screen: by a threaded painter (the
// last picture, stretched and tiled), and by the image drawing itself from WM_PAINT through its
// cached bitmap and straight onto the window, compared with the compositor's picture; the
// canvases' check; a synchronous play that keeps the thread's messages flowing.
#include "recording/gif/gif_painter_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "recording/gif/gif_compositor.h"
#include "recording/gif/gif_image.h"
#include "recording/gif/gif_image_win.h"
#include "tests/support/ui_test_support_win.h"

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

// 40 x 30 pixels in four frames: stripes over the whole screen, then a red square cleared to
// what lies under the image, a green checkerboard (half transparent) put back to the picture
// before it, and a blue square that stays.
void MakeStage(TGIFImage& image) {
  const TGIFColor colors[] = {{240, 200, 40}, {40, 160, 220}, {220, 30, 30},
                              {30, 200, 60},  {20, 40, 230},  {0, 0, 0}};
  image.GlobalColorMap().ImportColorMap(colors, 6);
  struct Part {
    int Left, Top, Width, Height;
    TDisposalMethod Disposal;
    uint8_t Color;
  };
  const Part parts[] = {{0, 0, 40, 30, dmNone, 0},
                        {4, 4, 12, 10, dmBackground, 2},
                        {14, 8, 16, 14, dmPrevious, 3},
                        {26, 18, 10, 8, dmNone, 4}};
  for (const Part& p : parts) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->SetFrameBounds(p.Left, p.Top, p.Width, p.Height);
    for (int y = 0; y < p.Height; ++y) {
      for (int x = 0; x < p.Width; ++x) {
        uint8_t index = p.Color;
        if (p.Color == 0) index = (x / 5) % 2;               // stripes
        if (p.Color == 3 && (x / 2 + y / 2) % 2) index = 5;  // transparent squares
        frame->Data()[y * p.Width + x] = index;
      }
    }
    auto gce = std::make_unique<TGIFGraphicControlExtension>(frame.get());
    gce->SetDelay(4);
    gce->SetDisposal(p.Disposal);
    if (p.Color == 3) {
      gce->SetTransparent(true);
      gce->SetTransparentColorIndex(5);
    }
    frame->Extensions().Add(std::move(gce));
    image.Add(std::move(frame));
  }
}

constexpr COLORREF WindowColor = RGB(128, 128, 128);
constexpr int StageWidth = 40, StageHeight = 30;

// A window that draws the image in its WM_PAINT, on its paint DC or on a canvas kept for it,
// as a picture control does.
struct TStageWindow {
  HWND Handle = nullptr;
  TGIFImage* Image = nullptr;
  TGIFRect Place;
  TWindowCanvas* Direct = nullptr;  // set: drawn on it rather than on the paint DC

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TStageWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_PAINT && self && self->Image) {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      TDCCanvas canvas(ps.hdc);
      self->Image->Draw(self->Direct ? static_cast<TGIFCanvas&>(*self->Direct) : canvas,
                        self->Place);
      EndPaint(hwnd, &ps);
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
};

class GIFImageDrawWin : public test::TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    GIFImageModuleStart();
    WNDCLASSW wc{};
    wc.lpfnWndProc = TStageWindow::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvGIFStage";
    wc.hbrBackground = CreateSolidBrush(WindowColor);
    RegisterClassW(&wc);
    Stage.Handle = CreateWindowExW(WS_EX_TOPMOST, L"QvGIFStage", L"", WS_POPUP, Left, Top, 320, 240,
                                   nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(Stage.Handle, nullptr);
    SetWindowLongPtrW(Stage.Handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Stage));
  }
  void TearDown() override {
    Stage.Image = nullptr;
    DestroyWindow(Stage.Handle);
    UnregisterClassW(L"QvGIFStage", GetModuleHandleW(nullptr));
    TUiTest::TearDown();
  }

  static constexpr int Left = 40, Top = 40;
  TStageWindow Stage;
};

// The picture after frame `last`, on a screen that held the window's colour.
TPixelSurface ExpectedStage(TGIFImage& image, int last) {
  TPixelSurface under(StageWidth, StageHeight);
  under.View().Fill(0xFF000000u | GetRValue(WindowColor) << 16 | GetGValue(WindowColor) << 8 |
                    GetBValue(WindowColor));
  TGIFCompositor compositor(image, 0, true);
  compositor.SetUnderlay(under.View());
  for (int i = 0; i <= last; ++i) compositor.Render(i);
  TPixelSurface result(StageWidth, StageHeight);
  for (int y = 0; y < StageHeight; ++y) {
    for (int x = 0; x < StageWidth; ++x) result.At(x, y) = compositor.Screen().At(x, y);
  }
  return result;
}

TEST_F(GIFImageDrawWin, AnAnimationDrawsItselfIntoAWindow) {
  struct Case {
    const char* Name;
    bool Direct;
    bool Tile;
    int Last;  // the frame after which the play is held, or 3 for the whole play
  };
  const Case cases[] = {
      {"gif_draw_cached", false, false, 3},
      {"gif_draw_direct", true, false, 3},
      {"gif_draw_cached_tiled", false, true, 3},
      // the checkerboard over the cleared square, half transparent
      {"gif_draw_cached_frame2", false, false, 2},
      {"gif_draw_direct_frame2", true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TGIFImage image;
    MakeStage(image);
    TGIFDrawOptions options{goAsync, goTransparent, goAnimate};
    if (c.Direct) options.Include(goDirectDraw);
    if (c.Tile) options.Include(goTile);
    image.SetDrawOptions(options);
    const TPixelSurface expected = ExpectedStage(image, c.Last);
    int ends = 0;
    bool held = false;
    image.OnEndPaint = [&](TGIFPersistent*) { ++ends; };
    // Speed 0 cuts the running wait short, shows the next frame and then waits for ever.
    image.OnAfterPaint = [&](TGIFPersistent* sender) {
      if (c.Last == 3) return;
      const int shown = static_cast<TGIFPainter*>(sender)->ActiveImage();
      if (shown == c.Last - 1) image.SetAnimationSpeed(0);
      if (shown == c.Last) held = true;
    };
    HWND window = Stage.Handle;
    image.OnChange = [window](TGIFPersistent*) { InvalidateRect(window, nullptr, FALSE); };
    TWindowCanvas direct(Stage.Handle);
    Stage.Direct = c.Direct ? &direct : nullptr;
    Stage.Place = {0, 0, 320, 240};
    Stage.Image = &image;
    ShowWindow(Stage.Handle, SW_SHOWNOACTIVATE);
    UpdateWindow(Stage.Handle);
    ASSERT_TRUE(PumpUntil([&] { return ends == 1 || held; }, 10000));
    TGIFPainter* painter = image.DrawPainter();
    ASSERT_NE(painter, nullptr);
    if (!held) {
      ASSERT_TRUE(PumpUntil([&] { return painter->Finished(); }));
    }
    // Stretched 8 times: the middle of each block; tiled: every pixel at its own size.
    const auto mismatches = [&](const TDibSection& shot, bool report) {
      int wrong = 0;
      for (int y = 0; y < 240; y += 4) {
        for (int x = 0; x < 320; x += 4) {
          const int sx = c.Tile ? x % StageWidth : x / 8, sy = c.Tile ? y % StageHeight : y / 8;
          const int px = c.Tile ? x : x / 8 * 8 + 4, py = c.Tile ? y : y / 8 * 8 + 4;
          const uint32_t got = shot.View().At(px, py), want = expected.At(sx, sy);
          if (!test::Near(got, want, 8) && ++wrong <= 5 && report) {
            ADD_FAILURE() << px << "," << py << std::hex << " got " << (got & 0xFFFFFF) << " want "
                          << (want & 0xFFFFFF);
          }
        }
      }
      return wrong;
    };
    // The last repaint reaches the screen a little later on a loaded machine.
    TDibSection shot;
    for (int attempt = 0; attempt < 10; ++attempt) {
      Pump(100);
      shot = test::GrabScreen(Left, Top, 320, 240);
      if (mismatches(shot, false) == 0) break;
    }
    test::KeepScreenshot(shot, c.Name);
    EXPECT_EQ(mismatches(shot, true), 0);
    Stage.Image = nullptr;
    image.PaintStop();
    ShowWindow(Stage.Handle, SW_HIDE);
  }
}

TEST(GIFCanvasWin, OnlyAWindowsOrTheScreensDeviceContextPassesTheCheck) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  HDC windowDC = GetDC(window);
  HDC screenDC = GetDC(nullptr);
  HDC memoryDC = CreateCompatibleDC(screenDC);
  EXPECT_TRUE(TDCCanvas(windowDC).IsWindowCanvas());
  EXPECT_TRUE(TDCCanvas(screenDC).IsWindowCanvas());
  EXPECT_FALSE(TDCCanvas(memoryDC).IsWindowCanvas());
  TWindowCanvas canvas(window);
  EXPECT_TRUE(canvas.IsWindowCanvas());
  DeleteDC(memoryDC);
  ReleaseDC(nullptr, screenDC);
  ReleaseDC(window, windowDC);
  DestroyWindow(window);
  EXPECT_FALSE(canvas.IsWindowCanvas());
}

// While a synchronous play waits between frames the thread's messages are dispatched; a quit
// message ends the play and is posted again for the loop that owns it.
bool Received = false;

LRESULT CALLBACK ReceivingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_APP + 7) Received = true;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(GIFPainterWin, ASynchronousPlayKeepsTheThreadsMessagesFlowing) {
  GIFImageModuleStart();
  Received = false;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ReceivingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvGIFPump";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, L"QvGIFPump", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  TGIFImage image;
  MakeAnimation(image);
  image.Images().GetImage(0)->GraphicControlExtension()->SetDelay(20);  // 240 ms
  std::string seen;
  PostMessageW(window, WM_APP + 7, 0, 0);
  image.Paint([&](const TPixelSurface&) { seen += Received ? "y" : "n"; }, {goAnimate});
  EXPECT_EQ(seen, "yy");  // taken in the short wait before the first frame

  seen.clear();
  PostQuitMessage(3);
  image.Paint([&](const TPixelSurface&) { seen += "d"; }, {goAnimate});
  EXPECT_EQ(seen, "");  // ended in the wait before the first frame
  MSG quit;
  ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 3u);
  DestroyWindow(window);
  UnregisterClassW(L"QvGIFPump", wc.hInstance);
}

}  // namespace
}  // namespace qv
