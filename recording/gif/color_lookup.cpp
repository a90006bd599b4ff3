#include "recording/gif/color_lookup.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <limits>

namespace qv {

namespace {

int CopyEntries(const TGIFPaletteEntries& Palette, std::array<TGIFColor, 256>& Entries) {
  const int Count = static_cast<int>(std::min<std::size_t>(Palette.size(), Entries.size()));
  std::copy_n(Palette.begin(), Count, Entries.begin());
  return Count;
}

}  // namespace

TNearestCandidates::TNearestCandidates(const TGIFPaletteEntries& Palette, bool Squared)
    : FColors(static_cast<int>(std::min<std::size_t>(Palette.size(), 256))),
      FSquared(Squared),
      FStart(4096, -1),
      FCount(4096) {
  for (int i = 0; i < FColors; ++i) {
    FChannel[0][i] = Palette[i].Red;
    FChannel[1][i] = Palette[i].Green;
    FChannel[2][i] = Palette[i].Blue;
  }
}

template <bool Squared>
void TNearestCandidates::Measure(const int (&Low)[3], std::int32_t* Near, std::int32_t* Far) const {
  for (int k = 0; k < 3; ++k) {
    const int Lo = Low[k];
    const int Hi = Lo + 15;
    const std::int32_t* V = FChannel[k];
    for (int i = 0; i < 256; ++i) {
      const int Out = std::max(0, std::max(Lo - V[i], V[i] - Hi));
      const int Farthest = std::max(V[i] - Lo, Hi - V[i]);
      Near[i] += Squared ? Out * Out : Out;
      Far[i] += Squared ? Farthest * Farthest : Farthest;
    }
  }
}

void TNearestCandidates::Make(int Box) {
  const int Low[3] = {(Box >> 8) << 4, ((Box >> 4) & 15) << 4, (Box & 15) << 4};
  alignas(32) std::int32_t Near[256] = {};
  alignas(32) std::int32_t Far[256] = {};
  if (FSquared) {
    Measure<true>(Low, Near, Far);
  } else {
    Measure<false>(Low, Near, Far);
  }
  const int FarthestOfNearest =
      FColors > 0 ? *std::min_element(Far, Far + FColors) : std::numeric_limits<int>::max();
  FStart[Box] = static_cast<std::int32_t>(FList.size());
  for (int i = 0; i < FColors; ++i) {
    if (Near[i] <= FarthestOfNearest) FList.push_back(static_cast<std::uint8_t>(i));
  }
  FCount[Box] = static_cast<std::uint16_t>(FList.size() - FStart[Box]);
}

TFastColorLookup::TFastColorLookup(const TGIFPaletteEntries& Palette)
    : TColorLookup(0), FInverseLookup(32768), FCandidates(Palette, false) {
  FColors = CopyEntries(Palette, FPaletteEntries);
  // The lowest index wins a cell that several entries fall in.
  for (int i = 0; i < FColors; ++i) {
    const TGIFColor& C = FPaletteEntries[i];
    const int Cell = Cell15(C.Red, C.Green, C.Blue);
    if (!Filled(Cell)) Fill(Cell, i);
  }
}

std::uint32_t TFastColorLookup::Search(int Cell, int Red, int Green, int Blue) {
  // The smallest sum of channel differences, the first entry among equals.
  int Best = 0;
  int MinDiff = 0x30000;
  const TNearestCandidates::TRange Range = FCandidates.Of(Red, Green, Blue);
  for (const std::uint8_t* Candidate = Range.First; Candidate != Range.Last; ++Candidate) {
    const TGIFColor& C = FPaletteEntries[*Candidate];
    const int Diff = std::abs(C.Red - Red) + std::abs(C.Green - Green) + std::abs(C.Blue - Blue);
    if (Diff < MinDiff) {
      MinDiff = Diff;
      Best = *Candidate;
    }
  }
  Fill(Cell, Best);
  return FInverseLookup[Cell];
}

TSlowColorLookup::TSlowColorLookup(const TGIFPaletteEntries& Palette)
    : TColorLookup(0),
      FCandidates(Palette, true),
      FCacheKeys(std::size_t{1} << CacheBits, 0xFFFFFFFFu),
      FCacheIndex(std::size_t{1} << CacheBits) {
  FColors = CopyEntries(Palette, FPaletteEntries);
}

int TSlowColorLookup::Nearest(int Red, int Green, int Blue) {
  int Best = 0;
  int BestDistance = INT_MAX;
  const TNearestCandidates::TRange Range = FCandidates.Of(Red, Green, Blue);
  for (const std::uint8_t* Candidate = Range.First; Candidate != Range.Last; ++Candidate) {
    const TGIFColor& C = FPaletteEntries[*Candidate];
    const int DR = C.Red - Red, DG = C.Green - Green, DB = C.Blue - Blue;
    const int Distance = DR * DR + DG * DG + DB * DB;
    if (Distance < BestDistance) {  // candidates in index order: the first among equals
      BestDistance = Distance;
      Best = *Candidate;
    }
  }
  return Best;
}

}  // namespace qv
