/*
 * Finds the nearest palette entry for the two searching colour lookups. TNearestCandidates
 * shortens the palette to the entries that can win within a box of colours, and both lookups
 * search only that list. The fast one adds up channel differences and stores one answer per cell,
 * the slow one compares squared distances. The lists are made during lookups, so one object must
 * not serve several threads at once.
 */
#include "recording/gif/color_lookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>

namespace qv {

namespace {

int CopyEntries(const TGIFPaletteEntries& palette, std::array<TGIFColor, 256>& entries) {
  // An index has to fit a byte, so entries past the 256th are ignored.
  const int count = static_cast<int>(std::min<size_t>(palette.size(), entries.size()));
  std::copy_n(palette.begin(), count, entries.begin());
  return count;
}

}  // namespace

TNearestCandidates::TNearestCandidates(const TGIFPaletteEntries& palette, bool squared)
    : FColors(static_cast<int>(std::min<size_t>(palette.size(), 256))),
      FSquared(squared),
      FStart(4096, -1),
      FCount(4096) {
  for (int i = 0; i < FColors; ++i) {
    FChannel[0][i] = palette[i].Red;
    FChannel[1][i] = palette[i].Green;
    FChannel[2][i] = palette[i].Blue;
  }
}

template <bool Squared>
void TNearestCandidates::Measure(const int (&low)[3], int32_t* near, int32_t* far) const {
  for (int k = 0; k < 3; ++k) {
    const int lo = low[k];
    const int hi = lo + 15;
    const int32_t* v = FChannel[k];
    // Runs over all 256 slots, used or not; Make looks only at the first FColors results.
    for (int i = 0; i < 256; ++i) {
      // Distance from the entry to the box on this channel, 0 inside it. For a side of 16 to 31
      // and a value of 40 it is 9, and the farthest distance is 24.
      const int out = std::max(0, std::max(lo - v[i], v[i] - hi));
      const int farthest = std::max(v[i] - lo, hi - v[i]);
      near[i] += Squared ? out * out : out;
      far[i] += Squared ? farthest * farthest : farthest;
    }
  }
}

void TNearestCandidates::Make(int box) {
  // Undoes the packing in Of: box 0x123 starts at red 0x10, green 0x20, blue 0x30.
  const int low[3] = {(box >> 8) << 4, ((box >> 4) & 15) << 4, (box & 15) << 4};
  alignas(32) int32_t near[256] = {};
  alignas(32) int32_t far[256] = {};
  if (FSquared) {
    Measure<true>(low, near, far);
  } else {
    Measure<false>(low, near, far);
  }
  // Some entry is at most this far from every colour of the box, so an entry whose nearest point
  // is farther cannot win.
  const int farthestOfNearest =
      FColors > 0 ? *std::min_element(far, far + FColors) : std::numeric_limits<int>::max();
  // An offset and not a pointer, because FList moves as it grows; for the same reason a TRange
  // holds only until the next call of Of.
  FStart[box] = static_cast<int32_t>(FList.size());
  for (int i = 0; i < FColors; ++i) {
    // Equality stays in, or a tie could go to a higher index than in a full search.
    if (near[i] <= farthestOfNearest) FList.push_back(static_cast<uint8_t>(i));
  }
  FCount[box] = static_cast<uint16_t>(FList.size() - FStart[box]);
}

TFastColorLookup::TFastColorLookup(const TGIFPaletteEntries& palette)
    : TColorLookup(0), FInverseLookup(32768), FCandidates(palette, false) {
  FColors = CopyEntries(palette, FPaletteEntries);
  // The lowest index wins a cell that several entries fall in.
  for (int i = 0; i < FColors; ++i) {
    const TGIFColor& c = FPaletteEntries[i];
    const int cell = Cell15(c.Red, c.Green, c.Blue);
    if (!Filled(cell)) Fill(cell, i);
  }
}

uint32_t TFastColorLookup::Search(int cell, int red, int green, int blue) {
  // The smallest sum of channel differences, the first entry among equals.
  int best = 0;
  // Above the largest possible sum, 765, so the first candidate is always taken.
  int minDiff = 0x30000;
  const TNearestCandidates::TRange range = FCandidates.Of(red, green, blue);
  for (const uint8_t* candidate = range.First; candidate != range.Last; ++candidate) {
    const TGIFColor& c = FPaletteEntries[*candidate];
    const int diff = std::abs(c.Red - red) + std::abs(c.Green - green) + std::abs(c.Blue - blue);
    if (diff < minDiff) {
      minDiff = diff;
      best = *candidate;
    }
  }
  Fill(cell, best);
  return FInverseLookup[cell];
}

TSlowColorLookup::TSlowColorLookup(const TGIFPaletteEntries& palette)
    : TColorLookup(0),
      FCandidates(palette, true),
      FCacheKeys(size_t{1} << CacheBits, 0xFFFFFFFFu),
      FCacheIndex(size_t{1} << CacheBits) {
  FColors = CopyEntries(palette, FPaletteEntries);
}

int TSlowColorLookup::Nearest(int red, int green, int blue) {
  int best = 0;
  int bestDistance = INT_MAX;
  const TNearestCandidates::TRange range = FCandidates.Of(red, green, blue);
  for (const uint8_t* candidate = range.First; candidate != range.Last; ++candidate) {
    const TGIFColor& c = FPaletteEntries[*candidate];
    const int dr = c.Red - red, dg = c.Green - green, db = c.Blue - blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {  // candidates in index order: the first among equals
      bestDistance = distance;
      best = *candidate;
    }
  }
  return best;
}

}  // namespace qv
