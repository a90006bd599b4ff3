#include "recording/gif/gif_sub_image.h"

#include <cstring>
#include <new>

#include "recording/gif/gif_encoder.h"
#include "recording/gif/gif_image.h"

namespace qv {

namespace {

bool FitsWord(int Value) {
  return Value >= 0 && Value <= 0xFFFF;
}

std::unique_ptr<std::uint8_t[]> NewPixels(std::int64_t Size) {
  if (Size <= 0) return nullptr;
  if (Size > TGIFSubImage::MaxPixels) RaiseGIFError(gif_text::InvalidImageDimensions);
  try {
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[static_cast<std::size_t>(Size)]());
  } catch (const std::bad_alloc&) {
    RaiseGIFError(gif_text::OutOfMemory);
  }
}

}  // namespace

TGIFExtensionList::TGIFExtensionList(TGIFSubImage* SubImage)
    : TGIFList(SubImage ? SubImage->Image() : nullptr) {}

std::unique_ptr<TGIFExtension> TGIFExtensionList::SetExtension(
    int Index, std::unique_ptr<TGIFExtension> Item) {
  std::unique_ptr<TGIFItem> Old = SetItem(Index, std::move(Item));
  return std::unique_ptr<TGIFExtension>(static_cast<TGIFExtension*>(Old.release()));
}

TGIFSubImage::TGIFSubImage(TGIFImage* GIFImage)
    : TGIFItem(GIFImage), FColorMap(this), FExtensions(this) {}

TGIFSubImage::~TGIFSubImage() {
  // Before the members go: a graphic control extension resets this frame's state as it dies.
  FExtensions.Clear();
}

TGIFRect TGIFSubImage::BoundsRect() const {
  return TGIFRect{Left(), Top(), Left() + Width(), Top() + Height()};
}

void TGIFSubImage::SetBoundsRect(const TGIFRect& R) {
  SetFrameBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
}

void TGIFSubImage::SetFrameBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // 16-bit fields, and a screen that can hold the frame; checked before anything changes.
  if (!FitsWord(ALeft) || !FitsWord(ATop) || !FitsWord(AWidth) || !FitsWord(AHeight) ||
      !FitsWord(ALeft + AWidth) || !FitsWord(ATop + AHeight)) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  const bool SizeChanged = AWidth != Width() || AHeight != Height();
  std::unique_ptr<std::uint8_t[]> Pixels;
  const std::int64_t Size = std::int64_t{AWidth} * AHeight;
  if (SizeChanged) Pixels = NewPixels(Size);

  FImageDescriptor.Left = static_cast<std::uint16_t>(ALeft);
  FImageDescriptor.Top = static_cast<std::uint16_t>(ATop);
  FImageDescriptor.Width = static_cast<std::uint16_t>(AWidth);
  FImageDescriptor.Height = static_cast<std::uint16_t>(AHeight);
  if (SizeChanged) {
    DropBitmap();
    DropMask();
    FData = std::move(Pixels);
    FDataSize = FData ? Size : 0;
  }

  if (!FGIFImage) return;
  bool Warned = false;
  if (FGIFImage->Width() < ALeft + AWidth) {
    if (FGIFImage->Width() > 0) {
      ReportWarning(gsWarning, gif_text::ImageWidthTooSmall);
      Warned = true;
    }
    FGIFImage->SetWidth(ALeft + AWidth);
  }
  if (FGIFImage->Height() < ATop + AHeight) {
    if (FGIFImage->Height() > 0) {
      ReportWarning(gsWarning, gif_text::ImageHeightTooSmall);
      Warned = true;
    }
    FGIFImage->SetHeight(ATop + AHeight);
  }
  if (Warned) ReportWarning(gsWarning, gif_text::ImageExceedsScreen);
}

void TGIFSubImage::SetInterlaced(bool Value) {
  FImageDescriptor.PackedFields =
      Value ? (FImageDescriptor.PackedFields | 0x40) : (FImageDescriptor.PackedFields & ~0x40);
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  if (FColorMap.Count() == 0 && FGIFImage && FGIFImage->GlobalColorMap().Count() > 0) {
    return FGIFImage->GlobalColorMap();
  }
  return FColorMap;
}

TGIFVersion TGIFSubImage::Version() const {
  return FColorMap.Optimized() || FExtensions.Count() > 0 ? gv89a : gv87a;
}

void TGIFSubImage::AllocateData() {
  FreeData();
  const std::int64_t Size = std::int64_t{Width()} * Height();
  FData = NewPixels(Size);
  FDataSize = FData ? Size : 0;
}

void TGIFSubImage::FreeData() {
  FData.reset();
  FDataSize = 0;
}

void TGIFSubImage::RequireData() {
  if (!FData) AllocateData();
  if (FDataSize == 0) RaiseGIFError(gif_text::ImageEmpty);
}

void TGIFSubImage::CheckCoordinates(int X, int Y) const {
  if (X < 0 || X >= Width() || Y < 0 || Y >= Height()) {
    RaiseGIFError(gif_text::InvalidPixelCoordinates);
  }
}

std::uint8_t TGIFSubImage::Pixels(int X, int Y) {
  CheckCoordinates(X, Y);
  RequireData();
  return FData[static_cast<std::size_t>(Y) * Width() + X];
}

void TGIFSubImage::SetPixels(int X, int Y, std::uint8_t Value) {
  CheckCoordinates(X, Y);
  if (Value >= ActiveColorMap().Count()) RaiseGIFError(gif_text::InvalidColorIndex);
  RequireData();
  FData[static_cast<std::size_t>(Y) * Width() + X] = Value;
}

std::uint8_t* TGIFSubImage::Scanline(int Y) {
  if (Y < 0 || Y >= Height()) RaiseGIFError(gif_text::InvalidPixelCoordinates);
  RequireData();
  return FData.get() + static_cast<std::size_t>(Y) * Width();
}

void TGIFSubImage::Clear() {
  DropBitmap();
  DropMask();
  FExtensions.Clear();
  FColorMap.Clear();
  FreeData();
  SetFrameBounds(Left(), Top(), Width(), 0);
  SetFrameBounds(Left(), Top(), 0, 0);
  FTransparent = false;
  FGCE = nullptr;
}

void TGIFSubImage::PackImageDescriptor() {
  std::uint8_t& Packed = FImageDescriptor.PackedFields;
  if (FColorMap.Count() > 0) {
    // A frame with its own table is always written non-interlaced.
    Packed = static_cast<std::uint8_t>(0x80 | (FColorMap.Optimized() ? 0x20 : 0) |
                                       ((FColorMap.BitsPerPixel() - 1) & 0x07));
  } else {
    Packed &= static_cast<std::uint8_t>(~(0x80 | 0x20 | 0x07));
  }
}

void TGIFSubImage::SaveToStream(ByteStream& Stream) {
  FExtensions.SaveToStream(Stream);
  if (Empty()) return;
  PackImageDescriptor();
  const TImageDescriptor& D = FImageDescriptor;
  const std::uint8_t Bytes[10] = {D.Separator,
                                  static_cast<std::uint8_t>(D.Left),
                                  static_cast<std::uint8_t>(D.Left >> 8),
                                  static_cast<std::uint8_t>(D.Top),
                                  static_cast<std::uint8_t>(D.Top >> 8),
                                  static_cast<std::uint8_t>(D.Width),
                                  static_cast<std::uint8_t>(D.Width >> 8),
                                  static_cast<std::uint8_t>(D.Height),
                                  static_cast<std::uint8_t>(D.Height >> 8),
                                  D.PackedFields};
  Stream.Write(Bytes, sizeof Bytes);
  FColorMap.SaveToStream(Stream);
  EncodeImageData(*this, Stream);
}

void TGIFSubImage::Assign(const TGIFSubImage& Source) {
  if (&Source == this) return;
  Clear();
  if (Source.Empty()) return;
  FImageDescriptor = Source.FImageDescriptor;
  FTransparent = Source.FTransparent;
  AllocateData();
  std::memcpy(FData.get(), Source.FData.get(), static_cast<std::size_t>(FDataSize));
  FColorMap.Assign(Source.FColorMap);
  for (int i = 0; i < Source.FExtensions.Count(); ++i) {
    FExtensions.Add(Source.FExtensions.GetExtension(i)->Clone(this));
  }
}

}  // namespace qv
