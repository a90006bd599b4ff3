// Error-diffusion ditherers. Each adds to a pixel the quantisation error carried to it, asks
// the colour lookup, and spreads the new error over pixels not yet visited. Rows are scanned
// serpentine (left to right, then right to left, kernels mirrored), and the error of a pixel
// is kept in units of 1/divisor and rounded only when it is used: (e + divisor/2) / divisor,
// truncated toward zero.
//
// They are templates over the lookup so that the per-pixel calls inline; TColorLookup itself
// serves where the lookup is only known at run time.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "recording/gif/color_lookup.h"

namespace qv {

// The three channel errors (red, green, blue) of one pixel, and a spare lane.
using TErrorVector = std::int32_t __attribute__((vector_size(16)));

// dmNearest: the lookup alone.
template <class TLookup>
class TDitherEngine {
 public:
  TDitherEngine(int AWidth, TLookup& Lookup) : Width(AWidth), FLookup(Lookup) {}
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  int Direction() const { return FDirection; }
  int Column() const { return FColumn; }

  std::uint8_t Dither(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) {
    const std::uint8_t Index = FLookup.Lookup(Red, Green, Blue, R, G, B);
    FColumn += FDirection;
    return Index;
  }
  // After the last pixel of a row.
  void NextLine() {
    FDirection = -FDirection;
    FColumn = FDirection > 0 ? 0 : Width - 1;
  }
  // Skips the pixel at Column.
  void NextColumn() { FColumn += FDirection; }
  // The row from Column in Direction, then NextLine.
  void DitherRow(const std::uint32_t* Pixels, std::uint8_t* Indices) {
    std::uint8_t R, G, B;
    TLookup& Lookup = FLookup;
    const int D = FDirection;
    for (int X = FColumn; X >= 0 && X < Width; X += D) {
      const std::uint32_t P = Pixels[X];
      Indices[X] =
          Lookup.Lookup(static_cast<std::uint8_t>(P >> 16), static_cast<std::uint8_t>(P >> 8),
                        static_cast<std::uint8_t>(P), R, G, B);
    }
    NextLine();
  }

  const int Width;

 protected:
  static int Clamp(int Value) { return std::clamp(Value, 0, 255); }

  // The pixel corrected by the carried error (in units of 1/Divisor), looked up; E is the new
  // error. (Vectors go by reference: without SSE, as on i686, passing them by value would be
  // an ABI of its own.)
  template <int Divisor>
  static void Quantize(TLookup& Lookup, int Red, int Green, int Blue, const TErrorVector& Carried,
                       std::uint8_t& Index, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B,
                       TErrorVector& E) {
    const int VR = Clamp(Red + (Carried[0] + Divisor / 2) / Divisor);
    const int VG = Clamp(Green + (Carried[1] + Divisor / 2) / Divisor);
    const int VB = Clamp(Blue + (Carried[2] + Divisor / 2) / Divisor);
    Index = Lookup.Lookup(static_cast<std::uint8_t>(VR), static_cast<std::uint8_t>(VG),
                          static_cast<std::uint8_t>(VB), R, G, B);
    E = TErrorVector{VR - R, VG - G, VB - B, 0};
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
  TFloydSteinbergDitherer(int AWidth, TLookup& Lookup)
      : Base(AWidth, Lookup), FErrors(static_cast<std::size_t>(AWidth) + 2) {}

  std::uint8_t Dither(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) {
    std::uint8_t Index;
    TErrorVector* Entry = &FErrors[this->FColumn + 1];  // entry x + 1 is column x
    const TErrorVector Carried = FCurrentError + *Entry;
    TErrorVector E;
    Base::template Quantize<16>(this->FLookup, Red, Green, Blue, Carried, Index, R, G, B, E);
    Spread(Entry, this->FDirection, E, FCurrentError, FBelowError, FBelowPrevError);
    this->FColumn += this->FDirection;
    return Index;
  }
  // The same for a whole row, with the running sums in registers.
  void DitherRow(const std::uint32_t* Pixels, std::uint8_t* Indices) {
    TLookup& Lookup = this->FLookup;
    TErrorVector* Errors = FErrors.data() + 1;
    TErrorVector Current = FCurrentError, Below = FBelowError, BelowPrev = FBelowPrevError;
    const int D = this->FDirection;
    const int W = this->Width;
    std::uint8_t R, G, B;
    int X = this->FColumn;
    for (; X >= 0 && X < W; X += D) {
      const std::uint32_t P = Pixels[X];
      const TErrorVector Carried = Current + Errors[X];
      TErrorVector E;
      Base::template Quantize<16>(Lookup, static_cast<int>((P >> 16) & 0xFF),
                                  static_cast<int>((P >> 8) & 0xFF), static_cast<int>(P & 0xFF),
                                  Carried, Indices[X], R, G, B, E);
      Spread(Errors + X, D, E, Current, Below, BelowPrev);
    }
    this->FColumn = X;
    FCurrentError = Current;
    FBelowError = Below;
    FBelowPrevError = BelowPrev;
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
    const int Last = this->FDirection > 0 ? this->Width - 1 : 0;
    FErrors[Last + 1] = FBelowPrevError;
    FCurrentError = FBelowError = FBelowPrevError = TErrorVector{};
    Base::NextLine();
  }

 private:
  static void Spread(TErrorVector* Entry, int D, const TErrorVector& E, TErrorVector& Current,
                     TErrorVector& Below, TErrorVector& BelowPrev) {
    Entry[-D] = BelowPrev + 3 * E;
    BelowPrev = Below + 5 * E;
    Below = E;
    Current = 7 * E;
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
  TKernelDitherer(int AWidth, TLookup& Lookup) : Base(AWidth, Lookup) {
    for (std::vector<TErrorVector>& Row : FRows) {
      Row.assign(static_cast<std::size_t>(AWidth) + 2 * Reach, TErrorVector{});
    }
    for (int k = 0; k < Rows; ++k) FRow[k] = FRows[k].data() + Reach;
  }

  std::uint8_t Dither(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) {
    std::uint8_t Index;
    Step(FRow, this->FColumn, this->FDirection, Red, Green, Blue, Index, R, G, B);
    this->FColumn += this->FDirection;
    return Index;
  }
  void DitherRow(const std::uint32_t* Pixels, std::uint8_t* Indices) {
    const std::array<TErrorVector*, Rows> Row = FRow;
    const int D = this->FDirection;
    const int W = this->Width;
    std::uint8_t R, G, B;
    int X = this->FColumn;
    for (; X >= 0 && X < W; X += D) {
      const std::uint32_t P = Pixels[X];
      Step(Row, X, D, static_cast<int>((P >> 16) & 0xFF), static_cast<int>((P >> 8) & 0xFF),
           static_cast<int>(P & 0xFF), Indices[X], R, G, B);
    }
    this->FColumn = X;
    NextLine();
  }
  void NextLine() {
    std::fill(FRows[FFirst].begin(), FRows[FFirst].end(), TErrorVector{});
    FFirst = (FFirst + 1) % Rows;
    for (int k = 0; k < Rows; ++k) FRow[k] = FRows[(FFirst + k) % Rows].data() + Reach;
    Base::NextLine();
  }

 private:
  void Step(const std::array<TErrorVector*, Rows>& Row, int X, int D, int Red, int Green, int Blue,
            std::uint8_t& Index, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) {
    TErrorVector E;
    Base::template Quantize<Divisor>(this->FLookup, Red, Green, Blue, Row[0][X], Index, R, G, B, E);
    for (const TDitherTap& Tap : TKernel::Taps) Row[Tap.Row][X + D * Tap.Offset] += E * Tap.Weight;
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
void DitherRow(TDitherer& Ditherer, const std::uint32_t* Pixels, std::uint8_t* Indices) {
  Ditherer.DitherRow(Pixels, Indices);
}

}  // namespace qv
