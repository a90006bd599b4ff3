// The octree colour quantiser: every pixel goes into a tree of up to 8 levels, and whenever
// there are more leaves than colours allowed, the newest node of the deepest level that has
// children is merged into one leaf. The leaves' mean colours are the palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "recording/gif/fixed_palettes.h"

namespace qv {

class TColorQuantizer {
 public:
  // MaxColors at least 1; ColorBits 1 to 8, the level of the leaves.
  TColorQuantizer(int MaxColors, int ColorBits);

  // Rows top to bottom, pixels left to right; always True.
  bool ProcessImage(const TPixelView& DIB);
  // Leaves depth first, children in index order: each leaf's mean colour (integer division),
  // black for a leaf without pixels.
  void GetColorTable(TGIFPaletteEntries& RGBQuadArray) const;
  int ColorCount() const { return FLeafCount; }

  void InsertColor(std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    AddToLeaf(FindOrMakeLeaf(Red, Green, Blue), Red, Green, Blue, 1);
    while (FLeafCount > FMaxColors) MergeDeepestNode();
  }

 private:
  struct TOctreeNode {
    bool IsLeaf = false;
    std::int64_t PixelCount = 0;
    std::int64_t RedSum = 0;
    std::int64_t GreenSum = 0;
    std::int64_t BlueSum = 0;
    int Next = -1;  // the next reducible node of the same level
    std::array<int, 8> Child{-1, -1, -1, -1, -1, -1, -1, -1};
  };

  int NewNode(int Level);
  void FreeNode(int Node);
  int FindOrMakeLeaf(int Red, int Green, int Blue);
  void AddToLeaf(int Leaf, int Red, int Green, int Blue, std::int64_t Count) {
    TOctreeNode& N = FNodes[Leaf];
    N.PixelCount += Count;
    N.RedSum += Red * Count;
    N.GreenSum += Green * Count;
    N.BlueSum += Blue * Count;
  }
  void MergeDeepestNode();
  void CollectLeafColors(int Node, TGIFPaletteEntries& Colors) const;

  std::vector<TOctreeNode> FNodes;  // a pool: nodes are indices, freed ones are reused
  std::vector<int> FFreeNodes;
  int FTree = -1;
  int FLeafCount = 0;
  std::array<int, 9> FReducibleNodes{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int FMaxColors;
  int FColorBits;

  // Leaves of recently inserted colours, valid until the next merge (merges free leaves).
  struct TLeafCacheEntry {
    std::uint32_t Color = 0xFFFFFFFFu;
    std::uint32_t Generation = 0;
    int Leaf = -1;
  };
  static constexpr int LeafCacheBits = 10;
  std::vector<TLeafCacheEntry> FLeafCache;
  std::uint32_t FGeneration = 1;
};

// A palette from the image's colours: Colors entries (entries no colour reaches stay black).
// With Windows, 256 entries: the default palette's first ten colours at 0 to 9, its last ten
// at 246 to 255, and 236 quantised colours from entry 10.
TGIFPaletteEntries BuildOctreePalette(const TPixelView& Reader, int Colors, int ColorBits,
                                      bool Windows);

}  // namespace qv
