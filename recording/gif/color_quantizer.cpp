#include "recording/gif/color_quantizer.h"

#include <algorithm>

namespace qv {

TColorQuantizer::TColorQuantizer(int MaxColors, int ColorBits)
    : FMaxColors(std::max(1, MaxColors)),
      FColorBits(std::clamp(ColorBits, 1, 8)),
      FLeafCache(std::size_t{1} << LeafCacheBits) {
  FNodes.reserve(2048);
}

int TColorQuantizer::NewNode(int Level) {
  int Node;
  if (!FFreeNodes.empty()) {
    Node = FFreeNodes.back();
    FFreeNodes.pop_back();
    FNodes[Node] = TOctreeNode{};
  } else {
    Node = static_cast<int>(FNodes.size());
    FNodes.emplace_back();
  }
  TOctreeNode& N = FNodes[Node];
  if (Level == FColorBits) {
    N.IsLeaf = true;
    ++FLeafCount;
  } else {
    N.Next = FReducibleNodes[Level];
    FReducibleNodes[Level] = Node;
  }
  return Node;
}

void TColorQuantizer::FreeNode(int Node) {
  for (int C : FNodes[Node].Child) {
    if (C >= 0) FreeNode(C);
  }
  FFreeNodes.push_back(Node);
}

int TColorQuantizer::FindOrMakeLeaf(int Red, int Green, int Blue) {
  if (FTree < 0) FTree = NewNode(0);
  int Node = FTree;
  for (int Level = 0; !FNodes[Node].IsLeaf; ++Level) {
    const int Shift = 7 - Level;
    const int Mask = 0x80 >> Level;
    const int Index = (((Red & Mask) >> Shift) << 2) | (((Green & Mask) >> Shift) << 1) |
                      ((Blue & Mask) >> Shift);
    int Child = FNodes[Node].Child[Index];
    if (Child < 0) {
      Child = NewNode(Level + 1);  // may move the pool
      FNodes[Node].Child[Index] = Child;
    }
    Node = Child;
  }
  return Node;
}

void TColorQuantizer::MergeDeepestNode() {
  int Level = FColorBits - 1;
  while (Level > 0 && FReducibleNodes[Level] < 0) --Level;
  const int Node = FReducibleNodes[Level];
  if (Node < 0) return;
  TOctreeNode& N = FNodes[Node];
  FReducibleNodes[Level] = N.Next;
  N.Next = -1;
  int Children = 0;
  for (int& C : N.Child) {
    if (C < 0) continue;
    const TOctreeNode& Leaf = FNodes[C];
    N.PixelCount += Leaf.PixelCount;
    N.RedSum += Leaf.RedSum;
    N.GreenSum += Leaf.GreenSum;
    N.BlueSum += Leaf.BlueSum;
    FreeNode(C);
    C = -1;
    ++Children;
  }
  N.IsLeaf = true;
  FLeafCount -= Children - 1;
  ++FGeneration;
}

bool TColorQuantizer::ProcessImage(const TPixelView& DIB) {
  for (int Y = 0; Y < DIB.Height; ++Y) {
    const std::uint32_t* Row = DIB.Row(Y);
    std::uint32_t LastColor = 0xFFFFFFFFu;
    int LastLeaf = -1;
    for (int X = 0; X < DIB.Width; ++X) {
      const std::uint32_t Color = Row[X] & 0xFFFFFF;
      const int Red = static_cast<int>(Color >> 16);
      const int Green = static_cast<int>((Color >> 8) & 0xFF);
      const int Blue = static_cast<int>(Color & 0xFF);
      // The same colour lands in the same leaf again as long as no merge freed it, and only
      // a new leaf can cause a merge: so known colours skip the walk down the tree.
      if (Color == LastColor && LastLeaf >= 0) {
        AddToLeaf(LastLeaf, Red, Green, Blue, 1);
        continue;
      }
      TLeafCacheEntry& Cached = FLeafCache[(Color * 2654435761u) >> (32 - LeafCacheBits)];
      if (Cached.Color == Color && Cached.Generation == FGeneration) {
        AddToLeaf(Cached.Leaf, Red, Green, Blue, 1);
        LastColor = Color;
        LastLeaf = Cached.Leaf;
        continue;
      }
      const int Leaf = FindOrMakeLeaf(Red, Green, Blue);
      AddToLeaf(Leaf, Red, Green, Blue, 1);
      const std::uint32_t Before = FGeneration;
      while (FLeafCount > FMaxColors) MergeDeepestNode();
      if (FGeneration == Before) {
        Cached = TLeafCacheEntry{Color, FGeneration, Leaf};
        LastColor = Color;
        LastLeaf = Leaf;
      } else {
        LastLeaf = -1;
      }
    }
  }
  return true;
}

void TColorQuantizer::CollectLeafColors(int Node, TGIFPaletteEntries& Colors) const {
  const TOctreeNode& N = FNodes[Node];
  if (N.IsLeaf) {
    if (N.PixelCount == 0) {
      Colors.push_back(TGIFColor{});
    } else {
      Colors.push_back(TGIFColor{static_cast<std::uint8_t>(N.RedSum / N.PixelCount),
                                 static_cast<std::uint8_t>(N.GreenSum / N.PixelCount),
                                 static_cast<std::uint8_t>(N.BlueSum / N.PixelCount)});
    }
    return;
  }
  for (int C : N.Child) {
    if (C >= 0) CollectLeafColors(C, Colors);
  }
}

void TColorQuantizer::GetColorTable(TGIFPaletteEntries& RGBQuadArray) const {
  RGBQuadArray.clear();
  RGBQuadArray.reserve(FLeafCount);
  if (FTree >= 0) CollectLeafColors(FTree, RGBQuadArray);
}

TGIFPaletteEntries BuildOctreePalette(const TPixelView& Reader, int Colors, int ColorBits,
                                      bool Windows) {
  int First = 0;
  int Entries = std::clamp(Colors, 1, 256);
  if (Windows) {
    Colors = 236;
    First = 10;
    Entries = 256;
  }
  TGIFPaletteEntries Palette(Entries);
  if (Windows) {
    const TGIFPaletteEntries& System = DefaultPaletteColors();
    std::copy_n(System.begin(), 10, Palette.begin());
    std::copy_n(System.begin() + 10, 10, Palette.begin() + 246);
  }
  TColorQuantizer Quantizer(Colors, ColorBits);
  Quantizer.ProcessImage(Reader);
  TGIFPaletteEntries Quantized;
  Quantizer.GetColorTable(Quantized);
  const std::size_t Count = std::min(Quantized.size(), Palette.size() - First);
  std::copy_n(Quantized.begin(), Count, Palette.begin() + First);
  return Palette;
}

}  // namespace qv
