#include "recording/gif/gif_stream.h"

#include <algorithm>
#include <cstring>

#include "recording/gif/gif_item.h"

namespace qv {

std::size_t TGIFStream::Read(void*, std::size_t) {
  throw ByteStreamError(gif_text::InvalidStreamOperation);
}

void TGIFStream::Write(const void*, std::size_t) {
  throw ByteStreamError(gif_text::InvalidStreamOperation);
}

std::int64_t TGIFStream::Seek(std::int64_t, SeekOrigin) {
  throw ByteStreamError(gif_text::InvalidStreamOperation);
}

TGIFWriter::~TGIFWriter() {
  try {
    Finish();
  } catch (...) {
    // A destructor must not throw; Finish reports the same failure to callers that ask.
  }
}

void TGIFWriter::Write(const void* Buffer, std::size_t Count) {
  // Nothing to write must not leave an empty sub-block behind.
  if (Count == 0) return;
  const auto* Bytes = static_cast<const std::uint8_t*>(Buffer);
  while (Count > 0) {
    const std::size_t N = std::min<std::size_t>(Count, 256 - FBufferCount);
    std::memcpy(FBuffer + FBufferCount, Bytes, N);
    FBufferCount += static_cast<int>(N);
    Bytes += N;
    Count -= N;
    if (FBufferCount == 256) EmitSubBlock();
  }
  // Bytes left after a full sub-block went out within this call still need writing.
  FOutputDirty = FBufferCount > 1;
}

void TGIFWriter::EmitSubBlock() {
  if (FBufferCount <= 0) return;
  FBuffer[0] = static_cast<std::uint8_t>(FBufferCount - 1);
  const int Size = FBufferCount;
  FBufferCount = 1;
  FOutputDirty = false;
  FStream.Write(FBuffer, Size);
}

void TGIFWriter::Finish() {
  if (FOutputDirty) EmitSubBlock();
}

}  // namespace qv
