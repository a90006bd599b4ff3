#pragma once
// The data sub-block writer: everything written to it leaves as sub-blocks of at most 255
// bytes, each full one as soon as it is full, never an empty one.

#include <cstdint>

#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_types.h"

namespace qv {

// A write-only adapter; reading and seeking are refused.
class TGIFStream : public TByteStream {
 public:
  explicit TGIFStream(TByteStream& stream) : FStream(stream) {}

  size_t Read(void* buffer, size_t count) override;
  void Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;

  // Where the writer's warnings go (the encoder hands on its own); nothing here reports
  // progress, but a holder may keep its callback with the stream.
  TGIFWarning OnWarning;
  TGIFNotifyEvent OnProgress;

 protected:
  TByteStream& FStream;
  // Byte 0 is the length byte of the sub-block being filled.
  uint8_t FBuffer[256] = {};
  int FBufferCount = 1;
};

class TGIFWriter final : public TGIFStream {
 public:
  explicit TGIFWriter(TByteStream& stream) : TGIFStream(stream) {}
  // Writes what Finish would, swallowing errors; call Finish to see them.
  ~TGIFWriter() override;

  void Write(const void* buffer, size_t count) override;
  void WriteByte(uint8_t value) { Write(&value, 1); }
  void EmitSubBlock();
  // Writes the last, partly filled sub-block.
  void Finish();

 private:
  bool FOutputDirty = false;
};

}  // namespace qv
