// A recording as the recorder sees one: 1280x720 frames of a desktop (a photo-like wallpaper,
// a taskbar, two still windows with anti-aliased text and icons) and one window that moves;
// the window pauses twice, so runs of frames repeat exactly.
#pragma once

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
    std::mt19937 Rng(2024);
    for (auto& G : FGlyphs) G = Rng();
    DrawWallpaper();
    DrawTaskbar();
    DrawWindow(FBackground.View(), 60, 50, 640, 420, 0);
    DrawWindow(FBackground.View(), 560, 140, 620, 460, 1);
  }

  // Frame Index (0 to SequenceFrames - 1).
  TPixelSurface Frame(int Index) const {
    TPixelSurface S(SequenceWidth, SequenceHeight);
    const TPixelView V = S.View();
    const TPixelView B = FBackground.View();
    for (int Y = 0; Y < SequenceHeight; ++Y) std::copy_n(B.Row(Y), SequenceWidth, V.Row(Y));
    // Moves for frames 0-9, rests 10-14, moves 15-24, rests 25-29.
    const int Step = std::min(Index, 9) + std::clamp(Index - 14, 0, 10);
    DrawWindow(V, 120 + Step * 24, 90 + Step * 12, 480, 320, 2);
    return S;
  }

 private:
  static std::uint32_t Rgb(int R, int G, int B) {
    return MakePixel(255, static_cast<std::uint32_t>(std::clamp(R, 0, 255)),
                     static_cast<std::uint32_t>(std::clamp(G, 0, 255)),
                     static_cast<std::uint32_t>(std::clamp(B, 0, 255)));
  }
  static void Fill(const TPixelView& V, int X0, int Y0, int X1, int Y1, std::uint32_t C) {
    for (int Y = std::max(0, Y0); Y < std::min(V.Height, Y1); ++Y) {
      for (int X = std::max(0, X0); X < std::min(V.Width, X1); ++X) V.At(X, Y) = C;
    }
  }

  // Soft hills of colour, as a photograph of a landscape has.
  void DrawWallpaper() {
    const TPixelView V = FBackground.View();
    for (int Y = 0; Y < SequenceHeight; ++Y) {
      for (int X = 0; X < SequenceWidth; ++X) {
        const double H = std::sin(X * 0.011) * 30 + std::cos(Y * 0.017 + X * 0.003) * 25;
        V.At(X, Y) = Rgb(40 + Y / 6 + static_cast<int>(H), 90 + static_cast<int>(H * 0.8) + X / 20,
                         150 + Y / 8 - static_cast<int>(H * 0.5));
      }
    }
  }

  void DrawTaskbar() {
    const TPixelView V = FBackground.View();
    Fill(V, 0, SequenceHeight - 40, SequenceWidth, SequenceHeight, Rgb(32, 32, 40));
    for (int i = 0; i < 12; ++i) DrawIcon(V, 8 + i * 44, SequenceHeight - 36, i);
  }

  static void DrawIcon(const TPixelView& V, int X0, int Y0, int Seed) {
    for (int Y = 0; Y < 32; ++Y) {
      for (int X = 0; X < 32; ++X) {
        const int D = (X - 16) * (X - 16) + (Y - 16) * (Y - 16);
        if (D > 225) continue;
        if (X0 + X >= V.Width || Y0 + Y >= V.Height) continue;
        V.At(X0 + X, Y0 + Y) = Rgb(60 + Seed * 15 + X * 3, 200 - Y * 4, 90 + (Seed * 37) % 160);
      }
    }
  }

  // Glyphs of 6x9 cells with anti-aliased edges: ink, two blends and the paper.
  void DrawText(const TPixelView& V, int X0, int Y0, int X1, int Y1, int Seed) const {
    std::mt19937 Rng(static_cast<unsigned>(Seed));
    const std::uint32_t Shades[3] = {Rgb(20, 20, 30), Rgb(110, 110, 120), Rgb(190, 190, 200)};
    for (int Y = Y0; Y + 9 <= Y1; Y += 16) {
      const int LineEnd = X1 - static_cast<int>(Rng() % 200);
      for (int X = X0; X + 7 <= LineEnd; X += 7) {
        if (Rng() % 7 == 0) continue;
        const std::uint64_t G = FGlyphs[Rng() % FGlyphs.size()];
        for (int gy = 0; gy < 9; ++gy) {
          for (int gx = 0; gx < 6; ++gx) {
            const unsigned Bits = static_cast<unsigned>(G >> ((gy * 6 + gx) % 62)) & 3;
            if (Bits && X + gx < V.Width && Y + gy < V.Height)
              V.At(X + gx, Y + gy) = Shades[Bits - 1];
          }
        }
      }
    }
  }

  void DrawWindow(const TPixelView& V, int X0, int Y0, int W, int H, int Style) const {
    Fill(V, X0 - 1, Y0 - 1, X0 + W + 1, Y0 + H + 1, Rgb(90, 90, 100));
    for (int Y = 0; Y < 30; ++Y) {
      Fill(V, X0, Y0 + Y, X0 + W, Y0 + Y + 1, Rgb(0, 80 + Y * 2 + Style * 20, 200 - Y));
    }
    DrawText(V, X0 + 8, Y0 + 10, X0 + 200, Y0 + 20, 900 + Style);
    Fill(V, X0, Y0 + 30, X0 + W, Y0 + 62, Rgb(240, 240, 240));
    for (int i = 0; i < 8; ++i) DrawIcon(V, X0 + 6 + i * 36, Y0 + 30, i + Style * 3);
    Fill(V, X0, Y0 + 62, X0 + W, Y0 + H, Rgb(255, 255, 255));
    DrawText(V, X0 + 12, Y0 + 72, X0 + W - 12, Y0 + H - 8, 100 + Style);
    if (Style == 2) {  // a photo thumbnail in the moving window
      for (int Y = 0; Y < 100; ++Y) {
        for (int X = 0; X < 140; ++X) {
          if (X0 + W - 160 + X >= V.Width || Y0 + 90 + Y >= V.Height) continue;
          V.At(X0 + W - 160 + X, Y0 + 90 + Y) =
              Rgb(X * 2 + Y / 2, 100 + static_cast<int>(std::sin(X * 0.1) * 60), 200 - Y);
        }
      }
    }
  }

  TPixelSurface FBackground;
  std::array<std::uint64_t, 48> FGlyphs{};
};

}  // namespace qv::bench
