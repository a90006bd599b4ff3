/*
 * Builds test pictures and computes slow, plain results to hold against the output of the fast
 * colour code. The picture makers go through MakeImage, and those that need chance take a seed, so
 * a failing case can be repeated. The dithering side gets its weights from RefKernel and asks the
 * caller's lookup in scan order, which matters to a lookup that keeps state. The octree side grows
 * and shrinks its tree while colours go in, and averages them only when the palette is read. The
 * remaining helpers turn pixels, indices and table entries into values that compare directly.
 */
#pragma once
// Helpers for the colour reduction tests: images built from a function, a few image kinds,
// and straightforward references written from the published rules (full error planes for
// the ditherers, a pointer tree for the octree), against which the fast code is compared.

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

inline constexpr TDitherMode AllModes[] = {dmNearest, dmFloydSteinberg, dmStucki, dmSierra,
                                           dmJaJuNI,  dmSteveArche,     dmBurkes};

inline uint32_t Rgb(int r, int g, int b) {
  return MakePixel(255, static_cast<uint32_t>(r), static_cast<uint32_t>(g),
                   static_cast<uint32_t>(b));
}

// Calls the function once per pixel, row by row from the top and left to right. Noise relies on
// this order: each call draws the next random number, so another order would give another picture
// for the same seed.
inline TPixelSurface MakeImage(int w, int h, const std::function<uint32_t(int, int)>& at) {
  TPixelSurface s(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) s.At(x, y) = at(x, y);
  }
  return s;
}

inline TPixelSurface Noise(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  // The top byte is forced to 255, so only the lower 24 bits vary.
  return MakeImage(w, h, [&](int, int) { return rng() | 0xFF000000u; });
}

// Smooth colours everywhere: every ditherer has work on every pixel.
inline TPixelSurface Gradient(int w, int h) {
  return MakeImage(w, h, [&](int x, int y) {
    // A side of one pixel would make the divisor 0, hence the max. With w = 17, column 8 has red 8
    // * 255 / 16 = 127 and column 16 reaches 255.
    return Rgb(x * 255 / std::max(1, w - 1), y * 255 / std::max(1, h - 1),
               (x + y) * 255 / std::max(1, w + h - 2));
  });
}

// Flat panels, a gradient band and text-like specks, as a screen has.
inline TPixelSurface DesktopLike(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  TPixelSurface s = MakeImage(w, h, [&](int x, int y) {
    // The order of the tests decides the overlaps: the top band runs the full width, while the
    // bottom gradient starts right of the grey panel. For 40x30 the band is rows 0 to 4, the panel
    // columns 0 to 12 and the gradient rows 26 to 29.
    if (y < h / 6) return Rgb(30, 60 + y * 100 / std::max(1, h / 6), 140);
    if (x < w / 3) return Rgb(240, 240, 240);
    if (y > h * 5 / 6) return Rgb(x * 255 / w, 128, 255 - x * 255 / w);
    return Rgb(255, 255, 255);
  });
  // One speck per 20 pixels, rounded down: 7x5 gets one, and images under 20 pixels get none.
  // Specks may land on each other.
  for (int i = 0; i < w * h / 20; ++i) {
    const int x = static_cast<int>(rng() % w);
    const int y = static_cast<int>(rng() % h);
    const int ink = static_cast<int>(rng() % 4) * 60;
    s.At(x, y) = Rgb(ink, ink, ink + 20);
  }
  return s;
}

// Ditherers -------------------------------------------------------------------------------

struct RefTap {
  // Row counts lines down from the current pixel, Offset counts columns along the scan, and Weight
  // is a share of the kernel's divisor.
  int Row, Offset, Weight;
};

// The published kernels, from the table of weights (offsets in the direction of the scan).
inline std::vector<RefTap> RefKernel(TDitherMode mode, int& divisor) {
  // In each kernel the weights add up to the divisor, as in 7 + 3 + 5 + 1 = 16, so away from the
  // borders the whole error is handed on.
  switch (mode) {
    case dmFloydSteinberg:
      divisor = 16;
      return {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}};
    case dmStucki:
      divisor = 42;
      return {{0, 1, 8}, {0, 2, 4},  {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4},
              {1, 2, 2}, {2, -2, 1}, {2, -1, 2}, {2, 0, 4},  {2, 1, 2}, {2, 2, 1}};
    case dmSierra:
      divisor = 32;
      return {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5},
              {1, 1, 4}, {1, 2, 2}, {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
    case dmJaJuNI:
      divisor = 48;
      return {{0, 1, 7}, {0, 2, 5},  {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5},
              {1, 2, 3}, {2, -2, 1}, {2, -1, 3}, {2, 0, 5},  {2, 1, 3}, {2, 2, 1}};
    case dmSteveArche:
      divisor = 200;
      return {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30},  {1, 3, 16}, {2, -2, 12},
              {2, 0, 26}, {2, 2, 12},  {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
    case dmBurkes:
      divisor = 32;
      return {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
    // Without taps nothing is spread; the divisor of 1 keeps the division in ReferenceDither
    // valid.
    default:
      divisor = 1;
      return {};
  }
}

// Indices row by row (top first), serpentine, with a full error plane per channel; pixels
// for which Skip says so are neither quantised nor spread.
template <class TLookup>
std::vector<uint8_t> ReferenceDither(const TPixelView& image, TLookup& lookup, TDitherMode mode,
                                     const std::function<bool(int, int)>& skip = nullptr) {
  int divisor = 1;
  const std::vector<RefTap> taps = RefKernel(mode, divisor);
  const int w = image.Width;
  const int h = image.Height;
  // The cells hold weighted sums that are not yet divided. Dividing once, when the pixel is read,
  // rounds the total instead of each share.
  std::vector<int64_t> error(static_cast<size_t>(w) * (h + 4) * 3, 0);
  const auto cell = [&](int x, int y, int c) -> int64_t& {
    return error[(static_cast<size_t>(y) * w + x) * 3 + c];
  };
  std::vector<uint8_t> out(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const int dir = y % 2 == 0 ? 1 : -1;
    for (int k = 0; k < w; ++k) {
      const int x = dir > 0 ? k : w - 1 - k;
      // Error already gathered in a skipped cell is dropped here, not passed on, and the pixel's
      // index stays 0.
      if (skip && skip(x, y)) continue;
      const uint32_t p = image.At(x, y);
      const int in[3] = {static_cast<int>(PixelRed(p)), static_cast<int>(PixelGreen(p)),
                         static_cast<int>(PixelBlue(p))};
      int v[3];
      for (int c = 0; c < 3; ++c) {
        // Division truncates towards zero, also for negative sums: with divisor 16, a sum of -889
        // gives (-889 + 8) / 16 = -55, and -20 gives 0.
        const int64_t rounded = (cell(x, y, c) + divisor / 2) / divisor;
        v[c] = static_cast<int>(std::clamp<int64_t>(in[c] + rounded, 0, 255));
      }
      uint8_t r, g, b;
      out[static_cast<size_t>(y) * w + x] =
          lookup.Lookup(static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]),
                        static_cast<uint8_t>(v[2]), r, g, b);
      // The error is measured from the clamped value, so whatever the clamp cut off is lost. An
      // input of 250 with +20 counts as 255, not 270.
      const int e[3] = {v[0] - r, v[1] - g, v[2] - b};
      for (const RefTap& t : taps) {
        // Multiplying by dir mirrors the kernel on the rows scanned from right to left, so Offset
        // 1 is still the pixel visited next.
        const int xx = x + dir * t.Offset;
        const int yy = y + t.Row;
        if (xx < 0 || xx >= w || yy >= h) continue;
        for (int c = 0; c < 3; ++c) cell(xx, yy, c) += int64_t{e[c]} * t.Weight;
      }
    }
  }
  return out;
}

// Octree -------------------------------------------------------------------------------------

// The quantiser as the rules say it, node by node, without any of the fast code's shortcuts.
class RefQuantizer {
 public:
  // Needs maxColors of at least 1, or Insert would go on merging with no node left to merge, and
  // colorBits from 1 to 8, one tree level per bit of a channel.
  RefQuantizer(int maxColors, int colorBits) : Max(maxColors), Bits(colorBits) {}

  void Insert(int r, int g, int b) {
    Node* n = Ensure(Root, 0);
    // Stops at the first leaf, which lies above the full depth where Merge has collapsed a node;
    // later colours of that region then join its sums.
    for (int level = 0; !n->Leaf; ++level) {
      const int mask = 0x80 >> level, s = 7 - level;
      // One bit of each channel picks the child, red highest. For (200, 100, 50) the top bits are
      // 1, 0, 0, giving child 4, and the next bits 1, 1, 0, giving child 6.
      const int i = (((r & mask) >> s) << 2) | (((g & mask) >> s) << 1) | ((b & mask) >> s);
      n = Ensure(n->Child[i], level + 1);
    }
    n->Count += 1;
    n->R += r;
    n->G += g;
    n->B += b;
    while (Leaves > Max) Merge();
  }
  void Process(const TPixelView& image) {
    for (int y = 0; y < image.Height; ++y) {
      for (int x = 0; x < image.Width; ++x) {
        const uint32_t p = image.At(x, y);
        Insert(static_cast<int>(PixelRed(p)), static_cast<int>(PixelGreen(p)),
               static_cast<int>(PixelBlue(p)));
      }
    }
  }
  TGIFPaletteEntries Colors() const {
    TGIFPaletteEntries out;
    Collect(Root.get(), out);
    return out;
  }
  int Count() const { return Leaves; }

 private:
  struct Node {
    bool Leaf = false;
    int64_t Count = 0, R = 0, G = 0, B = 0;
    // Links the inner nodes of one level. It owns nothing: nodes belong to their parent's Child
    // array, or to Root.
    Node* Next = nullptr;
    std::unique_ptr<Node> Child[8];
  };

  Node* Ensure(std::unique_ptr<Node>& slot, int level) {
    if (!slot) {
      slot = std::make_unique<Node>();
      if (level == Bits) {
        slot->Leaf = true;
        ++Leaves;
      } else {
        // New inner nodes go to the head of their level's list, so Merge takes the youngest first.
        // This order affects the resulting palette.
        slot->Next = Reducible[level];
        Reducible[level] = slot.get();
      }
    }
    return slot.get();
  }
  void Merge() {
    // The deepest level with an inner node is taken, so the children are all leaves: an inner
    // child would stand in a deeper list. Destroying them therefore leaves no dangling list entry.
    int level = Bits - 1;
    while (level > 0 && !Reducible[level]) --level;
    Node* n = Reducible[level];
    Reducible[level] = n->Next;
    int children = 0;
    for (auto& c : n->Child) {
      if (!c) continue;
      n->Count += c->Count;
      n->R += c->R;
      n->G += c->G;
      n->B += c->B;
      c.reset();
      ++children;
    }
    n->Leaf = true;
    // The children vanish and their parent becomes one leaf. A node with a single child saves
    // nothing, which is why Insert repeats the merge until the count fits.
    Leaves -= children - 1;
  }
  static void Collect(const Node* n, TGIFPaletteEntries& out) {
    if (!n) return;
    if (n->Leaf) {
      // The average is truncated, so reds 254 and 255 give 254. Leaves come out depth first in
      // child order, which fixes the palette's order.
      const int64_t c = std::max<int64_t>(n->Count, 1);
      out.push_back(TGIFColor{static_cast<uint8_t>(n->R / c), static_cast<uint8_t>(n->G / c),
                              static_cast<uint8_t>(n->B / c)});
      return;
    }
    for (const auto& c : n->Child) Collect(c.get(), out);
  }

  int Max, Bits;
  int Leaves = 0;
  std::unique_ptr<Node> Root;
  Node* Reducible[9] = {};
};

// Nearest entry by squared distance, the first among equals.
inline int BruteNearest(const TGIFPaletteEntries& palette, int r, int g, int b) {
  int best = 0;
  // The largest possible distance, 3 * 255 * 255 = 195075, is far below this start value, so any
  // entry beats it. An empty palette gives 0.
  int bestDistance = 1 << 30;
  for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
    const int dr = palette[i].Red - r, dg = palette[i].Green - g, db = palette[i].Blue - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

inline TGIFColor ColorAt(const TPixelView& image, int x, int y) {
  const uint32_t p = image.At(x, y);
  return TGIFColor{static_cast<uint8_t>(PixelRed(p)), static_cast<uint8_t>(PixelGreen(p)),
                   static_cast<uint8_t>(PixelBlue(p))};
}

// The indices of an 8-bit bitmap, rows top first.
inline std::vector<uint8_t> IndicesOf(const TGIFBitmap& bitmap) {
  std::vector<uint8_t> out;
  for (int y = 0; y < bitmap.Height(); ++y) {
    // Only Width bytes are taken from each row, so any padding after them stays out of the
    // comparison.
    const uint8_t* row = bitmap.ScanLine(y);
    out.insert(out.end(), row, row + bitmap.Width());
  }
  return out;
}

inline TGIFColor TableColor(const TGIFBitmap& bitmap, int index) {
  // The checked access throws for an index past the table, so a stray index fails the test instead
  // of reading foreign memory.
  const TGIFRGBQuad& q = bitmap.ColorTable.at(static_cast<size_t>(index));
  return TGIFColor{q.Red, q.Green, q.Blue};
}

}  // namespace qv::test
