#include "recording/gif/gif_header.h"

#include "recording/gif/gif_image.h"

namespace qv {

void TGIFHeader::Assign(const TGIFHeader& Source) {
  if (&Source == this) return;
  FColorMap.Assign(Source.FColorMap);
  FLogicalScreenDescriptor = Source.FLogicalScreenDescriptor;
}

TGIFVersion TGIFHeader::Version() const {
  return FColorMap.Optimized() || AspectRatio() != 0 ? gv89a : gv87a;
}

void TGIFHeader::SetBackgroundColorIndex(std::uint8_t Value) {
  if (FColorMap.Count() > 0 && Value >= FColorMap.Count()) {
    ReportWarning(gsWarning, gif_text::InvalidColorIndex);
    Value = 0;
  }
  FLogicalScreenDescriptor.BackgroundColorIndex = Value;
}

TColor TGIFHeader::BackgroundColor() {
  return FColorMap.GetColor(FLogicalScreenDescriptor.BackgroundColorIndex);
}

void TGIFHeader::SetBackgroundColor(TColor Color) {
  FLogicalScreenDescriptor.BackgroundColorIndex =
      static_cast<std::uint8_t>(FColorMap.AddUnique(Color));
}

void TGIFHeader::Clear() {
  FColorMap.Clear();
  FLogicalScreenDescriptor = TLogicalScreenDescriptor{};
}

void TGIFHeader::PackScreenDescriptor() {
  const int Bits = ((FGIFImage ? FGIFImage->BitsPerPixel() : BitsPerPixel()) - 1) & 0x07;
  std::uint8_t Packed = static_cast<std::uint8_t>((Bits << 4) | Bits);
  if (FColorMap.Count() > 0) {
    // The size field must name the table as written; a larger frame table only sets the
    // colour resolution, or readers take frame data for colours.
    Packed = static_cast<std::uint8_t>((Packed & 0xF8) | ((FColorMap.BitsPerPixel() - 1) & 0x07));
    Packed |= 0x80;
    if (FColorMap.Optimized()) Packed |= 0x08;
  }
  FLogicalScreenDescriptor.PackedFields = Packed;
}

void TGIFHeader::SaveToStream(ByteStream& Stream) {
  const TGIFVersion FileVersion = FGIFImage ? FGIFImage->Version() : gvUnknown;
  if (FileVersion == gvUnknown) RaiseGIFError(gif_text::UnsupportedVersion);
  Stream.Write(FileVersion == gv89a ? "GIF89a" : "GIF87a", 6);
  PackScreenDescriptor();
  const TLogicalScreenDescriptor& D = FLogicalScreenDescriptor;
  const std::uint8_t Bytes[7] = {static_cast<std::uint8_t>(D.ScreenWidth),
                                 static_cast<std::uint8_t>(D.ScreenWidth >> 8),
                                 static_cast<std::uint8_t>(D.ScreenHeight),
                                 static_cast<std::uint8_t>(D.ScreenHeight >> 8),
                                 D.PackedFields,
                                 D.BackgroundColorIndex,
                                 D.AspectRatio};
  Stream.Write(Bytes, sizeof Bytes);
  if (D.PackedFields & 0x80) FColorMap.SaveToStream(Stream);
}

}  // namespace qv
