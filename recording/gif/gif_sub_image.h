#pragma once
// One frame of a GIF image: its descriptor, local colour map, pixel indices and extensions.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/os/system_blocks.h"
#include "recording/gif/gif_bitmap.h"
#include "recording/gif/gif_color_map.h"
#include "recording/gif/gif_extensions.h"
#include "recording/gif/gif_item.h"

namespace qv {

class TGIFSubImage;

class TGIFExtensionList final : public TGIFList {
 public:
  explicit TGIFExtensionList(TGIFSubImage* subImage);

  TGIFExtension* GetExtension(int index) const {
    return static_cast<TGIFExtension*>(GetItem(index));
  }
  std::unique_ptr<TGIFExtension> SetExtension(int index, std::unique_ptr<TGIFExtension> item);
  int Add(std::unique_ptr<TGIFExtension> item) { return TGIFList::Add(std::move(item)); }
  void Insert(int index, std::unique_ptr<TGIFExtension> item) {
    TGIFList::Insert(index, std::move(item));
  }
  void LoadFromStream(TByteStream& stream, TGIFPersistent* parent) override;
};

struct TImageDescriptor {
  uint8_t Separator = 0x2C;
  uint16_t Left = 0;
  uint16_t Top = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PackedFields = 0;
};

class TGIFSubImage final : public TGIFItem {
 public:
  // Frames larger than this are refused: a frame of outside sizes must not take all memory.
  static constexpr int64_t MaxPixels = int64_t{16384} * 16384;

  // Not added to the image's frames: TGIFImage::Add does that.
  explicit TGIFSubImage(TGIFImage* gifImage);
  ~TGIFSubImage() override;

  int Left() const { return FImageDescriptor.Left; }
  int Top() const { return FImageDescriptor.Top; }
  int Width() const { return FImageDescriptor.Width; }
  int Height() const { return FImageDescriptor.Height; }
  void SetLeft(int value) { SetFrameBounds(value, Top(), Width(), Height()); }
  void SetTop(int value) { SetFrameBounds(Left(), value, Width(), Height()); }
  void SetWidth(int value) { SetFrameBounds(Left(), Top(), value, Height()); }
  void SetHeight(int value) { SetFrameBounds(Left(), Top(), Width(), value); }
  // Writing is the inverse of reading: a rectangle read and written back changes nothing.
  TGIFRect BoundsRect() const;
  void SetBoundsRect(const TGIFRect& r);
  TGIFRect ClientRect() const { return TGIFRect{0, 0, Width(), Height()}; }
  // Every side must fit the 16-bit fields, and so must Left + Width and Top + Height;
  // a new size gets a fresh zeroed pixel array. Grows the image's logical screen to hold it.
  void SetFrameBounds(int left, int top, int width, int height);

  bool Interlaced() const { return FImageDescriptor.PackedFields & 0x40; }
  void SetInterlaced(bool value);

  TGIFColorMap& ColorMap() { return FColorMap; }
  const TGIFColorMap& ColorMap() const { return FColorMap; }
  // The local map, or the image's global map when only that one holds colours.
  TGIFColorMap& ActiveColorMap();

  uint8_t* Data() { return FData.Data(); }
  const uint8_t* Data() const { return FData.Data(); }
  int64_t DataSize() const { return FDataSize; }
  TGIFExtensionList& Extensions() { return FExtensions; }
  const TGIFExtensionList& Extensions() const { return FExtensions; }

  TGIFVersion Version() const override;
  int ColorResolution() const { return FColorMap.BitsPerPixel() - 1; }
  int BitsPerPixel() const { return FColorMap.BitsPerPixel(); }
  bool Empty() const { return !FData || FDataSize == 0 || Width() == 0 || Height() == 0; }
  bool Transparent() const { return FTransparent; }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }

  uint8_t Pixels(int x, int y);
  // The index must be below the active colour map's count.
  void SetPixels(int x, int y, uint8_t value);
  uint8_t* Scanline(int y);

  void Clear();
  void SaveToStream(TByteStream& stream) override;
  // The same with the image data encoded apart (EncodeImageData), after PrepareSave.
  void SaveToStream(TByteStream& stream, const std::vector<uint8_t>& imageData);
  // Settles the descriptor as writing does: the image data depends on its interlace bit.
  void PrepareSave() { PackImageDescriptor(); }
  // The descriptor is stored as read; the image's screen grows only once all frames are read.
  void LoadFromStream(TByteStream& stream) override;
  // A copy of Source's descriptor, transparency, pixels, local colour map and extensions;
  // an empty Source leaves this frame cleared.
  void Assign(const TGIFSubImage& source);

  // Frame conversion (frame_conversion.cpp). A 1-, 4- or 8-bit bitmap keeps its colour table;
  // a deeper one is reduced with the image's ColorReduction, DitherMode and ReductionBits; a
  // transparent bitmap's mask becomes a transparent colour.
  void Assign(const TGIFBitmapView& source);
  // The frame as an 8-bit bitmap, made on first use and kept; null for an empty frame.
  const TGIFBitmap* Bitmap();
  // Drops the rendered bitmap; a bitmap given then becomes the frame (Assign).
  void SetBitmap(const TGIFBitmapView* value);
  bool HasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool value);
  // Made with the bitmap when the frame is transparent and has transparent pixels.
  const TGIFMask* Mask() const { return FMask.get(); }
  // Renders again when a mask is due; whether a mask exists.
  bool EnsureMask();
  void DropBitmap();
  void DropMask();
  // Cuts the transparent borders off a transparent frame; an all-transparent one empties.
  void Crop();
  // Makes the pixels that repeat Previous transparent.
  void Merge(TGIFSubImage* previous);

  const TImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }
  // The descriptor as stored, for the reader: no bounds logic.
  TImageDescriptor& ImageDescriptor() { return FImageDescriptor; }
  // Allocates Width x Height zeroed indices, within MaxPixels.
  void AllocateData();
  void FreeData();

  TGIFPlatformPalette* PaletteCache() const { return FLocalPalette.get(); }
  void SetPaletteCache(std::unique_ptr<TGIFPlatformPalette> palette) {
    FLocalPalette = std::move(palette);
  }

 private:
  friend class TGIFGraphicControlExtension;

  void RequireData();
  void CheckCoordinates(int x, int y) const;
  void PackImageDescriptor();
  void WriteDescriptorAndColorMap(TByteStream& stream);

  // Declared first so that they go last: the colour map drops them when it changes.
  std::unique_ptr<TGIFBitmap> FBitmap;
  std::unique_ptr<TGIFMask> FMask;
  bool FNeedMask = true;
  std::unique_ptr<TGIFPlatformPalette> FLocalPalette;
  TSystemBlock FData;  // a recording's frames go back to the system with the image
  int64_t FDataSize = 0;
  TGIFLocalColorMap FColorMap;
  TImageDescriptor FImageDescriptor;
  TGIFExtensionList FExtensions;
  bool FTransparent = false;
  TGIFGraphicControlExtension* FGCE = nullptr;  // one of FExtensions
};

}  // namespace qv
