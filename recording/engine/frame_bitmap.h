#pragma once
// The bitmap of one grabbed frame: pixels in memory of its own, laid out as a
// bottom-up device-independent bitmap (rows padded to 4 bytes, bottom row first).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/system_blocks.h"
#include "recording/engine/image_view.h"
#include "recording/engine/recorder_types.h"

namespace qv {

class TFrameBitmap {
 public:
  // 8, 16 (5-5-5), 24 or 32 bits per pixel; anything else throws.
  explicit TFrameBitmap(int bitsPerPixel = 32);
  TFrameBitmap(int width, int height, int bitsPerPixel);
  explicit TFrameBitmap(TFramePixelFormat format) : TFrameBitmap(FramePixelFormatBits(format)) {}

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitsPerPixel() const { return FBitsPerPixel; }
  ptrdiff_t Stride() const { return TImageView::DIBStride(FWidth, FBitsPerPixel); }
  // Clears the pixels to 0.
  void SetSize(int width, int height);
  // Lowest address first; nullptr while the bitmap is empty.
  uint8_t* Bits() const { return FBits.Data(); }
  TImageView View() const;
  uint8_t* ScanLine(int row) const { return View().ScanLine(row); }

  // The colours of an 8-bit bitmap as $00RRGGBB; a grey ramp unless set.
  std::array<uint32_t, 256> Palette;

  // Writes a Windows BMP file (BITMAPINFOHEADER, uncompressed, bottom-up) of the
  // bitmap's own pixel format. `fileName` is UTF-8 and used as it is. Throws
  // std::runtime_error when the file cannot be created or written; a partly
  // written file is removed.
  void SaveToFile(const std::string& fileName) const;
  // What SaveToFile writes: the headers (and an 8-bit bitmap's colours), then the
  // ImageBytes() at Bits(). Throws std::runtime_error for a bitmap too large for the format.
  std::vector<uint8_t> FileHeader() const;
  uint64_t ImageBytes() const;

 private:
  int FWidth = 0;
  int FHeight = 0;
  int FBitsPerPixel;
  TSystemBlock FBits;  // a recording holds many: each goes back to the system when freed
};

}  // namespace qv
