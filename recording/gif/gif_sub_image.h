// One frame of a GIF image: its descriptor, local colour map, pixel indices and extensions.
#pragma once

#include <cstdint>
#include <memory>

#include "recording/gif/gif_bitmap.h"
#include "recording/gif/gif_color_map.h"
#include "recording/gif/gif_extensions.h"
#include "recording/gif/gif_item.h"

namespace qv {

class TGIFSubImage;

class TGIFExtensionList final : public TGIFList {
 public:
  explicit TGIFExtensionList(TGIFSubImage* SubImage);

  TGIFExtension* GetExtension(int Index) const {
    return static_cast<TGIFExtension*>(GetItem(Index));
  }
  std::unique_ptr<TGIFExtension> SetExtension(int Index, std::unique_ptr<TGIFExtension> Item);
  int Add(std::unique_ptr<TGIFExtension> Item) { return TGIFList::Add(std::move(Item)); }
  void Insert(int Index, std::unique_ptr<TGIFExtension> Item) {
    TGIFList::Insert(Index, std::move(Item));
  }
  void LoadFromStream(ByteStream& Stream, TGIFPersistent* Parent) override;
};

struct TImageDescriptor {
  std::uint8_t Separator = 0x2C;
  std::uint16_t Left = 0;
  std::uint16_t Top = 0;
  std::uint16_t Width = 0;
  std::uint16_t Height = 0;
  std::uint8_t PackedFields = 0;
};

class TGIFSubImage final : public TGIFItem {
 public:
  // Frames larger than this are refused: a frame of outside sizes must not take all memory.
  static constexpr std::int64_t MaxPixels = std::int64_t{16384} * 16384;

  // Not added to the image's frames: TGIFImage::Add does that.
  explicit TGIFSubImage(TGIFImage* GIFImage);
  ~TGIFSubImage() override;

  int Left() const { return FImageDescriptor.Left; }
  int Top() const { return FImageDescriptor.Top; }
  int Width() const { return FImageDescriptor.Width; }
  int Height() const { return FImageDescriptor.Height; }
  void SetLeft(int Value) { SetFrameBounds(Value, Top(), Width(), Height()); }
  void SetTop(int Value) { SetFrameBounds(Left(), Value, Width(), Height()); }
  void SetWidth(int Value) { SetFrameBounds(Left(), Top(), Value, Height()); }
  void SetHeight(int Value) { SetFrameBounds(Left(), Top(), Width(), Value); }
  // Writing is the inverse of reading: a rectangle read and written back changes nothing.
  TGIFRect BoundsRect() const;
  void SetBoundsRect(const TGIFRect& R);
  TGIFRect ClientRect() const { return TGIFRect{0, 0, Width(), Height()}; }
  // Every side must fit the 16-bit fields, and so must Left + Width and Top + Height;
  // a new size gets a fresh zeroed pixel array. Grows the image's logical screen to hold it.
  void SetFrameBounds(int ALeft, int ATop, int AWidth, int AHeight);

  bool Interlaced() const { return FImageDescriptor.PackedFields & 0x40; }
  void SetInterlaced(bool Value);

  TGIFColorMap& ColorMap() { return FColorMap; }
  const TGIFColorMap& ColorMap() const { return FColorMap; }
  // The local map, or the image's global map when only that one holds colours.
  TGIFColorMap& ActiveColorMap();

  std::uint8_t* Data() { return FData.get(); }
  const std::uint8_t* Data() const { return FData.get(); }
  std::int64_t DataSize() const { return FDataSize; }
  TGIFExtensionList& Extensions() { return FExtensions; }
  const TGIFExtensionList& Extensions() const { return FExtensions; }

  TGIFVersion Version() const override;
  int ColorResolution() const { return FColorMap.BitsPerPixel() - 1; }
  int BitsPerPixel() const { return FColorMap.BitsPerPixel(); }
  bool Empty() const { return !FData || FDataSize == 0 || Width() == 0 || Height() == 0; }
  bool Transparent() const { return FTransparent; }
  TGIFGraphicControlExtension* GraphicControlExtension() const { return FGCE; }

  std::uint8_t Pixels(int X, int Y);
  // The index must be below the active colour map's count.
  void SetPixels(int X, int Y, std::uint8_t Value);
  std::uint8_t* Scanline(int Y);

  void Clear();
  void SaveToStream(ByteStream& Stream) override;
  // The descriptor is stored as read; the image's screen grows only once all frames are read.
  void LoadFromStream(ByteStream& Stream) override;
  // A copy of Source's descriptor, transparency, pixels, local colour map and extensions;
  // an empty Source leaves this frame cleared.
  void Assign(const TGIFSubImage& Source);

  // Frame conversion (frame_conversion.cpp). A 1-, 4- or 8-bit bitmap keeps its colour table;
  // a deeper one is reduced with the image's ColorReduction, DitherMode and ReductionBits; a
  // transparent bitmap's mask becomes a transparent colour.
  void Assign(const TGIFBitmapView& Source);
  // The frame as an 8-bit bitmap, made on first use and kept; null for an empty frame.
  const TGIFBitmap* Bitmap();
  bool HasBitmap() const { return FBitmap != nullptr; }
  void SetHasBitmap(bool Value);
  // Made with the bitmap when the frame is transparent and has transparent pixels.
  const TGIFMask* Mask() const { return FMask.get(); }
  // Renders again when a mask is due; whether a mask exists.
  bool EnsureMask();
  void DropBitmap();
  void DropMask();
  // Cuts the transparent borders off a transparent frame; an all-transparent one empties.
  void Crop();
  // Makes the pixels that repeat Previous transparent.
  void Merge(TGIFSubImage* Previous);

  const TImageDescriptor& ImageDescriptor() const { return FImageDescriptor; }
  // The descriptor as stored, for the reader: no bounds logic.
  TImageDescriptor& ImageDescriptor() { return FImageDescriptor; }
  // Allocates Width x Height zeroed indices, within MaxPixels.
  void AllocateData();
  void FreeData();

  TGIFPlatformPalette* PaletteCache() const { return FLocalPalette.get(); }
  void SetPaletteCache(std::unique_ptr<TGIFPlatformPalette> Palette) {
    FLocalPalette = std::move(Palette);
  }

 private:
  friend class TGIFGraphicControlExtension;

  void RequireData();
  void CheckCoordinates(int X, int Y) const;
  void PackImageDescriptor();

  // Declared first so that they go last: the colour map drops them when it changes.
  std::unique_ptr<TGIFBitmap> FBitmap;
  std::unique_ptr<TGIFMask> FMask;
  bool FNeedMask = true;
  std::unique_ptr<TGIFPlatformPalette> FLocalPalette;
  std::unique_ptr<std::uint8_t[]> FData;
  std::int64_t FDataSize = 0;
  TGIFLocalColorMap FColorMap;
  TImageDescriptor FImageDescriptor;
  TGIFExtensionList FExtensions;
  bool FTransparent = false;
  TGIFGraphicControlExtension* FGCE = nullptr;  // one of FExtensions
};

}  // namespace qv
