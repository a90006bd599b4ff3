// Base of the image-data encoders: the minimum code size byte, least-significant-bit-first
// code packing into data sub-blocks, the pixel walk (plain or interlaced) and the terminator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_stream.h"

namespace qv {

class TGIFSubImage;

// Writes one frame's image data after its descriptor and local colour table, with the encoder
// that the image's Compression names.
void EncodeImageData(TGIFSubImage& Frame, ByteStream& Stream);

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
  void Compress(ByteStream& AStream, int ABitsPerPixel, int AWidth, int AHeight, bool AInterlace,
                const std::uint8_t* AData, int AMaxColor);

 protected:
  virtual void EncodePixels() = 0;

  static constexpr int MaxCodeForWidth(int Bits) { return (1 << Bits) - 1; }

  // Calls Visit(first, count) for each stretch of pixels that follow each other in file
  // order: the whole frame, or row by row in the order of the four interlace passes.
  template <typename F>
  void ForEachSpan(F&& Visit) const {
    const std::size_t RowBytes = static_cast<std::size_t>(Width);
    if (!Interlace) {
      Visit(Data, RowBytes * static_cast<std::size_t>(Height));
      return;
    }
    static constexpr int FirstRow[4] = {0, 4, 2, 1};
    static constexpr int RowStep[4] = {8, 8, 4, 2};
    for (int Pass = 0; Pass < 4; ++Pass) {
      for (int Y = FirstRow[Pass]; Y < Height; Y += RowStep[Pass]) {
        Visit(Data + static_cast<std::size_t>(Y) * RowBytes, RowBytes);
      }
    }
  }

  // The base code output: BitsPerCode bits of Value.
  void EmitBits(unsigned Value) {
    OutputBucket |= static_cast<std::uint64_t>(Value) << OutputBits;
    OutputBits += BitsPerCode;
    while (OutputBits >= 8) {
      Output[OutputCount++] = static_cast<std::uint8_t>(OutputBucket);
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
  void CheckPixel(unsigned Pixel) {
    if (Pixel >= static_cast<unsigned>(MaxColor)) RaiseColorNotInTable();
  }

  int MaxColor = 0;
  int BitsPerPixel = 0;
  ByteStream* Stream = nullptr;
  int Width = 0;
  int Height = 0;
  bool Interlace = false;
  const std::uint8_t* Data = nullptr;
  std::unique_ptr<TGIFWriter> GIFStream;

  // Bits not yet written, least significant first.
  std::uint64_t OutputBucket = 0;
  int OutputBits = 0;
  bool ClearFlag = false;
  int BitsPerCode = 0;
  int InitialBitsPerCode = 0;
  int MaxCode = 0;
  int ClearCode = 0;
  int EOFCode = 0;
  int BaseCode = 0;

  // Packed bytes waiting for the writer; the slack lets the hot loops store 4 bytes at once.
  static constexpr std::size_t OutputChunk = 255 * 64;
  std::array<std::uint8_t, OutputChunk + 8> Output{};
  std::size_t OutputCount = 0;
};

}  // namespace GIFImage
}  // namespace qv
