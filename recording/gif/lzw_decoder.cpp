#include "recording/gif/lzw_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"

namespace qv {

namespace {

// Up to and including the terminator, or to the end of the stream. Read, not sought: a memory
// stream grows when sought past its end.
void SkipSubBlocks(TByteStream& stream) {
  uint8_t block[255];
  uint8_t size = 0;
  while (stream.Read(&size, 1) == 1 && size != 0) {
    if (stream.Read(block, size) != size) return;
  }
}

// An interlaced frame's rows arrive in the order of the four passes; this puts each in place,
// following the permutation's cycles with one spare row.
void Deinterlace(uint8_t* data, int width, int height) {
  static constexpr int firstRow[4] = {0, 4, 2, 1};
  static constexpr int rowStep[4] = {8, 8, 4, 2};
  std::vector<int> destination;  // of the i-th row of the data
  destination.reserve(height);
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = firstRow[pass]; y < height; y += rowStep[pass]) destination.push_back(y);
  }
  const size_t rowBytes = static_cast<size_t>(width);
  std::vector<uint8_t> carry(rowBytes);
  std::vector<bool> placed(height);
  for (int start = 0; start < height; ++start) {
    if (placed[start] || destination[start] == start) continue;
    std::memcpy(carry.data(), data + start * rowBytes, rowBytes);
    int row = start;
    do {
      row = destination[row];
      std::swap_ranges(carry.begin(), carry.end(), data + row * rowBytes);
      placed[row] = true;
    } while (row != start);
  }
}

// Src lies wholly before Dst (a string is copied from an earlier place in the output, or from
// the roots); with room for it, whole 8-byte words go, the bytes past Len being rewritten
// later.
inline void CopyString(uint8_t* dst, const uint8_t* src, size_t len, size_t room) {
  if (len + 7 <= room) {
    if (len > 64) {
      std::memcpy(dst, src, len);
      return;
    }
    for (size_t i = 0; i < len; i += 8) {
      uint64_t word;
      std::memcpy(&word, src + i, 8);
      std::memcpy(dst + i, &word, 8);
    }
    return;
  }
  const size_t n = std::min(len, room);
  for (size_t i = 0; i < n; ++i) dst[i] = src[i];
}

}  // namespace

TLZWDecoder::TLZWDecoder(TByteStream& stream, int initialCodeSize, TGIFItem* reporter)
    : FStream(stream),
      FReporter(reporter),
      InitialCodeSize(initialCodeSize),
      CodeSize(initialCodeSize + 1),
      ClearCode(1 << initialCodeSize),
      EndCode(ClearCode + 1),
      NextCode(ClearCode + 2),
      CodeLimit(2 * ClearCode) {
  for (int i = 0; i < ClearCode; ++i) {
    Roots[i] = static_cast<uint8_t>(i);
    Length[i] = 1;
    Source[i] = &Roots[i];
  }
}

void TLZWDecoder::Warn(const char* message) {
  if (FReporter) FReporter->ReportWarning(gsWarning, message);
}

int TLZWDecoder::ReadCodeAcrossBlocks(int width) {
  if (Fresh) {
    // The data is read as if it began with a clear code.
    Fresh = false;
    return ClearCode;
  }
  if (Done) return EndOfBits();
  // Each pass keeps the last 2 bytes, which hold every unread bit (at most Width, 12). A
  // sub-block too short for the code is followed by the next one.
  do {
    Buffer[0] = Buffer[LastByte - 2];
    Buffer[1] = Buffer[LastByte - 1];
    uint8_t size = 0;
    if (FStream.Read(&size, 1) != 1) return NoMoreData();
    if (size == 0) {
      ZeroBlockSeen = true;
      Done = true;
    } else {
      const size_t got = FStream.Read(Buffer.data() + 2, size);
      if (got < size) {
        Warn(gif_text::PrematureEndOfData);
        size = static_cast<uint8_t>(got);
      }
    }
    LastByte = 2 + size;
    CurrentBit = CurrentBit - LastBit + 16;
    LastBit = LastByte * 8;
  } while (CurrentBit + width > LastBit && !Done);
  // After the terminator a code must be whole: the bytes past it are left from before.
  if (CurrentBit + width > LastBit) return EndOfBits();
  return Extract(width);
}

int TLZWDecoder::NoMoreData() {
  DataEnded = true;
  return -1;
}

int TLZWDecoder::EndOfBits() {
  if (CurrentBit >= LastBit) Warn(gif_text::BitBufferUnderRun);
  return NoMoreData();
}

void TLZWDecoder::ResetTable() {
  for (int i = 0; i < ClearCode; ++i) {
    Prefix[i] = 0;
    Suffix[i] = static_cast<uint16_t>(i);
  }
  std::fill(Prefix.begin() + ClearCode, Prefix.end(), 0);
  std::fill(Suffix.begin() + ClearCode, Suffix.end(), 0);
  CodeSize = InitialCodeSize + 1;
  CodeLimit = 2 * ClearCode;
  NextCode = ClearCode + 2;
  StackSize = 0;
}

void TLZWDecoder::Expand(int code) {
  StackSize = 0;
  if (code >= NextCode) {
    // Beyond the table: the last string and its first pixel.
    Stack[StackSize++] = static_cast<uint16_t>(FirstCode);
    code = OldCode;
  }
  while (code >= ClearCode) {
    Stack[StackSize++] = Suffix[code];
    if (Prefix[code] == code || StackSize >= MaxStack) {
      Pending = static_cast<size_t>(StackSize);
      RaiseGIFError(gif_text::CircularTableEntry);
    }
    code = Prefix[code];
  }
  FirstCode = Suffix[code];
  Stack[StackSize++] = static_cast<uint16_t>(FirstCode);
}

void TLZWDecoder::AddEntry(const uint8_t* oldString, uint32_t oldLength) {
  if (NextCode >= TableSize) return;
  Prefix[NextCode] = static_cast<uint16_t>(OldCode);
  Suffix[NextCode] = static_cast<uint16_t>(FirstCode);
  // The previous string followed by this one's first pixel: it stands where the previous
  // string began.
  Length[NextCode] = oldString ? static_cast<uint16_t>(oldLength + 1) : 0;
  Source[NextCode] = oldString;
  if (++NextCode >= CodeLimit && CodeLimit < TableSize) {
    CodeLimit *= 2;
    ++CodeSize;
  }
}

void TLZWDecoder::EndOfData() {
  EndCodeSeen = true;
  if (!ZeroBlockSeen) SkipSubBlocks(FStream);
}

size_t TLZWDecoder::Decode(uint8_t* out, size_t count, uint8_t fill) {
  size_t p = 0;
  // The previous code's string where it stands in the output, when that is its string in the
  // table for good; else null.
  const uint8_t* oldString = nullptr;
  uint32_t oldLength = 0;
  while (p < count) {
    int code = ReadCode(CodeSize);
    if (code < 0) break;
    if (code == ClearCode) {
      code = RestartAfterClear();
      if (code == EndCode || code < 0) break;
      // Whatever else follows a clear code is a pixel, even a code beyond the roots.
      out[p] = static_cast<uint8_t>(code);
      oldString = code < ClearCode ? out + p : nullptr;
      oldLength = 1;
      ++p;
      continue;
    }
    if (code == EndCode) {
      EndOfData();
      break;
    }

    uint8_t* dst = out + p;
    const size_t room = count - p;
    size_t len = code < NextCode ? Length[code] : 0;
    if (len != 0) {
      const uint8_t* src = Source[code];
      CopyString(dst, src, len, room);
      FirstCode = *src;
    } else if (code >= NextCode && oldString) {
      len = oldLength + 1;
      CopyString(dst, oldString, oldLength, room);
      if (oldLength < room) dst[oldLength] = static_cast<uint8_t>(FirstCode);
      FirstCode = *oldString;
    } else {
      Expand(code);
      len = static_cast<size_t>(StackSize);
      const size_t n = std::min(len, room);
      for (size_t i = 0; i < n; ++i) {
        dst[i] = static_cast<uint8_t>(Stack[StackSize - 1 - static_cast<int>(i)]);
      }
    }
    AddEntry(oldString, oldLength);
    OldCode = code;
    oldString = code < NextCode && Length[code] != 0 ? dst : nullptr;
    oldLength = static_cast<uint32_t>(len);
    if (len > room) {
      Pending = len - room;
      p = count;
    } else {
      p += len;
    }
  }
  if (p < count) std::memset(out + p, fill, count - p);
  return p;
}

int TLZWDecoder::RestartAfterClear() {
  ResetTable();
  int code;
  do {
    code = ReadCode(CodeSize);
  } while (code == ClearCode);
  if (code == EndCode)
    EndOfData();
  else
    FirstCode = OldCode = code;
  return code;
}

int TLZWDecoder::NextLZWValue() {
  int code = ReadCode(CodeSize);
  if (code < 0) return code;
  if (code == ClearCode) {
    code = RestartAfterClear();
    if (code == EndCode) return -2;
    return code < 0 ? code : 1;
  }
  if (code == EndCode) {
    EndOfData();
    return -2;
  }
  Expand(code);
  AddEntry(nullptr, 0);
  OldCode = code;
  return StackSize;
}

void TLZWDecoder::ReadExtraPixel() {
  // Only while data remains: after an end code a further code would come from the next
  // block, and when the data ran out it would only say so again.
  if (EndCodeSeen || DataEnded) return;
  if (Pending > 0) {
    --Pending;
    return;
  }
  const int length = NextLZWValue();
  if (length > 0) Pending = static_cast<size_t>(length - 1);
}

void TLZWDecoder::SkipRest() {
  if (!ZeroBlockSeen && !EndCodeSeen) SkipSubBlocks(FStream);
}

void DecodeImageData(TGIFSubImage& frame, TByteStream& stream) {
  frame.AllocateData();
  const TGIFGraphicControlExtension* gce = frame.GraphicControlExtension();
  const uint8_t fill = frame.Transparent() && gce ? gce->TransparentColorIndex() : 0;
  const size_t count = static_cast<size_t>(frame.DataSize());
  if (fill != 0 && count > 0) std::memset(frame.Data(), fill, count);

  uint8_t codeSize = 0;
  if (stream.Read(&codeSize, 1) != 1) return;
  auto decoder = std::make_unique<TLZWDecoder>(stream, std::min<int>(codeSize, 8), &frame);
  try {
    decoder->Decode(frame.Data(), count, fill);
  } catch (...) {
    try {
      decoder->ReadExtraPixel();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  decoder->ReadExtraPixel();
  decoder->SkipRest();
  if (frame.Interlaced() && count > 0) Deinterlace(frame.Data(), frame.Width(), frame.Height());
}

void SkipImageData(TByteStream& stream) {
  uint8_t codeSize = 0;
  if (stream.Read(&codeSize, 1) == 1) SkipSubBlocks(stream);
}

}  // namespace qv
