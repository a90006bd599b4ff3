#pragma once
// Merging every colour map of an image into one global map ordered by use: a histogram per
// map in use, equal colours merged, the most used 256 kept and the rest mapped to the nearest.

#include <cstdint>
#include <memory>
#include <vector>

#include "recording/gif/gif_color_map.h"

namespace qv {

class TGIFImage;
class TGIFSubImage;

struct TOptimizeEntry;
using POptimizeEntry = TOptimizeEntry*;

struct TOptimizeEntry {
  int Count = 0;  // -1 once dropped as unused
  int OldIndex = 0;
  int NewIndex = 256;
  TGIFColor Color;
  POptimizeEntry SameAs = nullptr;  // the equal colour that absorbed this one
  // The colour as the 32-bit value the entries are grouped by.
  uint32_t Value() const { return Color.Red | Color.Green << 8 | Color.Blue << 16; }
};

// The use counts of one colour map, and the frames that use it.
class THistogram {
 public:
  explicit THistogram(TGIFColorMap& colorMap);

  // Counts the frame's pixels; whether it has pixels of its transparent colour. A pixel
  // beyond the map warns and becomes 0.
  bool ProcessSubImage(TGIFSubImage& image);
  // Drops the unused colours; the number kept.
  int Prune();
  void MapImages(bool useTransparency, uint8_t newTransparentColorIndex);

  int Count() const { return FCount; }
  TGIFColorMap& ColorMap() const { return FColorMap; }
  const std::vector<POptimizeEntry>& List() const { return FList; }

 private:
  std::vector<TOptimizeEntry> PHistogram;
  int FCount;
  TGIFColorMap& FColorMap;
  std::vector<POptimizeEntry> FList;
  std::vector<TGIFSubImage*> FImages;
};

class TColorMapOptimizer {
 public:
  explicit TColorMapOptimizer(TGIFImage& image) : FImage(image) {}
  void Optimize();

 private:
  void CountColors();
  void MergeEqualColors();
  void BuildMergedMap();
  void InstallMergedMap();

  TGIFImage& FImage;
  std::vector<std::unique_ptr<THistogram>> FHistogramList;
  std::vector<POptimizeEntry> FHistogram;
  TColorMap FColorMap{};
  int FFinalCount = 0;
  bool FUseTransparency = false;
  uint8_t FNewTransparentColorIndex = 0;
};

}  // namespace qv
