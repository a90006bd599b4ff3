#include "recording/gif/gif_color_map.h"

#include <algorithm>
#include <utility>

#include "recording/gif/gif_image.h"

namespace qv {

namespace {

// Hoare-style quicksort, highest count first. Entries of equal count end where this exact
// procedure leaves them, which decides the order of equally used colours.
void SortUsageDescending(TColorUsageTable& Usage, int L, int R) {
  int i;
  do {
    i = L;
    int j = R;
    const int Pivot = Usage[(L + R) >> 1].Count;
    do {
      while (Usage[i].Count > Pivot) ++i;
      while (Usage[j].Count < Pivot) --j;
      if (i <= j) {
        std::swap(Usage[i], Usage[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (L < j) SortUsageDescending(Usage, L, j);
    L = i;
  } while (i < R);
}

void CountFrame(TGIFSubImage& Frame, TColorUsageTable& Usage) {
  const std::uint8_t* Pixel = Frame.Data();
  if (!Pixel) return;
  const std::int64_t Size = Frame.DataSize();
  for (std::int64_t i = 0; i < Size; ++i) ++Usage[Pixel[i]].Count;
}

void RemapFrame(TGIFSubImage& Frame, const TColorRemap& Map) {
  if (std::uint8_t* Pixel = Frame.Data()) {
    const std::int64_t Size = Frame.DataSize();
    for (std::int64_t i = 0; i < Size; ++i) Pixel[i] = Map[Pixel[i]];
  }
  if (Frame.Transparent() && Frame.GraphicControlExtension()) {
    TGIFGCERec& Rec = Frame.GraphicControlExtension()->Record();
    Rec.TransparentColorIndex = Map[Rec.TransparentColorIndex];
  }
}

}  // namespace

void TGIFColorMap::Reserve(int Entries) {
  if (Entries < Capacity()) return;
  const int NewCapacity = Entries <= 16 ? 16 : std::min(MaxColors, (Entries + 31) / 32 * 32);
  FColorMap.resize(NewCapacity);
}

TColor TGIFColorMap::GetColor(int Index) {
  if (Index < 0 || Index >= FCount) {
    ReportWarning(gsWarning, gif_text::InvalidColorIndex);
    Index = 0;
  }
  if (FCount == 0) RaiseGIFError(gif_text::ColorTableEmpty);
  return RGB2Color(FColorMap[Index]);
}

void TGIFColorMap::SetColor(int Index, TColor Value) {
  if (Index < 0 || Index >= FCount) RaiseGIFError(gif_text::InvalidColorIndex);
  FColorMap[Index] = Color2RGB(Value);
  Changed();
}

void TGIFColorMap::Assign(const TGIFColorMap& Source) {
  if (&Source == this) return;
  Clear();
  FColorMap.assign(Source.FColorMap.size(), TGIFColor{});
  std::copy_n(Source.FColorMap.begin(), Source.FCount, FColorMap.begin());
  FCount = Source.FCount;
  FOptimized = Source.FOptimized;
  Changed();
}

void TGIFColorMap::Clear() {
  FColorMap.clear();
  FColorMap.shrink_to_fit();
  FCount = 0;
  FOptimized = false;
}

TGIFColor TGIFColorMap::Color2RGB(TColor Color) {
  return TGIFColor{static_cast<std::uint8_t>(Color), static_cast<std::uint8_t>(Color >> 8),
                   static_cast<std::uint8_t>(Color >> 16)};
}

TColor TGIFColorMap::RGB2Color(TGIFColor Color) {
  return (TColor{Color.Blue} << 16) | (TColor{Color.Green} << 8) | Color.Red;
}

void TGIFColorMap::SaveToStream(ByteStream& Stream) const {
  if (FCount == 0) return;
  std::uint8_t Table[3 * MaxColors] = {};
  for (int i = 0; i < FCount; ++i) {
    Table[3 * i] = FColorMap[i].Red;
    Table[3 * i + 1] = FColorMap[i].Green;
    Table[3 * i + 2] = FColorMap[i].Blue;
  }
  Stream.Write(Table, 3 * (std::size_t{1} << BitsPerPixel()));
}

void TGIFColorMap::LoadFromStream(ByteStream& Stream, int Count) {
  Clear();
  if (Count <= 0) return;
  if (Count > MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(Count);
  std::uint8_t Table[3 * MaxColors];
  ReadExact(Stream, Table, 3 * static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    FColorMap[i] = TGIFColor{Table[3 * i], Table[3 * i + 1], Table[3 * i + 2]};
  }
  FCount = Count;
}

int TGIFColorMap::IndexOf(TColor Color) const {
  const TGIFColor Wanted = Color2RGB(Color);
  if (FOptimized) {
    for (int i = 0; i < FCount; ++i) {
      if (FColorMap[i] == Wanted) return i;
    }
  } else {
    for (int i = FCount - 1; i >= 0; --i) {
      if (FColorMap[i] == Wanted) return i;
    }
  }
  return -1;
}

int TGIFColorMap::Add(TColor Color) {
  if (FCount >= MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(FCount + 1);
  FColorMap[FCount] = Color2RGB(Color);
  ++FCount;
  FOptimized = false;
  Changed();
  return FCount - 1;
}

int TGIFColorMap::AddUnique(TColor Color) {
  const int Index = IndexOf(Color);
  return Index >= 0 ? Index : Add(Color);
}

void TGIFColorMap::Delete(int Index) {
  if (Index < 0 || Index >= FCount) RaiseGIFError(gif_text::InvalidColorIndex);
  std::copy(FColorMap.begin() + Index + 1, FColorMap.begin() + FCount, FColorMap.begin() + Index);
  --FCount;
  FOptimized = false;
  Changed();
}

void TGIFColorMap::ImportColorMap(const TGIFColor* Map, int Count) {
  Clear();
  if (Count <= 0) return;
  if (Count > MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(Count);
  std::copy_n(Map, Count, FColorMap.begin());
  FCount = Count;
  Changed();
}

void TGIFColorMap::ImportColorTable(const void* Pal, int Count) {
  Clear();
  if (Count <= 0) return;
  if (Count > MaxColors) RaiseGIFError(gif_text::ColorTableOverflow);
  Reserve(Count);
  const auto* Quad = static_cast<const std::uint8_t*>(Pal);
  for (int i = 0; i < Count; ++i, Quad += 4) FColorMap[i] = TGIFColor{Quad[2], Quad[1], Quad[0]};
  FCount = Count;
  Changed();
}

bool TGIFColorMap::OptimizeByUsage() {
  if (FCount < 2) return false;
  FOptimized = true;
  TColorUsageTable Usage{};
  CountColorUsage(Usage);
  SortUsageDescending(Usage, 0, FCount - 1);

  bool InOrder = true;
  for (int k = 0; k < FCount && InOrder; ++k) InOrder = Usage[k].Index == k;
  if (InOrder) return true;

  TColorRemap Map;
  for (int i = 0; i < MaxColors; ++i) Map[i] = static_cast<std::uint8_t>(i);
  for (int k = 0; k < FCount; ++k) Map[Usage[k].Index] = static_cast<std::uint8_t>(k);
  RemapPixels(Map);

  std::vector<TGIFColor> Sorted(FColorMap.size());
  int NewCount = FCount;
  for (int k = 0; k < FCount; ++k) {
    Sorted[k] = FColorMap[Usage[k].Index];
    if (Usage[k].Count == 0 && NewCount == FCount) NewCount = k;
  }
  FColorMap = std::move(Sorted);
  FCount = NewCount;
  Changed();
  return true;
}

void TGIFGlobalColorMap::ReportWarning(TGIFSeverity Severity, const std::string& Message) {
  if (TGIFImage* Image = FHeader ? FHeader->Image() : nullptr) {
    Image->Warning(this, Severity, Message);
  }
}

void TGIFGlobalColorMap::CountColorUsage(TColorUsageTable& Usage) {
  for (int i = 0; i < Count(); ++i) Usage[i] = TColorUsage{0, i};
  TGIFImage* Image = FHeader ? FHeader->Image() : nullptr;
  if (!Image) return;
  for (int i = 0; i < Image->Images().Count(); ++i) {
    TGIFSubImage& Frame = *Image->Images().GetImage(i);
    if (&Frame.ActiveColorMap() == this) CountFrame(Frame, Usage);
  }
}

void TGIFGlobalColorMap::RemapPixels(const TColorRemap& Map) {
  TGIFImage* Image = FHeader ? FHeader->Image() : nullptr;
  if (!Image) return;
  for (int i = 0; i < Image->Images().Count(); ++i) {
    TGIFSubImage& Frame = *Image->Images().GetImage(i);
    if (&Frame.ActiveColorMap() == this) RemapFrame(Frame, Map);
  }
}

bool TGIFGlobalColorMap::Optimize() {
  TGIFImage* Image = FHeader ? FHeader->Image() : nullptr;
  if (!Image || Image->Images().Count() == 0) return false;
  return OptimizeByUsage();
}

void TGIFGlobalColorMap::Changed() {
  if (TGIFImage* Image = FHeader ? FHeader->Image() : nullptr) Image->SetPaletteCache(nullptr);
}

void TGIFLocalColorMap::ReportWarning(TGIFSeverity Severity, const std::string& Message) {
  if (TGIFImage* Image = FSubImage ? FSubImage->Image() : nullptr) {
    Image->Warning(this, Severity, Message);
  }
}

void TGIFLocalColorMap::CountColorUsage(TColorUsageTable& Usage) {
  for (int i = 0; i < Count(); ++i) Usage[i] = TColorUsage{0, i};
  if (FSubImage) CountFrame(*FSubImage, Usage);
}

void TGIFLocalColorMap::RemapPixels(const TColorRemap& Map) {
  if (FSubImage) RemapFrame(*FSubImage, Map);
}

bool TGIFLocalColorMap::Optimize() {
  return OptimizeByUsage();
}

void TGIFLocalColorMap::Changed() {
  if (!FSubImage) return;
  FSubImage->SetPaletteCache(nullptr);
  FSubImage->DropBitmap();
}

}  // namespace qv
