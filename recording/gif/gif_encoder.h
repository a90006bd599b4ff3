#pragma once
// Base of the image-data encoders: the minimum code size byte, least-significant-bit-first
// code packing into data sub-blocks, the pixel walk (plain or interlaced) and the terminator.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_stream.h"

namespace qv {

class TGIFSubImage;

// Writes one frame's image data after its descriptor and local colour table, with the encoder
// of MakeImageEncoder.
void EncodeImageData(TGIFSubImage& frame, TByteStream& stream);

// Namespaced like its unit: the recorder has a component of the same name.
namespace GIFImage {

class TGIFEncoder {
 public:
  TGIFEncoder() = default;
  TGIFEncoder(const TGIFEncoder&) = delete;
  TGIFEncoder& operator=(const TGIFEncoder&) = delete;
  virtual ~TGIFEncoder() = default;

  // AData holds AWidth x AHeight indices, rows top to bottom without padding; every index
  // must be below AMaxColor.
  void Compress(TByteStream& stream, int bitsPerPixel, int width, int height, bool interlace,
                const uint8_t* data, int maxColor);

  // Receives the warnings of the encoder and of its sub-block writer.
  TGIFWarning OnWarning;

 protected:
  virtual void EncodePixels() = 0;

  static constexpr int MaxCodeForWidth(int bits) { return (1 << bits) - 1; }

  // Calls Visit(first, count) for each stretch of pixels that follow each other in file
  // order: the whole frame, or row by row in the order of the four interlace passes.
  template <typename F>
  void ForEachSpan(F&& visit) const {
    const size_t rowBytes = static_cast<size_t>(Width);
    if (!Interlace) {
      visit(Data, rowBytes * static_cast<size_t>(Height));
      return;
    }
    static constexpr int firstRow[4] = {0, 4, 2, 1};
    static constexpr int rowStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = firstRow[pass]; y < Height; y += rowStep[pass]) {
        visit(Data + static_cast<size_t>(y) * rowBytes, rowBytes);
      }
    }
  }

  // The base code output: BitsPerCode bits of Value.
  void EmitBits(unsigned value) {
    OutputBucket |= static_cast<uint64_t>(value) << OutputBits;
    OutputBits += BitsPerCode;
    while (OutputBits >= 8) {
      Output[OutputCount++] = static_cast<uint8_t>(OutputBucket);
      OutputBucket >>= 8;
      OutputBits -= 8;
      if (OutputCount >= OutputChunk) FlushOutput();
    }
  }
  // Writes the bits left over after the end code; the unused high bits of the last byte are 0.
  void FlushBits();
  // Hands the packed bytes to the sub-block writer.
  void FlushOutput();
  [[noreturn]] void RaiseColorNotInTable();
  void CheckPixel(unsigned pixel) {
    if (pixel >= static_cast<unsigned>(MaxColor)) RaiseColorNotInTable();
  }

  int MaxColor = 0;
  int BitsPerPixel = 0;
  TByteStream* Stream = nullptr;
  int Width = 0;
  int Height = 0;
  bool Interlace = false;
  const uint8_t* Data = nullptr;
  std::unique_ptr<TGIFWriter> GIFStream;

  // Bits not yet written, least significant first.
  uint64_t OutputBucket = 0;
  int OutputBits = 0;
  bool ClearFlag = false;
  int BitsPerCode = 0;
  int InitialBitsPerCode = 0;
  int MaxCode = 0;
  int ClearCode = 0;
  int EOFCode = 0;
  int BaseCode = 0;

  // Packed bytes waiting for the writer; the slack lets the hot loops store 4 bytes at once.
  static constexpr size_t OutputChunk = 255 * 64;
  std::array<uint8_t, OutputChunk + 8> Output{};
  size_t OutputCount = 0;
};

}  // namespace GIFImage

// The encoder that the frame's image names by its Compression, its warnings going to the
// image's Warning.
std::unique_ptr<GIFImage::TGIFEncoder> MakeImageEncoder(TGIFSubImage& frame);

}  // namespace qv
