#pragma once
// The octree colour quantiser: every pixel goes into a tree of up to 8 levels, and whenever
// there are more leaves than colours allowed, the newest node of the deepest level that has
// children is merged into one leaf. The leaves' mean colours are the palette.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/graphics/pixel_view.h"
#include "recording/gif/fixed_palettes.h"

namespace qv {

class TColorQuantizer {
 public:
  // MaxColors at least 1; ColorBits 1 to 8, the level of the leaves.
  TColorQuantizer(int maxColors, int colorBits);

  // Rows top to bottom, pixels left to right; always True.
  bool ProcessImage(const TPixelView& dib);
  // Leaves depth first, children in index order: each leaf's mean colour (integer division),
  // black for a leaf without pixels.
  void GetColorTable(TGIFPaletteEntries& rgbQuadArray) const;
  int ColorCount() const { return FLeafCount; }

  void InsertColor(uint8_t red, uint8_t green, uint8_t blue) {
    AddToLeaf(FindOrMakeLeaf(red, green, blue), red, green, blue, 1);
    while (FLeafCount > FMaxColors) MergeDeepestNode();
  }

 private:
  struct TOctreeNode {
    bool IsLeaf = false;
    int64_t PixelCount = 0;
    int64_t RedSum = 0;
    int64_t GreenSum = 0;
    int64_t BlueSum = 0;
    int Next = -1;  // the next reducible node of the same level
    std::array<int, 8> Child{-1, -1, -1, -1, -1, -1, -1, -1};
  };

  int NewNode(int level);
  void FreeNode(int node);
  int FindOrMakeLeaf(int red, int green, int blue);
  void AddToLeaf(int leaf, int red, int green, int blue, int64_t count) {
    TOctreeNode& n = FNodes[leaf];
    n.PixelCount += count;
    n.RedSum += red * count;
    n.GreenSum += green * count;
    n.BlueSum += blue * count;
  }
  void MergeDeepestNode();
  void CollectLeafColors(int node, TGIFPaletteEntries& colors) const;

  std::vector<TOctreeNode> FNodes;  // a pool: nodes are indices, freed ones are reused
  std::vector<int> FFreeNodes;
  int FTree = -1;
  int FLeafCount = 0;
  std::array<int, 9> FReducibleNodes{-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int FMaxColors;
  int FColorBits;

  // Leaves of recently inserted colours, valid until the next merge (merges free leaves).
  struct TLeafCacheEntry {
    uint32_t Color = 0xFFFFFFFFu;
    uint32_t Generation = 0;
    int Leaf = -1;
  };
  static constexpr int LeafCacheBits = 10;
  std::vector<TLeafCacheEntry> FLeafCache;
  uint32_t FGeneration = 1;
};

// A palette from the image's colours: Colors entries (entries no colour reaches stay black).
// With Windows, 256 entries: the default palette's first ten colours at 0 to 9, its last ten
// at 246 to 255, and 236 quantised colours from entry 10.
TGIFPaletteEntries BuildOctreePalette(const TPixelView& reader, int colors, int colorBits,
                                      bool windows);

}  // namespace qv
