/*
 * Turns a frame's colour indices into GIF image data: a code size byte, packed codes in sub-blocks
 * and a closing zero byte. The sizes come from the frame's own colour map, or from the image when
 * that map is empty, and the image's compression setting picks the RLE or LZW encoder. Compress
 * sets up the code state that EncodePixels and the flush steps share, then empties it in order:
 * bits into bytes, bytes to the writer, then the writer itself.
 */
#include "recording/gif/gif_encoder.h"

#include "recording/gif/gif_image.h"
#include "recording/gif/lzw_encoder.h"
#include "recording/gif/rle_encoder.h"

namespace qv {

void EncodeImageData(TGIFSubImage& frame, TByteStream& stream) {
  TGIFImage* image = frame.Image();
  int maxColor = frame.ColorMap().Count();
  int bitsPerPixel = frame.ColorMap().BitsPerPixel();
  // An empty local map means the image's depth decides: 3 bits per pixel allow indices 0 to 7, so
  // maxColor is 8.
  if (maxColor <= 0) {
    bitsPerPixel = image ? image->BitsPerPixel() : 0;
    maxColor = 1 << bitsPerPixel;
  }
  std::unique_ptr<GIFImage::TGIFEncoder> encoder = MakeImageEncoder(frame);
  encoder->Compress(stream, bitsPerPixel, frame.Width(), frame.Height(), frame.Interlaced(),
                    frame.Data(), maxColor);
}

std::unique_ptr<GIFImage::TGIFEncoder> MakeImageEncoder(TGIFSubImage& frame) {
  TGIFImage* image = frame.Image();
  std::unique_ptr<GIFImage::TGIFEncoder> encoder;
  if (image && image->Compression() == gcRLE) {
    encoder = std::make_unique<TRLEEncoder>();
  } else {
    encoder = std::make_unique<TLZWEncoder>();
  }
  if (image) {
    // The callback keeps a plain pointer, so the image must outlive the encoder.
    encoder->OnWarning = [image](TGIFPersistent* sender, TGIFSeverity severity,
                                 const std::string& message) {
      image->Warning(sender, severity, message);
    };
  }
  return encoder;
}

namespace GIFImage {

void TGIFEncoder::Compress(TByteStream& stream, int bitsPerPixel, int width, int height,
                           bool interlace, const uint8_t* data, int maxColor) {
  if (bitsPerPixel > 8) RaiseGIFError(gif_text::InvalidBitsPerPixel);
  Stream = &stream;
  Width = width;
  Height = height;
  Interlace = interlace;
  Data = data;
  MaxColor = maxColor;
  // The minimum code size of the format is 2.
  BitsPerPixel = bitsPerPixel <= 1 ? 2 : bitsPerPixel;
  InitialBitsPerCode = BitsPerPixel + 1;
  StreamWriteByte(stream, static_cast<uint8_t>(BitsPerPixel));

  // With 1 bit per pixel, BitsPerPixel is 2: codes start 3 bits wide, MaxCode is 7, ClearCode 4,
  // EOFCode 5 and BaseCode 6.
  BitsPerCode = InitialBitsPerCode;
  MaxCode = MaxCodeForWidth(BitsPerCode);
  ClearCode = 1 << BitsPerPixel;
  EOFCode = ClearCode + 1;
  BaseCode = ClearCode + 2;
  OutputBucket = 0;
  OutputBits = 0;
  OutputCount = 0;

  GIFStream = std::make_unique<TGIFWriter>(stream);
  GIFStream->OnWarning = OnWarning;
  try {
    if (data && height > 0 && width > 0) EncodePixels();
    EmitBits(static_cast<unsigned>(EOFCode));
    FlushBits();
    FlushOutput();
    GIFStream->Finish();
  } catch (...) {
    // What was packed before the failure still goes out, as whole sub-blocks; no terminator.
    try {
      FlushOutput();
      GIFStream->Finish();
    } catch (...) {
      // The first failure is the one to report.
    }
    GIFStream.reset();
    throw;
  }
  GIFStream.reset();
  StreamWriteByte(stream, 0);
}

// With 3 bits left, one byte is written and OutputBits drops to -5, hence the reset after the
// loop.
void TGIFEncoder::FlushBits() {
  while (OutputBits > 0) {
    Output[OutputCount++] = static_cast<uint8_t>(OutputBucket);
    OutputBucket >>= 8;
    OutputBits -= 8;
    if (OutputCount >= OutputChunk) FlushOutput();
  }
  OutputBits = 0;
  OutputBucket = 0;
}

void TGIFEncoder::FlushOutput() {
  const size_t count = OutputCount;
  // Cleared first, so a retry after a failed write cannot send the bytes twice.
  OutputCount = 0;
  if (count > 0) GIFStream->Write(Output.data(), count);
}

// Moves whole bytes from the bucket to Output first, so that the handler in Compress can still
// send them; fewer than 8 leftover bits are dropped.
void TGIFEncoder::RaiseColorNotInTable() {
  while (OutputBits >= 8) {
    Output[OutputCount++] = static_cast<uint8_t>(OutputBucket);
    OutputBucket >>= 8;
    OutputBits -= 8;
    if (OutputCount >= OutputChunk) FlushOutput();
  }
  RaiseGIFError(gif_text::ColorNotInTable);
}

}  // namespace GIFImage
}  // namespace qv
