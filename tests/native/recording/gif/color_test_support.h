// Helpers for the colour reduction tests: images built from a function, a few image kinds,
// and straightforward references written from the published rules (full error planes for
// the ditherers, a pointer tree for the octree), against which the fast code is compared.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "recording/gif/fixed_palettes.h"
#include "recording/gif/gif_bitmap.h"
#include "recording/gif/gif_types.h"

namespace qv::test {

inline std::uint32_t Rgb(int R, int G, int B) {
  return MakePixel(255, static_cast<std::uint32_t>(R), static_cast<std::uint32_t>(G),
                   static_cast<std::uint32_t>(B));
}

inline TPixelSurface MakeImage(int W, int H, const std::function<std::uint32_t(int, int)>& At) {
  TPixelSurface S(W, H);
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) S.At(X, Y) = At(X, Y);
  }
  return S;
}

inline TPixelSurface Noise(int W, int H, unsigned Seed) {
  std::mt19937 Rng(Seed);
  return MakeImage(W, H, [&](int, int) { return Rng() | 0xFF000000u; });
}

// Smooth colours everywhere: every ditherer has work on every pixel.
inline TPixelSurface Gradient(int W, int H) {
  return MakeImage(W, H, [&](int X, int Y) {
    return Rgb(X * 255 / std::max(1, W - 1), Y * 255 / std::max(1, H - 1),
               (X + Y) * 255 / std::max(1, W + H - 2));
  });
}

// Flat panels, a gradient band and text-like specks, as a screen has.
inline TPixelSurface DesktopLike(int W, int H, unsigned Seed) {
  std::mt19937 Rng(Seed);
  TPixelSurface S = MakeImage(W, H, [&](int X, int Y) {
    if (Y < H / 6) return Rgb(30, 60 + Y * 100 / std::max(1, H / 6), 140);
    if (X < W / 3) return Rgb(240, 240, 240);
    if (Y > H * 5 / 6) return Rgb(X * 255 / W, 128, 255 - X * 255 / W);
    return Rgb(255, 255, 255);
  });
  for (int i = 0; i < W * H / 20; ++i) {
    const int X = static_cast<int>(Rng() % W);
    const int Y = static_cast<int>(Rng() % H);
    const int Ink = static_cast<int>(Rng() % 4) * 60;
    S.At(X, Y) = Rgb(Ink, Ink, Ink + 20);
  }
  return S;
}

// Ditherers -------------------------------------------------------------------------------

struct RefTap {
  int Row, Offset, Weight;
};

// The published kernels, from the table of weights (offsets in the direction of the scan).
inline std::vector<RefTap> RefKernel(TDitherMode Mode, int& Divisor) {
  switch (Mode) {
    case dmFloydSteinberg:
      Divisor = 16;
      return {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}};
    case dmStucki:
      Divisor = 42;
      return {{0, 1, 8}, {0, 2, 4},  {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4},
              {1, 2, 2}, {2, -2, 1}, {2, -1, 2}, {2, 0, 4},  {2, 1, 2}, {2, 2, 1}};
    case dmSierra:
      Divisor = 32;
      return {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5},
              {1, 1, 4}, {1, 2, 2}, {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
    case dmJaJuNI:
      Divisor = 48;
      return {{0, 1, 7}, {0, 2, 5},  {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5},
              {1, 2, 3}, {2, -2, 1}, {2, -1, 3}, {2, 0, 5},  {2, 1, 3}, {2, 2, 1}};
    case dmSteveArche:
      Divisor = 200;
      return {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30},  {1, 3, 16}, {2, -2, 12},
              {2, 0, 26}, {2, 2, 12},  {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
    case dmBurkes:
      Divisor = 32;
      return {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
    default:
      Divisor = 1;
      return {};
  }
}

// Indices row by row (top first), serpentine, with a full error plane per channel; pixels
// for which Skip says so are neither quantised nor spread.
template <class TLookup>
std::vector<std::uint8_t> ReferenceDither(const TPixelView& Image, TLookup& Lookup,
                                          TDitherMode Mode,
                                          const std::function<bool(int, int)>& Skip = nullptr) {
  int Divisor = 1;
  const std::vector<RefTap> Taps = RefKernel(Mode, Divisor);
  const int W = Image.Width;
  const int H = Image.Height;
  std::vector<std::int64_t> Error(static_cast<std::size_t>(W) * (H + 4) * 3, 0);
  const auto Cell = [&](int X, int Y, int C) -> std::int64_t& {
    return Error[(static_cast<std::size_t>(Y) * W + X) * 3 + C];
  };
  std::vector<std::uint8_t> Out(static_cast<std::size_t>(W) * H, 0);
  for (int Y = 0; Y < H; ++Y) {
    const int Dir = Y % 2 == 0 ? 1 : -1;
    for (int K = 0; K < W; ++K) {
      const int X = Dir > 0 ? K : W - 1 - K;
      if (Skip && Skip(X, Y)) continue;
      const std::uint32_t P = Image.At(X, Y);
      const int In[3] = {static_cast<int>(PixelRed(P)), static_cast<int>(PixelGreen(P)),
                         static_cast<int>(PixelBlue(P))};
      int V[3];
      for (int C = 0; C < 3; ++C) {
        const std::int64_t Rounded = (Cell(X, Y, C) + Divisor / 2) / Divisor;
        V[C] = static_cast<int>(std::clamp<std::int64_t>(In[C] + Rounded, 0, 255));
      }
      std::uint8_t R, G, B;
      Out[static_cast<std::size_t>(Y) * W + X] =
          Lookup.Lookup(static_cast<std::uint8_t>(V[0]), static_cast<std::uint8_t>(V[1]),
                        static_cast<std::uint8_t>(V[2]), R, G, B);
      const int E[3] = {V[0] - R, V[1] - G, V[2] - B};
      for (const RefTap& T : Taps) {
        const int XX = X + Dir * T.Offset;
        const int YY = Y + T.Row;
        if (XX < 0 || XX >= W || YY >= H) continue;
        for (int C = 0; C < 3; ++C) Cell(XX, YY, C) += std::int64_t{E[C]} * T.Weight;
      }
    }
  }
  return Out;
}

// Octree -------------------------------------------------------------------------------------

// The quantiser as the rules say it, node by node, without any of the fast code's shortcuts.
class RefQuantizer {
 public:
  RefQuantizer(int MaxColors, int ColorBits) : Max(MaxColors), Bits(ColorBits) {}

  void Insert(int R, int G, int B) {
    Node* N = Ensure(Root, 0);
    for (int Level = 0; !N->Leaf; ++Level) {
      const int Mask = 0x80 >> Level, S = 7 - Level;
      const int I = (((R & Mask) >> S) << 2) | (((G & Mask) >> S) << 1) | ((B & Mask) >> S);
      N = Ensure(N->Child[I], Level + 1);
    }
    N->Count += 1;
    N->R += R;
    N->G += G;
    N->B += B;
    while (Leaves > Max) Merge();
  }
  void Process(const TPixelView& Image) {
    for (int Y = 0; Y < Image.Height; ++Y) {
      for (int X = 0; X < Image.Width; ++X) {
        const std::uint32_t P = Image.At(X, Y);
        Insert(static_cast<int>(PixelRed(P)), static_cast<int>(PixelGreen(P)),
               static_cast<int>(PixelBlue(P)));
      }
    }
  }
  TGIFPaletteEntries Colors() const {
    TGIFPaletteEntries Out;
    Collect(Root.get(), Out);
    return Out;
  }
  int Count() const { return Leaves; }

 private:
  struct Node {
    bool Leaf = false;
    std::int64_t Count = 0, R = 0, G = 0, B = 0;
    Node* Next = nullptr;
    std::unique_ptr<Node> Child[8];
  };

  Node* Ensure(std::unique_ptr<Node>& Slot, int Level) {
    if (!Slot) {
      Slot = std::make_unique<Node>();
      if (Level == Bits) {
        Slot->Leaf = true;
        ++Leaves;
      } else {
        Slot->Next = Reducible[Level];
        Reducible[Level] = Slot.get();
      }
    }
    return Slot.get();
  }
  void Merge() {
    int Level = Bits - 1;
    while (Level > 0 && !Reducible[Level]) --Level;
    Node* N = Reducible[Level];
    Reducible[Level] = N->Next;
    int Children = 0;
    for (auto& C : N->Child) {
      if (!C) continue;
      N->Count += C->Count;
      N->R += C->R;
      N->G += C->G;
      N->B += C->B;
      C.reset();
      ++Children;
    }
    N->Leaf = true;
    Leaves -= Children - 1;
  }
  static void Collect(const Node* N, TGIFPaletteEntries& Out) {
    if (!N) return;
    if (N->Leaf) {
      const std::int64_t C = std::max<std::int64_t>(N->Count, 1);
      Out.push_back(TGIFColor{static_cast<std::uint8_t>(N->R / C),
                              static_cast<std::uint8_t>(N->G / C),
                              static_cast<std::uint8_t>(N->B / C)});
      return;
    }
    for (const auto& C : N->Child) Collect(C.get(), Out);
  }

  int Max, Bits;
  int Leaves = 0;
  std::unique_ptr<Node> Root;
  Node* Reducible[9] = {};
};

// Nearest entry by squared distance, the first among equals.
inline int BruteNearest(const TGIFPaletteEntries& Palette, int R, int G, int B) {
  int Best = 0;
  int BestDistance = 1 << 30;
  for (int i = 0; i < static_cast<int>(Palette.size()); ++i) {
    const int DR = Palette[i].Red - R, DG = Palette[i].Green - G, DB = Palette[i].Blue - B;
    const int D = DR * DR + DG * DG + DB * DB;
    if (D < BestDistance) {
      BestDistance = D;
      Best = i;
    }
  }
  return Best;
}

inline TGIFColor ColorAt(const TPixelView& Image, int X, int Y) {
  const std::uint32_t P = Image.At(X, Y);
  return TGIFColor{static_cast<std::uint8_t>(PixelRed(P)), static_cast<std::uint8_t>(PixelGreen(P)),
                   static_cast<std::uint8_t>(PixelBlue(P))};
}

// The indices of an 8-bit bitmap, rows top first.
inline std::vector<std::uint8_t> IndicesOf(const TGIFBitmap& Bitmap) {
  std::vector<std::uint8_t> Out;
  for (int Y = 0; Y < Bitmap.Height(); ++Y) {
    const std::uint8_t* Row = Bitmap.ScanLine(Y);
    Out.insert(Out.end(), Row, Row + Bitmap.Width());
  }
  return Out;
}

inline TGIFColor TableColor(const TGIFBitmap& Bitmap, int Index) {
  const TGIFRGBQuad& Q = Bitmap.ColorTable.at(static_cast<std::size_t>(Index));
  return TGIFColor{Q.Red, Q.Green, Q.Blue};
}

}  // namespace qv::test
