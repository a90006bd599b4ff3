#include "recording/gif/gif_stream.h"

#include <algorithm>
#include <cstring>

#include "recording/gif/gif_item.h"

namespace qv {

size_t TGIFStream::Read(void*, size_t) {
  throw EByteStreamError(gif_text::InvalidStreamOperation);
}

void TGIFStream::Write(const void*, size_t) {
  throw EByteStreamError(gif_text::InvalidStreamOperation);
}

int64_t TGIFStream::Seek(int64_t, SeekOrigin) {
  throw EByteStreamError(gif_text::InvalidStreamOperation);
}

TGIFWriter::~TGIFWriter() {
  try {
    Finish();
  } catch (...) {
    // A destructor must not throw; Finish reports the same failure to callers that ask.
  }
}

void TGIFWriter::Write(const void* buffer, size_t count) {
  // Nothing to write must not leave an empty sub-block behind.
  if (count == 0) return;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const size_t n = std::min<size_t>(count, 256 - FBufferCount);
    std::memcpy(FBuffer + FBufferCount, bytes, n);
    FBufferCount += static_cast<int>(n);
    bytes += n;
    count -= n;
    if (FBufferCount == 256) EmitSubBlock();
  }
  // Bytes left after a full sub-block went out within this call still need writing.
  FOutputDirty = FBufferCount > 1;
}

void TGIFWriter::EmitSubBlock() {
  if (FBufferCount <= 0) return;
  FBuffer[0] = static_cast<uint8_t>(FBufferCount - 1);
  const int size = FBufferCount;
  FBufferCount = 1;
  FOutputDirty = false;
  FStream.Write(FBuffer, size);
}

void TGIFWriter::Finish() {
  if (FOutputDirty) EmitSubBlock();
}

}  // namespace qv
