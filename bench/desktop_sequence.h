#pragma once
// A recording as the recorder sees one: 1280x720 frames of a desktop (a photo-like wallpaper,
// a taskbar, two still windows with anti-aliased text and icons) and one window that moves;
// the window pauses twice, so runs of frames repeat exactly.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/graphics/pixel_view.h"

namespace qv::bench {

constexpr int SequenceWidth = 1280;
constexpr int SequenceHeight = 720;
constexpr int SequenceFrames = 30;

class TDesktopSequence {
 public:
  TDesktopSequence() : FBackground(SequenceWidth, SequenceHeight) {
    std::mt19937 rng(2024);
    for (auto& g : FGlyphs) g = rng();
    DrawWallpaper();
    DrawTaskbar();
    DrawWindow(FBackground.View(), 60, 50, 640, 420, 0);
    DrawWindow(FBackground.View(), 560, 140, 620, 460, 1);
  }

  // Frame Index (0 to SequenceFrames - 1).
  TPixelSurface Frame(int index) const {
    TPixelSurface s(SequenceWidth, SequenceHeight);
    const TPixelView v = s.View();
    const TPixelView b = FBackground.View();
    for (int y = 0; y < SequenceHeight; ++y) std::copy_n(b.Row(y), SequenceWidth, v.Row(y));
    // Moves for frames 0-9, rests 10-14, moves 15-24, rests 25-29.
    const int step = std::min(index, 9) + std::clamp(index - 14, 0, 10);
    DrawWindow(v, 120 + step * 24, 90 + step * 12, 480, 320, 2);
    return s;
  }

 private:
  static uint32_t Rgb(int r, int g, int b) {
    return MakePixel(255, static_cast<uint32_t>(std::clamp(r, 0, 255)),
                     static_cast<uint32_t>(std::clamp(g, 0, 255)),
                     static_cast<uint32_t>(std::clamp(b, 0, 255)));
  }
  static void Fill(const TPixelView& v, int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = std::max(0, y0); y < std::min(v.Height, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(v.Width, x1); ++x) v.At(x, y) = c;
    }
  }

  // Soft hills of colour with the fine detail and grain of a photograph: neighbouring pixels
  // seldom share a colour, as on a real wallpaper (smooth gradients alone are far cheaper).
  void DrawWallpaper() {
    const TPixelView v = FBackground.View();
    std::mt19937 rng(77);
    for (int y = 0; y < SequenceHeight; ++y) {
      for (int x = 0; x < SequenceWidth; ++x) {
        const double h = std::sin(x * 0.011) * 30 + std::cos(y * 0.017 + x * 0.003) * 25 +
                         std::sin(x * 0.21 + std::sin(y * 0.13) * 3) * 9;
        const int grain = static_cast<int>(rng() % 13) - 6;
        v.At(x, y) = Rgb(40 + y / 6 + static_cast<int>(h) + grain,
                         90 + static_cast<int>(h * 0.8) + x / 20 + grain,
                         150 + y / 8 - static_cast<int>(h * 0.5) + grain / 2);
      }
    }
  }

  void DrawTaskbar() {
    const TPixelView v = FBackground.View();
    Fill(v, 0, SequenceHeight - 40, SequenceWidth, SequenceHeight, Rgb(32, 32, 40));
    for (int i = 0; i < 12; ++i) DrawIcon(v, 8 + i * 44, SequenceHeight - 36, i);
  }

  static void DrawIcon(const TPixelView& v, int x0, int y0, int seed) {
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
        if (d > 225) continue;
        if (x0 + x >= v.Width || y0 + y >= v.Height) continue;
        v.At(x0 + x, y0 + y) = Rgb(60 + seed * 15 + x * 3, 200 - y * 4, 90 + (seed * 37) % 160);
      }
    }
  }

  // Glyphs of 6x9 cells with sub-pixel anti-aliased edges: ink, coloured fringes and blends.
  void DrawText(const TPixelView& v, int x0, int y0, int x1, int y1, int seed) const {
    std::mt19937 rng(static_cast<unsigned>(seed));
    const uint32_t shades[3] = {Rgb(20, 20, 30), Rgb(140, 90, 60), Rgb(120, 170, 215)};
    for (int y = y0; y + 9 <= y1; y += 16) {
      const int lineEnd = x1 - static_cast<int>(rng() % 200);
      for (int x = x0; x + 7 <= lineEnd; x += 7) {
        if (rng() % 7 == 0) continue;
        const uint64_t g = FGlyphs[rng() % FGlyphs.size()];
        for (int gy = 0; gy < 9; ++gy) {
          for (int gx = 0; gx < 6; ++gx) {
            const unsigned bits = static_cast<unsigned>(g >> ((gy * 6 + gx) % 62)) & 3;
            if (bits && x + gx < v.Width && y + gy < v.Height)
              v.At(x + gx, y + gy) = shades[bits - 1];
          }
        }
      }
    }
  }

  void DrawWindow(const TPixelView& v, int x0, int y0, int w, int h, int style) const {
    Fill(v, x0 - 1, y0 - 1, x0 + w + 1, y0 + h + 1, Rgb(90, 90, 100));
    for (int y = 0; y < 30; ++y) {
      Fill(v, x0, y0 + y, x0 + w, y0 + y + 1, Rgb(0, 80 + y * 2 + style * 20, 200 - y));
    }
    DrawText(v, x0 + 8, y0 + 10, x0 + 200, y0 + 20, 900 + style);
    Fill(v, x0, y0 + 30, x0 + w, y0 + 62, Rgb(240, 240, 240));
    for (int i = 0; i < 8; ++i) DrawIcon(v, x0 + 6 + i * 36, y0 + 30, i + style * 3);
    Fill(v, x0, y0 + 62, x0 + w, y0 + h, Rgb(255, 255, 255));
    DrawText(v, x0 + 12, y0 + 72, x0 + w - 12, y0 + h - 8, 100 + style);
    if (style == 2) {  // a photo thumbnail in the moving window
      for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 140; ++x) {
          if (x0 + w - 160 + x >= v.Width || y0 + 90 + y >= v.Height) continue;
          v.At(x0 + w - 160 + x, y0 + 90 + y) =
              Rgb(x * 2 + y / 2, 100 + static_cast<int>(std::sin(x * 0.1) * 60), 200 - y);
        }
      }
    }
  }

  TPixelSurface FBackground;
  std::array<uint64_t, 48> FGlyphs{};
};

}  // namespace qv::bench
