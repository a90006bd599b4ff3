#pragma once
// Colour lookups: map a colour to a palette index and report that entry's colour. They run
// for every pixel of a reduced frame, so the hot part of each is inline and the reduction
// calls them through their final types.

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
  virtual uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                         uint8_t& b) = 0;

 protected:
  explicit TColorLookup(int colors) : FColors(colors) {}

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
  TNearestCandidates(const TGIFPaletteEntries& palette, bool squared);

  struct TRange {
    const uint8_t* First;
    const uint8_t* Last;
  };
  TRange Of(int red, int green, int blue) {
    const int box = ((red >> 4) << 8) | ((green >> 4) << 4) | (blue >> 4);
    if (FStart[box] < 0) Make(box);
    const uint8_t* first = FList.data() + FStart[box];
    return TRange{first, first + FCount[box]};
  }

 private:
  void Make(int box);
  template <bool Squared>
  void Measure(const int (&low)[3], int32_t* near, int32_t* far) const;

  int FColors;
  bool FSquared;
  alignas(32) int32_t FChannel[3][256] = {};
  std::vector<int32_t> FStart;
  std::vector<uint16_t> FCount;
  std::vector<uint8_t> FList;
};

// Answers from a table of 32,768 cells, 5 bits per channel; a cell that no palette colour
// falls in is filled by a search for the first colour looked up in it, and keeps that index.
class TFastColorLookup final : public TColorLookup {
 public:
  explicit TFastColorLookup(const TGIFPaletteEntries& palette);

  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                 uint8_t& b) override {
    const int cell = Cell15(red, green, blue);
    const uint32_t entry = Filled(cell) ? FInverseLookup[cell] : Search(cell, red, green, blue);
    r = static_cast<uint8_t>(entry >> 16);
    g = static_cast<uint8_t>(entry >> 8);
    b = static_cast<uint8_t>(entry);
    return static_cast<uint8_t>(entry >> 24);
  }

  static int Cell15(int red, int green, int blue) {
    return ((blue & 0xF8) << 7) | ((green & 0xF8) << 2) | (red >> 3);
  }

 private:
  // A cell holds its entry's index and colour together (index, red, green, blue from the
  // top byte down), so a lookup is one load; a bit per cell says whether it is filled.
  bool Filled(int cell) const { return (FFilled[cell >> 6] >> (cell & 63)) & 1; }
  void Fill(int cell, int index) {
    FInverseLookup[cell] = Packed(index, FPaletteEntries[index]);
    FFilled[cell >> 6] |= uint64_t{1} << (cell & 63);
  }
  static uint32_t Packed(int index, const TGIFColor& c) {
    return (static_cast<uint32_t>(index) << 24) | (uint32_t{c.Red} << 16) |
           (uint32_t{c.Green} << 8) | c.Blue;
  }

  uint32_t Search(int cell, int red, int green, int blue);

  std::array<TGIFColor, 256> FPaletteEntries{};
  std::vector<uint32_t> FInverseLookup;
  std::array<uint64_t, 32768 / 64> FFilled{};
  TNearestCandidates FCandidates;
};

// The nearest entry by squared distance, the lowest index among equals: what the system's
// nearest-palette-index call answers. Each colour is searched once and then kept.
class TSlowColorLookup final : public TColorLookup {
 public:
  explicit TSlowColorLookup(const TGIFPaletteEntries& palette);

  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                 uint8_t& b) override {
    const uint32_t key = (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
    const uint32_t slot = (key * 2654435761u) >> (32 - CacheBits);
    int index;
    if (FCacheKeys[slot] == key) {
      index = FCacheIndex[slot];
    } else {
      index = Nearest(red, green, blue);
      FCacheKeys[slot] = key;
      FCacheIndex[slot] = static_cast<uint8_t>(index);
    }
    const TGIFColor& c = FPaletteEntries[index];
    r = c.Red;
    g = c.Green;
    b = c.Blue;
    return static_cast<uint8_t>(index);
  }

  // The search itself, without the colour cache.
  int Nearest(int red, int green, int blue);

 private:
  static constexpr int CacheBits = 14;

  std::array<TGIFColor, 256> FPaletteEntries{};
  TNearestCandidates FCandidates;
  std::vector<uint32_t> FCacheKeys;
  std::vector<uint8_t> FCacheIndex;
};

class TNetscapeColorLookup final : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}

  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                 uint8_t& b) override {
    const int red6 = (red + 3) / 51;
    const int green6 = (green + 3) / 51;
    const int blue6 = (blue + 3) / 51;
    r = static_cast<uint8_t>(51 * red6);
    g = static_cast<uint8_t>(51 * green6);
    b = static_cast<uint8_t>(51 * blue6);
    return static_cast<uint8_t>(36 * red6 + 6 * green6 + blue6);
  }
};

class TGrayScaleLookup final : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}

  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                 uint8_t& b) override {
    const auto v = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
    r = g = b = v;
    return v;
  }
};

class TMonochromeLookup final : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}

  uint8_t Lookup(uint8_t red, uint8_t green, uint8_t blue, uint8_t& r, uint8_t& g,
                 uint8_t& b) override {
    const bool white = 77 * red + 150 * green + 29 * blue > 32512;
    r = g = b = white ? 255 : 0;
    return white ? 1 : 0;
  }
};

}  // namespace qv
