// The logical screen and the global colour map; and the trailer that ends a file.
#pragma once

#include <cstdint>

#include "recording/gif/gif_color_map.h"
#include "recording/gif/gif_item.h"

namespace qv {

struct TLogicalScreenDescriptor {
  std::uint16_t ScreenWidth = 0;
  std::uint16_t ScreenHeight = 0;
  std::uint8_t PackedFields = 0;
  std::uint8_t BackgroundColorIndex = 0;
  std::uint8_t AspectRatio = 0;
};

class TGIFHeader final : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* GIFImage) : TGIFItem(GIFImage), FColorMap(this) {}

  // The global colour map and all 7 descriptor bytes.
  void Assign(const TGIFHeader& Source);
  // The header's own needs; the file's version is decided by the frames.
  TGIFVersion Version() const override;

  int Width() const { return FLogicalScreenDescriptor.ScreenWidth; }
  int Height() const { return FLogicalScreenDescriptor.ScreenHeight; }
  void SetWidth(int Value) {
    FLogicalScreenDescriptor.ScreenWidth = static_cast<std::uint16_t>(Value);
  }
  void SetHeight(int Value) {
    FLogicalScreenDescriptor.ScreenHeight = static_cast<std::uint16_t>(Value);
  }
  std::uint8_t BackgroundColorIndex() const {
    return FLogicalScreenDescriptor.BackgroundColorIndex;
  }
  // An index beyond a non-empty global map warns and stores 0.
  void SetBackgroundColorIndex(std::uint8_t Value);
  TColor BackgroundColor();
  void SetBackgroundColor(TColor Color);
  std::uint8_t AspectRatio() const { return FLogicalScreenDescriptor.AspectRatio; }
  void SetAspectRatio(std::uint8_t Value) { FLogicalScreenDescriptor.AspectRatio = Value; }
  TGIFColorMap& ColorMap() { return FColorMap; }
  const TGIFColorMap& ColorMap() const { return FColorMap; }
  int BitsPerPixel() const { return FColorMap.BitsPerPixel(); }
  int ColorResolution() const { return FColorMap.BitsPerPixel() - 1; }

  void Clear();
  // Raises "Unsupported GIF version" before writing anything when the image has no frames.
  void SaveToStream(ByteStream& Stream) override;
  void LoadFromStream(ByteStream& Stream) override;
  void PackScreenDescriptor();

  const TLogicalScreenDescriptor& Descriptor() const { return FLogicalScreenDescriptor; }
  TLogicalScreenDescriptor& Descriptor() { return FLogicalScreenDescriptor; }

 private:
  TLogicalScreenDescriptor FLogicalScreenDescriptor;
  TGIFGlobalColorMap FColorMap;
};

class TGIFTrailer final : public TGIFItem {
 public:
  static constexpr std::uint8_t Trailer = 0x3B;
  using TGIFItem::TGIFItem;
  void SaveToStream(ByteStream& Stream) override { StreamWriteByte(Stream, Trailer); }
  // A missing trailer is accepted; a wrong byte only warns.
  void LoadFromStream(ByteStream& Stream) override;
};

}  // namespace qv
