#pragma once
// Error-diffusion ditherers. Each adds to a pixel the quantisation error carried to it, asks
// the colour lookup, and spreads the new error over pixels not yet visited. Rows are scanned
// serpentine (left to right, then right to left, kernels mirrored), and the error of a pixel
// is kept in units of 1/divisor and rounded only when it is used: (e + divisor/2) / divisor,
// truncated toward zero.
//
// They are templates over the lookup so that the per-pixel calls inline; TColorLookup itself
// serves where the lookup is only known at run time.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "recording/gif/color_lookup.h"

namespace qv {

// The three channel errors (red, green, blue) of one pixel, and a spare lane.
using TErrorVector = int32_t __attribute__((vector_size(16)));

// dmNearest: the lookup alone.
template <class TLookup>
class TDitherEngine {
 public:
  TDitherEngine(int width, TLookup& lookup) : Width(width), FLookup(lookup) {}
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  int Direction() const { return FDirection; }
  int Column() const { return FColumn; }

  uint8_t Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) {
    const uint8_t index = FLookup.Lookup(red, green, blue, r, g, b);
    FColumn += FDirection;
    return index;
  }
  // After the last pixel of a row.
  void NextLine() {
    FDirection = -FDirection;
    FColumn = FDirection > 0 ? 0 : Width - 1;
  }
  // Skips the pixel at Column.
  void NextColumn() { FColumn += FDirection; }
  // The row from Column in Direction, then NextLine.
  void DitherRow(const uint32_t* pixels, uint8_t* indices) {
    uint8_t r, g, b;
    TLookup& lookup = FLookup;
    const int d = FDirection;
    for (int x = FColumn; x >= 0 && x < Width; x += d) {
      const uint32_t p = pixels[x];
      indices[x] = lookup.Lookup(static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                 static_cast<uint8_t>(p), r, g, b);
    }
    NextLine();
  }

  const int Width;

 protected:
  static int Clamp(int value) { return std::clamp(value, 0, 255); }

  // The pixel corrected by the carried error (in units of 1/Divisor), looked up; E is the new
  // error. (Vectors go by reference: without SSE, as on i686, passing them by value would be
  // an ABI of its own.)
  template <int Divisor>
  static void Quantize(TLookup& lookup, int red, int green, int blue, const TErrorVector& carried,
                       uint8_t& index, uint8_t& r, uint8_t& g, uint8_t& b, TErrorVector& e) {
    const int vr = Clamp(red + (carried[0] + Divisor / 2) / Divisor);
    const int vg = Clamp(green + (carried[1] + Divisor / 2) / Divisor);
    const int vb = Clamp(blue + (carried[2] + Divisor / 2) / Divisor);
    index = lookup.Lookup(static_cast<uint8_t>(vr), static_cast<uint8_t>(vg),
                          static_cast<uint8_t>(vb), r, g, b);
    e = TErrorVector{vr - r, vg - g, vb - b, 0};
  }

  int FDirection = 1;
  int FColumn = 0;
  TLookup& FLookup;
};

// Floyd-Steinberg with one error row and three running sums, so that each entry of the row is
// written once per pixel: 7/16 to the next pixel, 3/16 below and behind, 5/16 below, 1/16
// below and ahead.
template <class TLookup>
class TFloydSteinbergDitherer : public TDitherEngine<TLookup> {
  using Base = TDitherEngine<TLookup>;

 public:
  TFloydSteinbergDitherer(int width, TLookup& lookup)
      : Base(width, lookup), FErrors(static_cast<size_t>(width) + 2) {}

  uint8_t Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) {
    uint8_t index;
    TErrorVector* entry = &FErrors[this->FColumn + 1];  // entry x + 1 is column x
    const TErrorVector carried = FCurrentError + *entry;
    TErrorVector e;
    Base::template Quantize<16>(this->FLookup, red, green, blue, carried, index, r, g, b, e);
    Spread(entry, this->FDirection, e, FCurrentError, FBelowError, FBelowPrevError);
    this->FColumn += this->FDirection;
    return index;
  }
  // The same for a whole row, with the running sums in registers.
  void DitherRow(const uint32_t* pixels, uint8_t* indices) {
    TLookup& lookup = this->FLookup;
    TErrorVector* errors = FErrors.data() + 1;
    TErrorVector current = FCurrentError, below = FBelowError, belowPrev = FBelowPrevError;
    const int d = this->FDirection;
    const int w = this->Width;
    uint8_t r, g, b;
    int x = this->FColumn;
    for (; x >= 0 && x < w; x += d) {
      const uint32_t p = pixels[x];
      const TErrorVector carried = current + errors[x];
      TErrorVector e;
      Base::template Quantize<16>(lookup, static_cast<int>((p >> 16) & 0xFF),
                                  static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
                                  carried, indices[x], r, g, b, e);
      Spread(errors + x, d, e, current, below, belowPrev);
    }
    this->FColumn = x;
    FCurrentError = current;
    FBelowError = below;
    FBelowPrevError = belowPrev;
    NextLine();
  }
  // A skipped pixel adds no error of its own, and the error carried along the row ends there.
  void NextColumn() {
    FErrors[this->FColumn + 1 - this->FDirection] = FBelowPrevError;
    FBelowPrevError = FBelowError;
    FBelowError = TErrorVector{};
    FCurrentError = TErrorVector{};
    this->FColumn += this->FDirection;
  }
  void NextLine() {
    const int last = this->FDirection > 0 ? this->Width - 1 : 0;
    FErrors[last + 1] = FBelowPrevError;
    FCurrentError = FBelowError = FBelowPrevError = TErrorVector{};
    Base::NextLine();
  }

 private:
  static void Spread(TErrorVector* entry, int d, const TErrorVector& e, TErrorVector& current,
                     TErrorVector& below, TErrorVector& belowPrev) {
    entry[-d] = belowPrev + 3 * e;
    belowPrev = below + 5 * e;
    below = e;
    current = 7 * e;
  }

  std::vector<TErrorVector> FErrors;
  TErrorVector FCurrentError{};
  TErrorVector FBelowError{};
  TErrorVector FBelowPrevError{};
};

// One weight of a kernel: Row 0 is the current row; Offset is in the direction of the scan.
struct TDitherTap {
  int Row;
  int Offset;
  int Weight;
};

// A ditherer with one error row per kernel row, rotated after each image row. Reach guard
// entries on each side take the contributions that fall outside the image; they are never read.
template <class TLookup, class TKernel>
class TKernelDitherer : public TDitherEngine<TLookup> {
  using Base = TDitherEngine<TLookup>;
  static constexpr int Rows = TKernel::Rows;
  static constexpr int Reach = TKernel::Reach;
  static constexpr int Divisor = TKernel::Divisor;

 public:
  TKernelDitherer(int width, TLookup& lookup) : Base(width, lookup) {
    for (std::vector<TErrorVector>& row : FRows) {
      row.assign(static_cast<size_t>(width) + 2 * Reach, TErrorVector{});
    }
    for (int k = 0; k < Rows; ++k) FRow[k] = FRows[k].data() + Reach;
  }

  uint8_t Dither(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g, uint8_t& b) {
    uint8_t index;
    Step(FRow, this->FColumn, this->FDirection, red, green, blue, index, r, g, b);
    this->FColumn += this->FDirection;
    return index;
  }
  void DitherRow(const uint32_t* pixels, uint8_t* indices) {
    const std::array<TErrorVector*, Rows> row = FRow;
    const int d = this->FDirection;
    const int w = this->Width;
    uint8_t r, g, b;
    int x = this->FColumn;
    for (; x >= 0 && x < w; x += d) {
      const uint32_t p = pixels[x];
      Step(row, x, d, static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
           static_cast<int>(p & 0xFF), indices[x], r, g, b);
    }
    this->FColumn = x;
    NextLine();
  }
  void NextLine() {
    std::fill(FRows[FFirst].begin(), FRows[FFirst].end(), TErrorVector{});
    FFirst = (FFirst + 1) % Rows;
    for (int k = 0; k < Rows; ++k) FRow[k] = FRows[(FFirst + k) % Rows].data() + Reach;
    Base::NextLine();
  }

 private:
  void Step(const std::array<TErrorVector*, Rows>& row, int x, int d, int red, int green, int blue,
            uint8_t& index, uint8_t& r, uint8_t& g, uint8_t& b) {
    TErrorVector e;
    Base::template Quantize<Divisor>(this->FLookup, red, green, blue, row[0][x], index, r, g, b, e);
    for (const TDitherTap& tap : TKernel::Taps) row[tap.Row][x + d * tap.Offset] += e * tap.Weight;
  }

  std::array<std::vector<TErrorVector>, Rows> FRows;
  std::array<TErrorVector*, Rows> FRow{};  // column 0 of the current row, the next, ...
  int FFirst = 0;
};

struct TStuckiKernel {
  static constexpr int Rows = 3, Reach = 2, Divisor = 42;
  static constexpr TDitherTap Taps[] = {{0, 1, 8},  {0, 2, 4},                                    //
                                        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},  //
                                        {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}};
};
struct TSierraKernel {
  static constexpr int Rows = 3, Reach = 2, Divisor = 32;
  static constexpr TDitherTap Taps[] = {{0, 1, 5},  {0, 2, 3},                                    //
                                        {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},  //
                                        {2, -1, 2}, {2, 0, 3},  {2, 1, 2}};
};
struct TJaJuNiKernel {
  static constexpr int Rows = 3, Reach = 2, Divisor = 48;
  static constexpr TDitherTap Taps[] = {{0, 1, 7},  {0, 2, 5},                                    //
                                        {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},  //
                                        {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}};
};
struct TSteveArcheKernel {
  static constexpr int Rows = 4, Reach = 3, Divisor = 200;
  static constexpr TDitherTap Taps[] = {{0, 2, 32},                                        //
                                        {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},  //
                                        {2, -2, 12}, {2, 0, 26},  {2, 2, 12},              //
                                        {3, -3, 5},  {3, -1, 12}, {3, 1, 12}, {3, 3, 5}};
};
struct TBurkesKernel {
  static constexpr int Rows = 2, Reach = 2, Divisor = 32;
  static constexpr TDitherTap Taps[] = {{0, 1, 8},  {0, 2, 4},  //
                                        {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}};
};

template <class TLookup>
using TStuckiDitherer = TKernelDitherer<TLookup, TStuckiKernel>;
template <class TLookup>
using TSierraDitherer = TKernelDitherer<TLookup, TSierraKernel>;
template <class TLookup>
using TJaJuNiDitherer = TKernelDitherer<TLookup, TJaJuNiKernel>;
template <class TLookup>
using TSteveArcheDitherer = TKernelDitherer<TLookup, TSteveArcheKernel>;
template <class TLookup>
using TBurkesDitherer = TKernelDitherer<TLookup, TBurkesKernel>;

// One row of 32-bpp pixels (blue in the low byte) into palette indices, walked from the
// ditherer's Column in its Direction; then NextLine.
template <class TDitherer>
void DitherRow(TDitherer& ditherer, const uint32_t* pixels, uint8_t* indices) {
  ditherer.DitherRow(pixels, indices);
}

}  // namespace qv
