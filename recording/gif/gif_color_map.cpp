/*
 * Keeps a GIF colour table and reorders it by how often its colours are used. The base class
 * stores the colours and does the sorting; the global and local maps supply the parts that depend
 * on the owner: counting pixels, rewriting them, reporting warnings and dropping cached results.
 * OptimizeByUsage drives these steps, and pixels and table have to change together because the
 * pixels are indices into the table. Most edits end in Changed, so that nothing derived from the
 * old colours stays cached.
 */
#include "recording/gif/gif_color_map.h"

#include <algorithm>
#include <utility>

#include "recording/gif/gif_image.h"

namespace qv {

namespace {

// Hoare-style quicksort, highest count first. Entries of equal count end where this exact
// procedure leaves them, which decides the order of equally used colours.
void SortUsageDescending(TColorUsageTable& usage, int l, int r) {
  int i;
  do {
    i = l;
    int j = r;
    // The pivot is a copy, since the swaps may move its entry. Counts 5, 9, 7 with pivot 9 become
    // 9, 5, 7, and the next round on the right part gives 9, 7, 5.
    const int pivot = usage[(l + r) >> 1].Count;
    do {
      while (usage[i].Count > pivot) ++i;
      while (usage[j].Count < pivot) --j;
      if (i <= j) {
        std::swap(usage[i], usage[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Recurses into the left part and loops on for the right one.
    if (l < j) SortUsageDescending(usage, l, j);
    l = i;
  } while (i < r);
}

// Has to run before the sort, while entry i still stands for colour i. A frame without pixel data
// adds nothing.
void CountFrame(TGIFSubImage& frame, TColorUsageTable& usage) {
  const uint8_t* pixel = frame.Data();
  if (!pixel) return;
  const int64_t size = frame.DataSize();
  for (int64_t i = 0; i < size; ++i) ++usage[pixel[i]].Count;
}

void RemapFrame(TGIFSubImage& frame, const TColorRemap& map) {
  if (uint8_t* pixel = frame.Data()) {
    const int64_t size = frame.DataSize();
    for (int64_t i = 0; i < size; ++i) pixel[i] = map[pixel[i]];
  }
  // The transparent index is also a place in the table; left alone, it would make another colour
  // transparent once the pixels are renumbered.
  if (frame.Transparent() && frame.GraphicControlExtension()) {
    TGIFGCERec& rec = frame.GraphicControlExtension()->Record();
    rec.TransparentColorIndex = map[rec.TransparentColorIndex];
  }
}

}  // namespace

void TGIFColorMap::Reserve(int entries) {
  if (entries < Capacity()) return;
  // Room grows to 16 entries first, then in steps of 32 up to MaxColors: 17 entries get 32 and 33
  // get 64. The colours already there are kept.
  const int newCapacity = entries <= 16 ? 16 : std::min(MaxColors, (entries + 31) / 32 * 32);
  FColorMap.resize(newCapacity);
}

TColor TGIFColorMap::GetColor(int index) {
  if (index < 0 || index >= FCount) {
    ReportWarning(gsWarning, gif_text::InvalidColorIndex);
    index = 0;
  }
  // Tested after the index is reset, because in an empty table index 0 is no colour either. A bad
  // index in a filled table only warns and yields the first colour, while SetColor raises.
  if (FCount == 0) RaiseGIFError(gif_text::ColorTableEmpty);
  return RGB2Color(FColorMap[index]);
}

void TGIFColorMap::SetColor(int index, TColor value) {
  if (index < 0 || index >= FCount) RaiseGIFError(gif_text::InvalidColorIndex);
  FColorMap[index] = Color2RGB(value);
  Changed();
}

void TGIFColorMap::Assign(const TGIFColorMap& source) {
  // Clear would otherwise wipe the source before it is copied.
  if (&source == this) return;
  Clear();
  FColorMap.assign(source.FColorMap.size(), TGIFColor{});
  std::copy_n(source.FColorMap.begin(), source.FCount, FColorMap.begin());
  FCount = source.FCount;
  FOptimized = source.FOptimized;
  Changed();
}

void TGIFColorMap::Clear() {
  FColorMap.clear();
  FColorMap.shrink_to_fit();
  FCount = 0;
  FOptimized = false;
}

TGIFColor TGIFColorMap::Color2RGB(TColor color) {
  // Red is in the lowest byte: FF8040 gives red 40, green 80 and blue FF.
  return TGIFColor{static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                   static_cast<uint8_t>(color >> 16)};
}

TColor TGIFColorMap::RGB2Color(TGIFColor color) {
  return (TColor{color.Blue} << 16) | (TColor{color.Green} << 8) | color.Red;
}

void TGIFColorMap::SaveToStream(TByteStream& stream) const {
  if (FCount == 0) return;
  uint8_t table[3 * MaxColors] = {};
  for (int i = 0; i < FCount; ++i) {
    table[3 * i] = FColorMap[i].Red;
    table[3 * i + 1] = FColorMap[i].Green;
    table[3 * i + 2] = FColorMap[i].Blue;
  }
  // A GIF colour table has a power of two entries, so the rest is written as black. Five colours
  // at 3 bits per pixel make 24 bytes, the last 9 of them zero.
  stream.Write(table, 3 * (size_t{1} << BitsPerPixel()));
}

void TGIFColorMap::LoadFromStream(TByteStream& stream, int count) {
  Clear();
  if (count <= 0) return;
  if (count > MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(count);
  uint8_t table[3 * MaxColors];
  ReadExact(stream, table, 3 * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    FColorMap[i] = TGIFColor{table[3 * i], table[3 * i + 1], table[3 * i + 2]};
  }
  // Set last, so a read that raises leaves the map with no colours.
  FCount = count;
}

int TGIFColorMap::IndexOf(TColor color) const {
  const TGIFColor wanted = Color2RGB(color);
  // With duplicates the direction decides the result: the lowest index in an optimized table,
  // where the most used colours come first, and the highest otherwise.
  if (FOptimized) {
    for (int i = 0; i < FCount; ++i) {
      if (FColorMap[i] == wanted) return i;
    }
  } else {
    for (int i = FCount - 1; i >= 0; --i) {
      if (FColorMap[i] == wanted) return i;
    }
  }
  return -1;
}

int TGIFColorMap::Add(TColor color) {
  if (FCount >= MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(FCount + 1);
  FColorMap[FCount] = Color2RGB(color);
  ++FCount;
  FOptimized = false;
  Changed();
  return FCount - 1;
}

int TGIFColorMap::AddUnique(TColor color) {
  const int index = IndexOf(color);
  // The search comes first, so a colour already in a full table is found without raising.
  return index >= 0 ? index : Add(color);
}

void TGIFColorMap::Delete(int index) {
  if (index < 0 || index >= FCount) RaiseGIFError(gif_text::InvalidColorIndex);
  // Later colours move down by one, but pixels are not renumbered here: an index above the deleted
  // one now means the colour that followed it.
  std::copy(FColorMap.begin() + index + 1, FColorMap.begin() + FCount, FColorMap.begin() + index);
  --FCount;
  FOptimized = false;
  Changed();
}

void TGIFColorMap::ImportColorMap(const TGIFColor* map, int count) {
  // The old storage is released before the copy, so the source must not point into this map.
  Clear();
  if (count <= 0) return;
  if (count > MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(count);
  std::copy_n(map, count, FColorMap.begin());
  FCount = count;
  Changed();
}

void TGIFColorMap::ImportColorTable(const void* pal, int count) {
  Clear();
  if (count <= 0) return;
  if (count > MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(count);
  const auto* quad = static_cast<const uint8_t*>(pal);
  // The entries are 4 bytes each, in the order blue, green, red, reserved.
  for (int i = 0; i < count; ++i, quad += 4) FColorMap[i] = TGIFColor{quad[2], quad[1], quad[0]};
  FCount = count;
  Changed();
}

bool TGIFColorMap::OptimizeByUsage() {
  if (FCount < 2) return false;
  FOptimized = true;
  TColorUsageTable usage{};
  CountColorUsage(usage);
  SortUsageDescending(usage, 0, FCount - 1);

  bool inOrder = true;
  for (int k = 0; k < FCount && inOrder; ++k) inOrder = usage[k].Index == k;
  if (inOrder) return true;

  TColorRemap map;
  // Starts as the identity, so a pixel value beyond the table's colours stays as it is.
  for (int i = 0; i < MaxColors; ++i) map[i] = static_cast<uint8_t>(i);
  // Counts 5, 9, 0 sort to the indices 1, 0, 2, so the map sends 0 to 1, 1 to 0 and 2 to 2, and
  // the new table keeps two colours.
  for (int k = 0; k < FCount; ++k) map[usage[k].Index] = static_cast<uint8_t>(k);
  RemapPixels(map);

  std::vector<TGIFColor> sorted(FColorMap.size());
  int newCount = FCount;
  for (int k = 0; k < FCount; ++k) {
    sorted[k] = FColorMap[usage[k].Index];
    // Counts are descending, so from the first unused colour on all are unused and the table can
    // end there. The second test keeps only the first such place.
    if (usage[k].Count == 0 && newCount == FCount) newCount = k;
  }
  FColorMap = std::move(sorted);
  FCount = newCount;
  Changed();
  return true;
}

void TGIFGlobalColorMap::ReportWarning(TGIFSeverity severity, const std::string& message) {
  if (TGIFImage* image = FHeader ? FHeader->Image() : nullptr) {
    image->Warning(this, severity, message);
  }
}

void TGIFGlobalColorMap::CountColorUsage(TColorUsageTable& usage) {
  for (int i = 0; i < Count(); ++i) usage[i] = TColorUsage{0, i};
  TGIFImage* image = FHeader ? FHeader->Image() : nullptr;
  if (!image) return;
  for (int i = 0; i < image->Images().Count(); ++i) {
    TGIFSubImage& frame = *image->Images().GetImage(i);
    // Frames with a colour map of their own index other colours, so they are neither counted here
    // nor rewritten in RemapPixels.
    if (&frame.ActiveColorMap() == this) CountFrame(frame, usage);
  }
}

void TGIFGlobalColorMap::RemapPixels(const TColorRemap& map) {
  TGIFImage* image = FHeader ? FHeader->Image() : nullptr;
  if (!image) return;
  for (int i = 0; i < image->Images().Count(); ++i) {
    TGIFSubImage& frame = *image->Images().GetImage(i);
    if (&frame.ActiveColorMap() == this) RemapFrame(frame, map);
  }
}

bool TGIFGlobalColorMap::Optimize() {
  TGIFImage* image = FHeader ? FHeader->Image() : nullptr;
  // Without frames each count would be 0, and the whole table would be dropped as unused.
  if (!image || image->Images().Count() == 0) return false;
  return OptimizeByUsage();
}

void TGIFGlobalColorMap::Changed() {
  if (TGIFImage* image = FHeader ? FHeader->Image() : nullptr) image->SetPaletteCache(nullptr);
}

void TGIFLocalColorMap::ReportWarning(TGIFSeverity severity, const std::string& message) {
  if (TGIFImage* image = FSubImage ? FSubImage->Image() : nullptr) {
    image->Warning(this, severity, message);
  }
}

void TGIFLocalColorMap::CountColorUsage(TColorUsageTable& usage) {
  for (int i = 0; i < Count(); ++i) usage[i] = TColorUsage{0, i};
  if (FSubImage) CountFrame(*FSubImage, usage);
}

void TGIFLocalColorMap::RemapPixels(const TColorRemap& map) {
  if (FSubImage) RemapFrame(*FSubImage, map);
}

bool TGIFLocalColorMap::Optimize() {
  return OptimizeByUsage();
}

void TGIFLocalColorMap::Changed() {
  if (!FSubImage) return;
  // The frame's rendered bitmap was made with the old colours, so it goes along with the palette.
  FSubImage->SetPaletteCache(nullptr);
  FSubImage->DropBitmap();
}

}  // namespace qv
