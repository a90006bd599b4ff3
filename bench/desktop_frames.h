// The 1920x1080 index images the GIF benchmarks share: a desktop-like screen and noise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace bench_frames {

using Bytes = std::vector<std::uint8_t>;
constexpr int W = 1920;
constexpr int H = 1080;

inline void FillRect(Bytes& P, int X0, int Y0, int X1, int Y1, std::uint8_t C) {
  for (int Y = std::max(0, Y0); Y < std::min(H, Y1); ++Y) {
    for (int X = std::max(0, X0); X < std::min(W, X1); ++X) P[Y * W + X] = C;
  }
}

// A screen as a recording sees it: a gradient wallpaper, windows with title bars and
// borders, lines of small glyphs, a toolbar of icons and a photo-like dithered area.
inline Bytes DesktopLike() {
  Bytes P(static_cast<std::size_t>(W) * H);
  std::mt19937 Rng(42);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X)
      P[Y * W + X] = static_cast<std::uint8_t>(16 + (X + Y) * 24 / (W + H));
  }
  // 5x7 glyphs drawn from a fixed set, as text is.
  std::vector<std::uint64_t> Glyphs(64);
  for (auto& G : Glyphs) G = Rng();
  const auto Text = [&](int X0, int Y0, int X1, int Y1, std::uint8_t Ink) {
    for (int Y = Y0; Y + 7 <= Y1; Y += 16) {
      for (int X = X0; X + 6 <= X1; X += 7) {
        if (Rng() % 9 == 0) {
          X += 7;  // a space
          continue;
        }
        const std::uint64_t G = Glyphs[Rng() % Glyphs.size()];
        for (int gy = 0; gy < 7; ++gy) {
          for (int gx = 0; gx < 5; ++gx) {
            if ((G >> (gy * 5 + gx)) & 1) P[(Y + gy) * W + X + gx] = Ink;
          }
        }
      }
    }
  };
  struct Window {
    int X, Y, Width, Height;
  };
  const Window Windows[] = {{60, 40, 1100, 760}, {700, 200, 1150, 820}, {100, 600, 700, 440}};
  int Style = 0;
  for (const Window& Win : Windows) {
    const std::uint8_t Frame = static_cast<std::uint8_t>(200 + Style);
    FillRect(P, Win.X, Win.Y, Win.X + Win.Width, Win.Y + Win.Height, Frame);
    FillRect(P, Win.X + 1, Win.Y + 1, Win.X + Win.Width - 1, Win.Y + 30,
             static_cast<std::uint8_t>(60 + Style));
    Text(Win.X + 10, Win.Y + 10, Win.X + 400, Win.Y + 20, 255);
    FillRect(P, Win.X + 4, Win.Y + 34, Win.X + Win.Width - 4, Win.Y + Win.Height - 4, 250);
    Text(Win.X + 20, Win.Y + 50, Win.X + Win.Width - 20, Win.Y + Win.Height - 20,
         static_cast<std::uint8_t>(1 + Style));
    Style += 3;
  }
  for (int i = 0; i < 24; ++i) {  // toolbar icons: small blocks of a few colours
    const int X = 40 + i * 40;
    FillRect(P, X, H - 36, X + 32, H - 4, static_cast<std::uint8_t>(100 + i));
    FillRect(P, X + 8, H - 28, X + 24, H - 12, static_cast<std::uint8_t>(130 + i % 5));
  }
  for (int Y = 300; Y < 560; ++Y) {  // a photo, ordered-dithered to the palette
    for (int X = 1300; X < 1800; ++X) {
      const int V = (X - 1300) * 40 / 500 + (Y - 300) * 30 / 260 + static_cast<int>(Rng() % 3);
      P[Y * W + X] = static_cast<std::uint8_t>(150 + V % 48);
    }
  }
  return P;
}

inline Bytes Noisy() {
  Bytes P(static_cast<std::size_t>(W) * H);
  std::mt19937 Rng(7);
  for (auto& B : P) B = static_cast<std::uint8_t>(Rng());
  return P;
}

}  // namespace bench_frames
