/*
 * Condenses the colours of an image into a small palette by growing an octree and folding it back
 * whenever it gets too wide. BuildOctreePalette drives the work: ProcessImage files the pixels
 * into leaves, GetColorTable reads the finished tree, and the colours are copied into a palette of
 * fixed size. Nodes refer to each other by pool index, because the pool may be reallocated as the
 * tree grows. Nodes above the leaf level are also chained per level, and merging takes its next
 * node from those chains.
 */
#include "recording/gif/color_quantizer.h"

#include <algorithm>

namespace qv {

// With at least one colour allowed the merging loops end: once the root itself has become the only
// leaf, the count fits.
TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : FMaxColors(std::max(1, maxColors)),
      FColorBits(std::clamp(colorBits, 1, 8)),
      FLeafCache(size_t{1} << LeafCacheBits) {
  FNodes.reserve(2048);
}

int TColorQuantizer::NewNode(int level) {
  int node;
  if (!FFreeNodes.empty()) {
    node = FFreeNodes.back();
    FFreeNodes.pop_back();
    FNodes[node] = TOctreeNode{};
  } else {
    node = static_cast<int>(FNodes.size());
    FNodes.emplace_back();
  }
  // Taken only now, since emplace_back may have moved the nodes.
  TOctreeNode& n = FNodes[node];
  if (level == FColorBits) {
    n.IsLeaf = true;
    ++FLeafCount;
  } else {
    n.Next = FReducibleNodes[level];
    FReducibleNodes[level] = node;
  }
  return node;
}

// Leaves the chains of reducible nodes untouched, so it may only be given leaves, which are in
// none of them.
void TColorQuantizer::FreeNode(int node) {
  for (int c : FNodes[node].Child) {
    if (c >= 0) FreeNode(c);
  }
  FFreeNodes.push_back(node);
}

int TColorQuantizer::FindOrMakeLeaf(int red, int green, int blue) {
  if (FTree < 0) FTree = NewNode(0);
  int node = FTree;
  for (int level = 0; !FNodes[node].IsLeaf; ++level) {
    // One bit of each channel, highest first, picks the child: at level 0, red 255, green 0 and
    // blue 128 give 4 + 0 + 1 = 5.
    const int shift = 7 - level;
    const int mask = 0x80 >> level;
    const int index = (((red & mask) >> shift) << 2) | (((green & mask) >> shift) << 1) |
                      ((blue & mask) >> shift);
    int child = FNodes[node].Child[index];
    if (child < 0) {
      child = NewNode(level + 1);  // may move the pool
      FNodes[node].Child[index] = child;
    }
    node = child;
  }
  return node;
}

// No deeper level has a chain, so the children of the chosen node are all leaves and their sums
// cover every pixel below it.
void TColorQuantizer::MergeDeepestNode() {
  int level = FColorBits - 1;
  while (level > 0 && FReducibleNodes[level] < 0) --level;
  const int node = FReducibleNodes[level];
  if (node < 0) return;
  TOctreeNode& n = FNodes[node];
  FReducibleNodes[level] = n.Next;
  n.Next = -1;
  int children = 0;
  for (int& c : n.Child) {
    if (c < 0) continue;
    const TOctreeNode& leaf = FNodes[c];
    n.PixelCount += leaf.PixelCount;
    n.RedSum += leaf.RedSum;
    n.GreenSum += leaf.GreenSum;
    n.BlueSum += leaf.BlueSum;
    FreeNode(c);
    c = -1;
    ++children;
  }
  n.IsLeaf = true;
  // Three children turned into one leaf lower the count by two, but a single child leaves it
  // unchanged, so callers loop until the count fits.
  FLeafCount -= children - 1;
  ++FGeneration;
}

bool TColorQuantizer::ProcessImage(const TPixelView& dib) {
  for (int y = 0; y < dib.Height; ++y) {
    const uint32_t* row = dib.Row(y);
    uint32_t lastColor = 0xFFFFFFFFu;
    int lastLeaf = -1;
    for (int x = 0; x < dib.Width; ++x) {
      const uint32_t color = row[x] & 0xFFFFFF;
      const int red = static_cast<int>(color >> 16);
      const int green = static_cast<int>((color >> 8) & 0xFF);
      const int blue = static_cast<int>(color & 0xFF);
      // The same colour lands in the same leaf again as long as no merge freed it, and only
      // a new leaf can cause a merge: so known colours skip the walk down the tree.
      if (color == lastColor && lastLeaf >= 0) {
        AddToLeaf(lastLeaf, red, green, blue, 1);
        continue;
      }
      // The product wraps at 32 bits and its top 10 bits choose one of 1024 slots. An unused slot
      // never matches, as its Color has bits above the 24 kept here.
      TLeafCacheEntry& cached = FLeafCache[(color * 2654435761u) >> (32 - LeafCacheBits)];
      if (cached.Color == color && cached.Generation == FGeneration) {
        AddToLeaf(cached.Leaf, red, green, blue, 1);
        lastColor = color;
        lastLeaf = cached.Leaf;
        continue;
      }
      const int leaf = FindOrMakeLeaf(red, green, blue);
      // Counted before merging, so that the pixel moves up with the sums if its leaf is freed.
      AddToLeaf(leaf, red, green, blue, 1);
      const uint32_t before = FGeneration;
      while (FLeafCount > FMaxColors) MergeDeepestNode();
      if (FGeneration == before) {
        cached = TLeafCacheEntry{color, FGeneration, leaf};
        lastColor = color;
        lastLeaf = leaf;
      } else {
        // The leaf may now be a freed node, so the next pixel must look it up again.
        lastLeaf = -1;
      }
    }
  }
  return true;
}

void TColorQuantizer::CollectLeafColors(int node, TGIFPaletteEntries& colors) const {
  const TOctreeNode& n = FNodes[node];
  if (n.IsLeaf) {
    if (n.PixelCount == 0) {
      colors.push_back(TGIFColor{});
    } else {
      colors.push_back(TGIFColor{static_cast<uint8_t>(n.RedSum / n.PixelCount),
                                 static_cast<uint8_t>(n.GreenSum / n.PixelCount),
                                 static_cast<uint8_t>(n.BlueSum / n.PixelCount)});
    }
    return;
  }
  for (int c : n.Child) {
    if (c >= 0) CollectLeafColors(c, colors);
  }
}

void TColorQuantizer::GetColorTable(TGIFPaletteEntries& rgbQuadArray) const {
  rgbQuadArray.clear();
  rgbQuadArray.reserve(FLeafCount);
  if (FTree >= 0) CollectLeafColors(FTree, rgbQuadArray);
}

TGIFPaletteEntries BuildOctreePalette(const TPixelView& reader, int colors, int colorBits,
                                      bool windows) {
  int first = 0;
  int entries = std::clamp(colors, 1, 256);
  if (windows) {
    colors = 236;
    first = 10;
    entries = 256;
  }
  TGIFPaletteEntries palette(entries);
  if (windows) {
    const TGIFPaletteEntries& system = DefaultPaletteColors();
    std::copy_n(system.begin(), 10, palette.begin());
    std::copy_n(system.begin() + 10, 10, palette.begin() + 246);
  }
  TColorQuantizer quantizer(colors, colorBits);
  quantizer.ProcessImage(reader);
  TGIFPaletteEntries quantized;
  quantizer.GetColorTable(quantized);
  // Colors of 300 lets the tree keep 300 leaves but gives 256 entries; the surplus leaves are
  // dropped here.
  const size_t count = std::min(quantized.size(), palette.size() - first);
  std::copy_n(quantized.begin(), count, palette.begin() + first);
  return palette;
}

}  // namespace qv
