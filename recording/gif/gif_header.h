#pragma once
// The logical screen and the global colour map; and the trailer that ends a file.

#include <cstdint>

#include "recording/gif/gif_color_map.h"
#include "recording/gif/gif_item.h"

namespace qv {

struct TLogicalScreenDescriptor {
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
  uint8_t PackedFields = 0;
  uint8_t BackgroundColorIndex = 0;
  uint8_t AspectRatio = 0;
};

class TGIFHeader final : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* gifImage) : TGIFItem(gifImage), FColorMap(this) {}

  // The global colour map and all 7 descriptor bytes.
  void Assign(const TGIFHeader& source);
  // The header's own needs; the file's version is decided by the frames.
  TGIFVersion Version() const override;

  int Width() const { return FLogicalScreenDescriptor.ScreenWidth; }
  int Height() const { return FLogicalScreenDescriptor.ScreenHeight; }
  void SetWidth(int value) { FLogicalScreenDescriptor.ScreenWidth = static_cast<uint16_t>(value); }
  void SetHeight(int value) {
    FLogicalScreenDescriptor.ScreenHeight = static_cast<uint16_t>(value);
  }
  uint8_t BackgroundColorIndex() const { return FLogicalScreenDescriptor.BackgroundColorIndex; }
  // An index beyond a non-empty global map warns and stores 0.
  void SetBackgroundColorIndex(uint8_t value);
  TColor BackgroundColor();
  void SetBackgroundColor(TColor color);
  uint8_t AspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
  void SetAspectRatio(uint8_t value) { FLogicalScreenDescriptor.AspectRatio = value; }
  TGIFColorMap& ColorMap() { return FColorMap; }
  const TGIFColorMap& ColorMap() const { return FColorMap; }
  int BitsPerPixel() const { return FColorMap.BitsPerPixel(); }
  int ColorResolution() const { return FColorMap.BitsPerPixel() - 1; }

  void Clear();
  // Raises "Unsupported GIF version" before writing anything when the image has no frames.
  void SaveToStream(TByteStream& stream) override;
  void LoadFromStream(TByteStream& stream) override;
  void PackScreenDescriptor();

  const TLogicalScreenDescriptor& Descriptor() const { return FLogicalScreenDescriptor; }
  TLogicalScreenDescriptor& Descriptor() { return FLogicalScreenDescriptor; }

 private:
  TLogicalScreenDescriptor FLogicalScreenDescriptor;
  TGIFGlobalColorMap FColorMap;
};

class TGIFTrailer final : public TGIFItem {
 public:
  static constexpr uint8_t Trailer = 0x3B;
  using TGIFItem::TGIFItem;
  void SaveToStream(TByteStream& stream) override { StreamWriteByte(stream, Trailer); }
  // A missing trailer is accepted; a wrong byte only warns.
  void LoadFromStream(TByteStream& stream) override;
};

}  // namespace qv
