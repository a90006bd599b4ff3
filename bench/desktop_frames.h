#pragma once
// The 1920x1080 index images the GIF benchmarks share: a desktop-like screen and noise.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_frames {

using Bytes = std::vector<uint8_t>;
constexpr int W = 1920;
constexpr int H = 1080;

inline void FillRect(Bytes& p, int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = std::max(0, y0); y < std::min(H, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(W, x1); ++x) p[y * W + x] = c;
  }
}

// A screen as a recording sees it: a gradient wallpaper, windows with title bars and
// borders, lines of small glyphs, a toolbar of icons and a photo-like dithered area.
inline Bytes DesktopLike() {
  Bytes p(static_cast<size_t>(W) * H);
  std::mt19937 rng(42);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) p[y * W + x] = static_cast<uint8_t>(16 + (x + y) * 24 / (W + H));
  }
  // 5x7 glyphs drawn from a fixed set, as text is.
  std::vector<uint64_t> glyphs(64);
  for (auto& g : glyphs) g = rng();
  const auto text = [&](int x0, int y0, int x1, int y1, uint8_t ink) {
    for (int y = y0; y + 7 <= y1; y += 16) {
      for (int x = x0; x + 6 <= x1; x += 7) {
        if (rng() % 9 == 0) {
          x += 7;  // a space
          continue;
        }
        const uint64_t g = glyphs[rng() % glyphs.size()];
        for (int gy = 0; gy < 7; ++gy) {
          for (int gx = 0; gx < 5; ++gx) {
            if ((g >> (gy * 5 + gx)) & 1) p[(y + gy) * W + x + gx] = ink;
          }
        }
      }
    }
  };
  struct Window {
    int X, Y, Width, Height;
  };
  const Window windows[] = {{60, 40, 1100, 760}, {700, 200, 1150, 820}, {100, 600, 700, 440}};
  int style = 0;
  for (const Window& win : windows) {
    const uint8_t frame = static_cast<uint8_t>(200 + style);
    FillRect(p, win.X, win.Y, win.X + win.Width, win.Y + win.Height, frame);
    FillRect(p, win.X + 1, win.Y + 1, win.X + win.Width - 1, win.Y + 30,
             static_cast<uint8_t>(60 + style));
    text(win.X + 10, win.Y + 10, win.X + 400, win.Y + 20, 255);
    FillRect(p, win.X + 4, win.Y + 34, win.X + win.Width - 4, win.Y + win.Height - 4, 250);
    text(win.X + 20, win.Y + 50, win.X + win.Width - 20, win.Y + win.Height - 20,
         static_cast<uint8_t>(1 + style));
    style += 3;
  }
  for (int i = 0; i < 24; ++i) {  // toolbar icons: small blocks of a few colours
    const int x = 40 + i * 40;
    FillRect(p, x, H - 36, x + 32, H - 4, static_cast<uint8_t>(100 + i));
    FillRect(p, x + 8, H - 28, x + 24, H - 12, static_cast<uint8_t>(130 + i % 5));
  }
  for (int y = 300; y < 560; ++y) {  // a photo, ordered-dithered to the palette
    for (int x = 1300; x < 1800; ++x) {
      const int v = (x - 1300) * 40 / 500 + (y - 300) * 30 / 260 + static_cast<int>(rng() % 3);
      p[y * W + x] = static_cast<uint8_t>(150 + v % 48);
    }
  }
  return p;
}

inline Bytes Noisy() {
  Bytes p(static_cast<size_t>(W) * H);
  std::mt19937 rng(7);
  for (auto& b : p) b = static_cast<uint8_t>(rng());
  return p;
}

}  // namespace bench_frames
