#include "recording/gif/gif_encoder.h"

#include "recording/gif/gif_image.h"
#include "recording/gif/lzw_encoder.h"
#include "recording/gif/rle_encoder.h"

namespace qv {

void EncodeImageData(TGIFSubImage& Frame, ByteStream& Stream) {
  TGIFImage* Image = Frame.Image();
  int MaxColor = Frame.ColorMap().Count();
  int BitsPerPixel = Frame.ColorMap().BitsPerPixel();
  if (MaxColor <= 0) {
    BitsPerPixel = Image ? Image->BitsPerPixel() : 0;
    MaxColor = 1 << BitsPerPixel;
  }
  std::unique_ptr<GIFImage::TGIFEncoder> Encoder;
  if (Image && Image->Compression() == gcRLE) {
    Encoder = std::make_unique<TRLEEncoder>();
  } else {
    Encoder = std::make_unique<TLZWEncoder>();
  }
  Encoder->Compress(Stream, BitsPerPixel, Frame.Width(), Frame.Height(), Frame.Interlaced(),
                    Frame.Data(), MaxColor);
}

namespace GIFImage {

void TGIFEncoder::Compress(ByteStream& AStream, int ABitsPerPixel, int AWidth, int AHeight,
                           bool AInterlace, const std::uint8_t* AData, int AMaxColor) {
  if (ABitsPerPixel > 8) RaiseGIFError(gif_text::InvalidBitsPerPixel);
  Stream = &AStream;
  Width = AWidth;
  Height = AHeight;
  Interlace = AInterlace;
  Data = AData;
  MaxColor = AMaxColor;
  // The minimum code size of the format is 2.
  BitsPerPixel = ABitsPerPixel <= 1 ? 2 : ABitsPerPixel;
  InitialBitsPerCode = BitsPerPixel + 1;
  StreamWriteByte(AStream, static_cast<std::uint8_t>(BitsPerPixel));

  BitsPerCode = InitialBitsPerCode;
  MaxCode = MaxCodeForWidth(BitsPerCode);
  ClearCode = 1 << BitsPerPixel;
  EOFCode = ClearCode + 1;
  BaseCode = ClearCode + 2;
  OutputBucket = 0;
  OutputBits = 0;
  OutputCount = 0;

  GIFStream = std::make_unique<TGIFWriter>(AStream);
  try {
    if (AData && AHeight > 0 && AWidth > 0) EncodePixels();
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
  StreamWriteByte(AStream, 0);
}

void TGIFEncoder::FlushBits() {
  while (OutputBits > 0) {
    Output[OutputCount++] = static_cast<std::uint8_t>(OutputBucket);
    OutputBucket >>= 8;
    OutputBits -= 8;
    if (OutputCount >= OutputChunk) FlushOutput();
  }
  OutputBits = 0;
  OutputBucket = 0;
}

void TGIFEncoder::FlushOutput() {
  const std::size_t Count = OutputCount;
  // Cleared first, so a retry after a failed write cannot send the bytes twice.
  OutputCount = 0;
  if (Count > 0) GIFStream->Write(Output.data(), Count);
}

void TGIFEncoder::RaiseColorNotInTable() {
  while (OutputBits >= 8) {
    Output[OutputCount++] = static_cast<std::uint8_t>(OutputBucket);
    OutputBucket >>= 8;
    OutputBits -= 8;
    if (OutputCount >= OutputChunk) FlushOutput();
  }
  RaiseGIFError(gif_text::ColorNotInTable);
}

}  // namespace GIFImage
}  // namespace qv
