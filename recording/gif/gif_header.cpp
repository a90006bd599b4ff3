/*
 * Keeps a GIF's logical screen and global colour map and writes them as the start of the file.
 * Saving asks the owning image for the file version, repacks the descriptor's flag byte from the
 * current colour maps, then writes signature, descriptor and map. The flag byte is derived data,
 * so a change to the maps needs no repacking before a save.
 */
#include "recording/gif/gif_header.h"

#include "recording/gif/gif_image.h"

namespace qv {

void TGIFHeader::Assign(const TGIFHeader& source) {
  if (&source == this) return;
  FColorMap.Assign(source.FColorMap);
  FLogicalScreenDescriptor = source.FLogicalScreenDescriptor;
}

TGIFVersion TGIFHeader::Version() const {
  return FColorMap.Optimized() || AspectRatio() != 0 ? gv89a : gv87a;
}

void TGIFHeader::SetBackgroundColorIndex(uint8_t value) {
  // An empty map accepts any index, as there is no count to test against.
  if (FColorMap.Count() > 0 && value >= FColorMap.Count()) {
    ReportWarning(gsWarning, gif_text::InvalidColorIndex);
    value = 0;
  }
  FLogicalScreenDescriptor.BackgroundColorIndex = value;
}

TColor TGIFHeader::BackgroundColor() {
  return FColorMap.GetColor(FLogicalScreenDescriptor.BackgroundColorIndex);
}

void TGIFHeader::SetBackgroundColor(TColor color) {
  FLogicalScreenDescriptor.BackgroundColorIndex = static_cast<uint8_t>(FColorMap.AddUnique(color));
}

void TGIFHeader::Clear() {
  FColorMap.Clear();
  FLogicalScreenDescriptor = TLogicalScreenDescriptor{};
}

void TGIFHeader::PackScreenDescriptor() {
  const int bits = ((FGIFImage ? FGIFImage->BitsPerPixel() : BitsPerPixel()) - 1) & 0x07;
  // With 8 bits in the image and a 4-bit global map, packed starts as 0x77; the map's own size
  // makes it 0x73, the presence flag 0xF3, and an optimized map 0xFB.
  uint8_t packed = static_cast<uint8_t>((bits << 4) | bits);
  if (FColorMap.Count() > 0) {
    // The size field must name the table as written; a larger frame table only sets the
    // colour resolution, or readers take frame data for colours.
    packed = static_cast<uint8_t>((packed & 0xF8) | ((FColorMap.BitsPerPixel() - 1) & 0x07));
    packed |= 0x80;
    if (FColorMap.Optimized()) packed |= 0x08;
  }
  FLogicalScreenDescriptor.PackedFields = packed;
}

void TGIFHeader::SaveToStream(TByteStream& stream) {
  const TGIFVersion fileVersion = FGIFImage ? FGIFImage->Version() : gvUnknown;
  if (fileVersion == gvUnknown) RaiseGIFError(gif_text::UnsupportedVersion);
  stream.Write(fileVersion == gv89a ? "GIF89a" : "GIF87a", 6);
  PackScreenDescriptor();
  const TLogicalScreenDescriptor& d = FLogicalScreenDescriptor;
  const uint8_t bytes[7] = {static_cast<uint8_t>(d.ScreenWidth),
                            static_cast<uint8_t>(d.ScreenWidth >> 8),
                            static_cast<uint8_t>(d.ScreenHeight),
                            static_cast<uint8_t>(d.ScreenHeight >> 8),
                            d.PackedFields,
                            d.BackgroundColorIndex,
                            d.AspectRatio};
  stream.Write(bytes, sizeof bytes);
  // Testing the flag just packed keeps the descriptor and the presence of a map in the stream in
  // agreement.
  if (d.PackedFields & 0x80) FColorMap.SaveToStream(stream);
}

}  // namespace qv
