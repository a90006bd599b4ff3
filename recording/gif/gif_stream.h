// The data sub-block writer: everything written to it leaves as sub-blocks of at most 255
// bytes, each full one as soon as it is full, never an empty one.
#pragma once

#include <cstdint>

#include "recording/gif/byte_stream.h"

namespace qv {

// A write-only adapter; reading and seeking are refused.
class TGIFStream : public ByteStream {
 public:
  explicit TGIFStream(ByteStream& Stream) : FStream(Stream) {}

  std::size_t Read(void* Buffer, std::size_t Count) override;
  void Write(const void* Buffer, std::size_t Count) override;
  std::int64_t Seek(std::int64_t Offset, SeekOrigin Origin) override;

 protected:
  ByteStream& FStream;
  // Byte 0 is the length byte of the sub-block being filled.
  std::uint8_t FBuffer[256] = {};
  int FBufferCount = 1;
};

class TGIFWriter final : public TGIFStream {
 public:
  explicit TGIFWriter(ByteStream& Stream) : TGIFStream(Stream) {}
  // Writes what Finish would, swallowing errors; call Finish to see them.
  ~TGIFWriter() override;

  void Write(const void* Buffer, std::size_t Count) override;
  void WriteByte(std::uint8_t Value) { Write(&Value, 1); }
  void EmitSubBlock();
  // Writes the last, partly filled sub-block.
  void Finish();

 private:
  bool FOutputDirty = false;
};

}  // namespace qv
