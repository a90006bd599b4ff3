#pragma once
// The LZW decoder of GIF image data, and the reading of one frame's image data with it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "recording/gif/byte_stream.h"

namespace qv {

class TGIFItem;
class TGIFSubImage;

// Reads the frame's image data (minimum code size byte, data sub-blocks, terminator) into a new
// pixel array of Width x Height, first filled with the frame's transparent index (or 0): pixels
// that the data does not reach keep that value. The stream is left after the terminator.
void DecodeImageData(TGIFSubImage& frame, TByteStream& stream);
// Passes over a frame's image data, leaving the stream where DecodeImageData would.
void SkipImageData(TByteStream& stream);

// One frame's decoder. Any code stream decodes to something: codes beyond the table extend
// the last string, a missing clear code is implied, an end code ends the data wherever it
// stands (also as the first code after a clear), a table entry that leads back to itself
// raises "Circular decoder table entry"; no code reads or writes outside the decoder's tables.
// Pixel values are the low 8 bits of what the codes give, and may lie beyond any colour table.
class TLZWDecoder {
 public:
  static constexpr int TableSize = 4096;
  static constexpr int MaxStack = 8192;

  // initialCodeSize 0 to 8. Warnings go to Reporter when it is set.
  TLZWDecoder(TByteStream& stream, int initialCodeSize, TGIFItem* reporter);

  // Decodes up to Count pixels into Out, in stream order, and returns how many the data gave;
  // Out[result..Count) is set to Fill.
  size_t Decode(uint8_t* out, size_t count, uint8_t fill);
  // After Decode, also when it raised: the one further pixel the format's reader takes, which
  // consumes the end code that follows a frame's last pixel.
  void ReadExtraPixel();
  // Then the rest of the data, up to and including the terminator, unless it was read.
  void SkipRest();

 private:
  // A code of Width bits, or -1 when the data has run out.
  int ReadCode(int width) {
    // The format fetches the next sub-block already when the code would end at this one's end.
    if (CurrentBit + width < LastBit) [[likely]]
      return Extract(width);
    return ReadCodeAcrossBlocks(width);
  }
  int ReadCodeAcrossBlocks(int width);
  int Extract(int width) {
    const uint8_t* b = Buffer.data() + (CurrentBit >> 3);
    const uint32_t bits =
        uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
    const int code = static_cast<int>((bits >> (CurrentBit & 7)) & ((1u << width) - 1));
    CurrentBit += width;
    return code;
  }
  int NoMoreData();
  // The data ended within a code; "Decoder bit buffer under-run" when no bit at all was left.
  int EndOfBits();
  // The next string, when a pixel is wanted and none is left: how many pixels it gives, or a
  // negative value at the end of the data.
  int NextLZWValue();
  void ResetTable();
  // After a clear code: the table reset and further clear codes passed over. The code that
  // starts anew (now FirstCode and OldCode), EndCode after an end code, or negative.
  int RestartAfterClear();
  // The expansion of a code through the table onto the stack; sets FirstCode.
  void Expand(int code);
  void AddEntry(const uint8_t* oldString, uint32_t oldLength);
  // An end code: the rest of the data is skipped when the terminator has not been read.
  void EndOfData();
  void Warn(const char* message);

  TByteStream& FStream;
  TGIFItem* FReporter;

  int InitialCodeSize;
  int CodeSize;
  int ClearCode;
  int EndCode;
  int NextCode;
  int CodeLimit;
  int FirstCode = 0;
  int OldCode = 0;
  bool Fresh = true;
  bool Done = false;
  bool ZeroBlockSeen = false;
  bool EndCodeSeen = false;
  bool DataEnded = false;
  // Pixels of the last string that did not fit in the output.
  size_t Pending = 0;

  // 2 bytes carried over, up to 255 of the sub-block, and room for reading a code's 4 bytes at
  // once at the end.
  std::array<uint8_t, 2 + 255 + 4> Buffer{};
  int CurrentBit = 0;
  int LastBit = 0;
  int LastByte = 2;

  std::array<uint16_t, TableSize> Prefix{};
  std::array<uint16_t, TableSize> Suffix{};
  // Where a code's whole string already stands (in the output, or in Roots), for a copy
  // instead of a walk through the table; Length 0 when it does not (an entry built on codes
  // not yet defined, whose string may still change).
  std::array<uint16_t, TableSize> Length{};
  std::array<const uint8_t*, TableSize> Source{};
  // 8 spare bytes: strings are copied 8 bytes at a time.
  std::array<uint8_t, 256 + 8> Roots{};
  // Expansion stack; a push may follow the check against MaxStack, hence the spare slots.
  std::array<uint16_t, MaxStack + 2> Stack{};
  int StackSize = 0;
};

}  // namespace qv
