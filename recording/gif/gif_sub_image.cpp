/*
 * Keeps one frame's geometry, pixel indices, local colours and extensions together, and writes
 * them out. The position and size setters go through SetFrameBounds, which replaces the pixel
 * block when the size changes and grows the image's screen when the frame reaches past it. Code
 * that stores the descriptor directly gets neither, so it must allocate the pixels itself or leave
 * that to the first pixel access. Saving writes the extensions, then the descriptor, the local
 * colours and the image data, the order in which the reader takes them.
 */
#include "recording/gif/gif_sub_image.h"

#include <cstring>
#include <new>

#include "recording/gif/gif_encoder.h"
#include "recording/gif/gif_image.h"

namespace qv {

namespace {

bool FitsWord(int value) {
  return value >= 0 && value <= 0xFFFF;
}

// A size of zero gives an empty block rather than an error, so callers set FDataSize from whether
// they got one. A failed allocation becomes a GIF error like the other refusals.
TSystemBlock NewPixels(int64_t size) {
  if (size <= 0) return {};
  if (size > TGIFSubImage::MaxPixels) RaiseGIFError(gif_text::InvalidImageDimensions);
  try {
    return TSystemBlock(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    RaiseGIFError(gif_text::OutOfMemory);
  }
}

}  // namespace

TGIFExtensionList::TGIFExtensionList(TGIFSubImage* subImage)
    : TGIFList(subImage ? subImage->Image() : nullptr) {}

std::unique_ptr<TGIFExtension> TGIFExtensionList::SetExtension(
    int index, std::unique_ptr<TGIFExtension> item) {
  // The cast relies on the list holding extensions only, which the typed Add, Insert and
  // SetExtension see to. Ownership of the replaced item passes to the caller.
  std::unique_ptr<TGIFItem> old = SetItem(index, std::move(item));
  return std::unique_ptr<TGIFExtension>(static_cast<TGIFExtension*>(old.release()));
}

TGIFSubImage::TGIFSubImage(TGIFImage* gifImage)
    : TGIFItem(gifImage), FColorMap(this), FExtensions(this) {}

TGIFSubImage::~TGIFSubImage() {
  // Before the members go: a graphic control extension resets this frame's state as it dies.
  FExtensions.Clear();
}

TGIFRect TGIFSubImage::BoundsRect() const {
  return TGIFRect{Left(), Top(), Left() + Width(), Top() + Height()};
}

void TGIFSubImage::SetBoundsRect(const TGIFRect& r) {
  // Right and Bottom are exclusive: 10, 20, 110, 70 gives 100 x 50. A reversed rectangle gives a
  // negative size, which is refused.
  SetFrameBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TGIFSubImage::SetFrameBounds(int left, int top, int width, int height) {
  // 16-bit fields, and a screen that can hold the frame; checked before anything changes.
  if (!FitsWord(left) || !FitsWord(top) || !FitsWord(width) || !FitsWord(height) ||
      !FitsWord(left + width) || !FitsWord(top + height)) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  const bool sizeChanged = width != Width() || height != Height();
  TSystemBlock pixels;
  const int64_t size = int64_t{width} * height;
  // Allocated before the descriptor changes, so a failure here leaves the frame as it was. A mere
  // move keeps its pixels.
  if (sizeChanged) pixels = NewPixels(size);

  FImageDescriptor.Left = static_cast<uint16_t>(left);
  FImageDescriptor.Top = static_cast<uint16_t>(top);
  FImageDescriptor.Width = static_cast<uint16_t>(width);
  FImageDescriptor.Height = static_cast<uint16_t>(height);
  if (sizeChanged) {
    DropBitmap();
    DropMask();
    FData = std::move(pixels);
    FDataSize = FData ? size : 0;
  }

  if (!FGIFImage) return;
  bool warned = false;
  // A screen side still at 0 takes the frame's extent silently; one already set is grown with a
  // warning. With a screen 100 wide, a frame at 80 that is 50 wide grows it to 130.
  if (FGIFImage->Width() < left + width) {
    if (FGIFImage->Width() > 0) {
      ReportWarning(gsWarning, gif_text::ImageWidthTooSmall);
      warned = true;
    }
    FGIFImage->SetWidth(left + width);
  }
  if (FGIFImage->Height() < top + height) {
    if (FGIFImage->Height() > 0) {
      ReportWarning(gsWarning, gif_text::ImageHeightTooSmall);
      warned = true;
    }
    FGIFImage->SetHeight(top + height);
  }
  if (warned) ReportWarning(gsWarning, gif_text::ImageExceedsScreen);
}

void TGIFSubImage::SetInterlaced(bool value) {
  FImageDescriptor.PackedFields =
      value ? (FImageDescriptor.PackedFields | 0x40) : (FImageDescriptor.PackedFields & ~0x40);
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  // With both maps empty the local one is returned, and SetPixels then refuses every index.
  if (FColorMap.Count() == 0 && FGIFImage && FGIFImage->GlobalColorMap().Count() > 0) {
    return FGIFImage->GlobalColorMap();
  }
  return FColorMap;
}

TGIFVersion TGIFSubImage::Version() const {
  return FColorMap.Optimized() || FExtensions.Count() > 0 ? gv89a : gv87a;
}

void TGIFSubImage::AllocateData() {
  // The old block goes first, so two never exist at once; if the allocation raises, the frame is
  // left without pixels.
  FreeData();
  const int64_t size = int64_t{Width()} * Height();
  FData = NewPixels(size);
  FDataSize = FData ? size : 0;
}

void TGIFSubImage::FreeData() {
  FData = TSystemBlock();
  FDataSize = 0;
}

void TGIFSubImage::RequireData() {
  if (!FData) AllocateData();
  if (FDataSize == 0) RaiseGIFError(gif_text::ImageEmpty);
}

void TGIFSubImage::CheckCoordinates(int x, int y) const {
  if (x < 0 || x >= Width() || y < 0 || y >= Height()) {
    RaiseGIFError(gif_text::InvalidPixelCoordinates);
  }
}

uint8_t TGIFSubImage::Pixels(int x, int y) {
  CheckCoordinates(x, y);
  RequireData();
  return FData[static_cast<size_t>(y) * Width() + x];
}

void TGIFSubImage::SetPixels(int x, int y, uint8_t value) {
  CheckCoordinates(x, y);
  if (value >= ActiveColorMap().Count()) RaiseGIFError(gif_text::InvalidColorIndex);
  RequireData();
  FData[static_cast<size_t>(y) * Width() + x] = value;
}

uint8_t* TGIFSubImage::Scanline(int y) {
  if (y < 0 || y >= Height()) RaiseGIFError(gif_text::InvalidPixelCoordinates);
  RequireData();
  // Rows are Width bytes apart without padding. The pointer holds only until the pixel block is
  // freed or replaced.
  return FData.Data() + static_cast<size_t>(y) * Width();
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
  uint8_t& packed = FImageDescriptor.PackedFields;
  if (FColorMap.Count() > 0) {
    // A frame with its own table is always written non-interlaced.
    packed = static_cast<uint8_t>(0x80 | (FColorMap.Optimized() ? 0x20 : 0) |
                                  ((FColorMap.BitsPerPixel() - 1) & 0x07));
  } else {
    // Clears the table flag, sort flag and table size but keeps the interlace bit: 0xC7 becomes
    // 0x40.
    packed &= static_cast<uint8_t>(~(0x80 | 0x20 | 0x07));
  }
}

void TGIFSubImage::SaveToStream(TByteStream& stream) {
  FExtensions.SaveToStream(stream);
  // A frame without pixels may still carry extensions, such as those just before the trailer.
  if (Empty()) return;
  WriteDescriptorAndColorMap(stream);
  EncodeImageData(*this, stream);
}

void TGIFSubImage::SaveToStream(TByteStream& stream, const std::vector<uint8_t>& imageData) {
  FExtensions.SaveToStream(stream);
  if (Empty()) return;
  WriteDescriptorAndColorMap(stream);
  stream.Write(imageData.data(), imageData.size());
}

void TGIFSubImage::WriteDescriptorAndColorMap(TByteStream& stream) {
  PackImageDescriptor();
  const TImageDescriptor& d = FImageDescriptor;
  const uint8_t bytes[10] = {d.Separator,
                             static_cast<uint8_t>(d.Left),
                             static_cast<uint8_t>(d.Left >> 8),
                             static_cast<uint8_t>(d.Top),
                             static_cast<uint8_t>(d.Top >> 8),
                             static_cast<uint8_t>(d.Width),
                             static_cast<uint8_t>(d.Width >> 8),
                             static_cast<uint8_t>(d.Height),
                             static_cast<uint8_t>(d.Height >> 8),
                             d.PackedFields};
  stream.Write(bytes, sizeof bytes);
  FColorMap.SaveToStream(stream);
}

void TGIFSubImage::Assign(const TGIFSubImage& source) {
  // Clear would otherwise destroy the very pixels to be copied.
  if (&source == this) return;
  Clear();
  if (source.Empty()) return;
  FImageDescriptor = source.FImageDescriptor;
  FTransparent = source.FTransparent;
  AllocateData();
  std::memcpy(FData.Data(), source.FData.Data(), static_cast<size_t>(FDataSize));
  FColorMap.Assign(source.FColorMap);
  for (int i = 0; i < source.FExtensions.Count(); ++i) {
    // Each clone is made for this frame, not the source's.
    FExtensions.Add(source.FExtensions.GetExtension(i)->Clone(this));
  }
}

}  // namespace qv
