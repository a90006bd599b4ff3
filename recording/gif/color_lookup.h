// Colour lookups: map a colour to a palette index and report that entry's colour. They run
// for every pixel of a reduced frame, so the hot part of each is inline and the reduction
// calls them through their final types.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "recording/gif/fixed_palettes.h"

namespace qv {

class TColorLookup {
 public:
  TColorLookup(const TColorLookup&) = delete;
  TColorLookup& operator=(const TColorLookup&) = delete;
  virtual ~TColorLookup() = default;

  // 0: the lookup cannot be used.
  int Colors() const { return FColors; }
  // Returns the index; R, G, B receive that entry's colour.
  virtual std::uint8_t Lookup(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue,
                              std::uint8_t& R, std::uint8_t& G, std::uint8_t& B) = 0;

 protected:
  explicit TColorLookup(int AColors) : FColors(AColors) {}

  int FColors;
};

// For each box of 16x16x16 colours, the palette entries that can be the nearest to one of its
// colours: those not farther from the box than some entry's farthest point of it. In index
// order, so a search over them finds the same entry as a search over the whole palette; made
// when a colour of the box is first searched.
class TNearestCandidates {
 public:
  // Up to 256 entries of Palette. Squared: by squared distance; else by the sum of channel
  // differences.
  TNearestCandidates(const TGIFPaletteEntries& Palette, bool Squared);

  struct TRange {
    const std::uint8_t* First;
    const std::uint8_t* Last;
  };
  TRange Of(int Red, int Green, int Blue) {
    const int Box = ((Red >> 4) << 8) | ((Green >> 4) << 4) | (Blue >> 4);
    if (FStart[Box] < 0) Make(Box);
    const std::uint8_t* First = FList.data() + FStart[Box];
    return TRange{First, First + FCount[Box]};
  }

 private:
  void Make(int Box);
  template <bool Squared>
  void Measure(const int (&Low)[3], std::int32_t* Near, std::int32_t* Far) const;

  int FColors;
  bool FSquared;
  alignas(32) std::int32_t FChannel[3][256] = {};
  std::vector<std::int32_t> FStart;
  std::vector<std::uint16_t> FCount;
  std::vector<std::uint8_t> FList;
};

// Answers from a table of 32,768 cells, 5 bits per channel; a cell that no palette colour
// falls in is filled by a search for the first colour looked up in it, and keeps that index.
class TFastColorLookup final : public TColorLookup {
 public:
  explicit TFastColorLookup(const TGIFPaletteEntries& Palette);

  std::uint8_t Lookup(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) override {
    const int Cell = Cell15(Red, Green, Blue);
    const std::uint32_t Entry =
        Filled(Cell) ? FInverseLookup[Cell] : Search(Cell, Red, Green, Blue);
    R = static_cast<std::uint8_t>(Entry >> 16);
    G = static_cast<std::uint8_t>(Entry >> 8);
    B = static_cast<std::uint8_t>(Entry);
    return static_cast<std::uint8_t>(Entry >> 24);
  }

  static int Cell15(int Red, int Green, int Blue) {
    return ((Blue & 0xF8) << 7) | ((Green & 0xF8) << 2) | (Red >> 3);
  }

 private:
  // A cell holds its entry's index and colour together (index, red, green, blue from the
  // top byte down), so a lookup is one load; a bit per cell says whether it is filled.
  bool Filled(int Cell) const { return (FFilled[Cell >> 6] >> (Cell & 63)) & 1; }
  void Fill(int Cell, int Index) {
    FInverseLookup[Cell] = Packed(Index, FPaletteEntries[Index]);
    FFilled[Cell >> 6] |= std::uint64_t{1} << (Cell & 63);
  }
  static std::uint32_t Packed(int Index, const TGIFColor& C) {
    return (static_cast<std::uint32_t>(Index) << 24) | (std::uint32_t{C.Red} << 16) |
           (std::uint32_t{C.Green} << 8) | C.Blue;
  }

  std::uint32_t Search(int Cell, int Red, int Green, int Blue);

  std::array<TGIFColor, 256> FPaletteEntries{};
  std::vector<std::uint32_t> FInverseLookup;
  std::array<std::uint64_t, 32768 / 64> FFilled{};
  TNearestCandidates FCandidates;
};

// The nearest entry by squared distance, the lowest index among equals: what the system's
// nearest-palette-index call answers. Each colour is searched once and then kept.
class TSlowColorLookup final : public TColorLookup {
 public:
  explicit TSlowColorLookup(const TGIFPaletteEntries& Palette);

  std::uint8_t Lookup(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) override {
    const std::uint32_t Key = (std::uint32_t{Red} << 16) | (std::uint32_t{Green} << 8) | Blue;
    const std::uint32_t Slot = (Key * 2654435761u) >> (32 - CacheBits);
    int Index;
    if (FCacheKeys[Slot] == Key) {
      Index = FCacheIndex[Slot];
    } else {
      Index = Nearest(Red, Green, Blue);
      FCacheKeys[Slot] = Key;
      FCacheIndex[Slot] = static_cast<std::uint8_t>(Index);
    }
    const TGIFColor& C = FPaletteEntries[Index];
    R = C.Red;
    G = C.Green;
    B = C.Blue;
    return static_cast<std::uint8_t>(Index);
  }

  // The search itself, without the colour cache.
  int Nearest(int Red, int Green, int Blue);

 private:
  static constexpr int CacheBits = 14;

  std::array<TGIFColor, 256> FPaletteEntries{};
  TNearestCandidates FCandidates;
  std::vector<std::uint32_t> FCacheKeys;
  std::vector<std::uint8_t> FCacheIndex;
};

class TNetscapeColorLookup final : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}

  std::uint8_t Lookup(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) override {
    const int r = (Red + 3) / 51;
    const int g = (Green + 3) / 51;
    const int b = (Blue + 3) / 51;
    R = static_cast<std::uint8_t>(51 * r);
    G = static_cast<std::uint8_t>(51 * g);
    B = static_cast<std::uint8_t>(51 * b);
    return static_cast<std::uint8_t>(36 * r + 6 * g + b);
  }
};

class TGrayScaleLookup final : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}

  std::uint8_t Lookup(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) override {
    const auto V = static_cast<std::uint8_t>((77 * Red + 150 * Green + 29 * Blue) >> 8);
    R = G = B = V;
    return V;
  }
};

class TMonochromeLookup final : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}

  std::uint8_t Lookup(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue, std::uint8_t& R,
                      std::uint8_t& G, std::uint8_t& B) override {
    const bool White = 77 * Red + 150 * Green + 29 * Blue > 32512;
    R = G = B = White ? 255 : 0;
    return White ? 1 : 0;
  }
};

}  // namespace qv
