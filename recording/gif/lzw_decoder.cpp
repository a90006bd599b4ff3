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
void SkipSubBlocks(ByteStream& Stream) {
  std::uint8_t Block[255];
  std::uint8_t Size = 0;
  while (Stream.Read(&Size, 1) == 1 && Size != 0) {
    if (Stream.Read(Block, Size) != Size) return;
  }
}

// An interlaced frame's rows arrive in the order of the four passes; this puts each in place,
// following the permutation's cycles with one spare row.
void Deinterlace(std::uint8_t* Data, int Width, int Height) {
  static constexpr int FirstRow[4] = {0, 4, 2, 1};
  static constexpr int RowStep[4] = {8, 8, 4, 2};
  std::vector<int> Destination;  // of the i-th row of the data
  Destination.reserve(Height);
  for (int Pass = 0; Pass < 4; ++Pass) {
    for (int Y = FirstRow[Pass]; Y < Height; Y += RowStep[Pass]) Destination.push_back(Y);
  }
  const std::size_t RowBytes = static_cast<std::size_t>(Width);
  std::vector<std::uint8_t> Carry(RowBytes);
  std::vector<bool> Placed(Height);
  for (int Start = 0; Start < Height; ++Start) {
    if (Placed[Start] || Destination[Start] == Start) continue;
    std::memcpy(Carry.data(), Data + Start * RowBytes, RowBytes);
    int Row = Start;
    do {
      Row = Destination[Row];
      std::swap_ranges(Carry.begin(), Carry.end(), Data + Row * RowBytes);
      Placed[Row] = true;
    } while (Row != Start);
  }
}

// Src lies wholly before Dst (a string is copied from an earlier place in the output, or from
// the roots); with room for it, whole 8-byte words go, the bytes past Len being rewritten
// later.
inline void CopyString(std::uint8_t* Dst, const std::uint8_t* Src, std::size_t Len,
                       std::size_t Room) {
  if (Len + 7 <= Room) {
    if (Len > 64) {
      std::memcpy(Dst, Src, Len);
      return;
    }
    for (std::size_t i = 0; i < Len; i += 8) {
      std::uint64_t Word;
      std::memcpy(&Word, Src + i, 8);
      std::memcpy(Dst + i, &Word, 8);
    }
    return;
  }
  const std::size_t N = std::min(Len, Room);
  for (std::size_t i = 0; i < N; ++i) Dst[i] = Src[i];
}

}  // namespace

TLZWDecoder::TLZWDecoder(ByteStream& Stream, int AInitialCodeSize, TGIFItem* Reporter)
    : FStream(Stream),
      FReporter(Reporter),
      InitialCodeSize(AInitialCodeSize),
      CodeSize(AInitialCodeSize + 1),
      ClearCode(1 << AInitialCodeSize),
      EndCode(ClearCode + 1),
      NextCode(ClearCode + 2),
      CodeLimit(2 * ClearCode) {
  for (int i = 0; i < ClearCode; ++i) {
    Roots[i] = static_cast<std::uint8_t>(i);
    Length[i] = 1;
    Source[i] = &Roots[i];
  }
}

void TLZWDecoder::Warn(const char* Message) {
  if (FReporter) FReporter->ReportWarning(gsWarning, Message);
}

int TLZWDecoder::ReadCodeAcrossBlocks(int Width) {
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
    std::uint8_t Size = 0;
    if (FStream.Read(&Size, 1) != 1) return NoMoreData();
    if (Size == 0) {
      ZeroBlockSeen = true;
      Done = true;
    } else {
      const std::size_t Got = FStream.Read(Buffer.data() + 2, Size);
      if (Got < Size) {
        Warn(gif_text::PrematureEndOfData);
        Size = static_cast<std::uint8_t>(Got);
      }
    }
    LastByte = 2 + Size;
    CurrentBit = CurrentBit - LastBit + 16;
    LastBit = LastByte * 8;
  } while (CurrentBit + Width > LastBit && !Done);
  // After the terminator a code must be whole: the bytes past it are left from before.
  if (CurrentBit + Width > LastBit) return EndOfBits();
  return Extract(Width);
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
    Suffix[i] = static_cast<std::uint16_t>(i);
  }
  std::fill(Prefix.begin() + ClearCode, Prefix.end(), 0);
  std::fill(Suffix.begin() + ClearCode, Suffix.end(), 0);
  CodeSize = InitialCodeSize + 1;
  CodeLimit = 2 * ClearCode;
  NextCode = ClearCode + 2;
  StackSize = 0;
}

void TLZWDecoder::Expand(int Code) {
  StackSize = 0;
  if (Code >= NextCode) {
    // Beyond the table: the last string and its first pixel.
    Stack[StackSize++] = static_cast<std::uint16_t>(FirstCode);
    Code = OldCode;
  }
  while (Code >= ClearCode) {
    Stack[StackSize++] = Suffix[Code];
    if (Prefix[Code] == Code || StackSize >= MaxStack) {
      Pending = static_cast<std::size_t>(StackSize);
      RaiseGIFError(gif_text::CircularTableEntry);
    }
    Code = Prefix[Code];
  }
  FirstCode = Suffix[Code];
  Stack[StackSize++] = static_cast<std::uint16_t>(FirstCode);
}

void TLZWDecoder::AddEntry(const std::uint8_t* OldString, std::uint32_t OldLength) {
  if (NextCode >= TableSize) return;
  Prefix[NextCode] = static_cast<std::uint16_t>(OldCode);
  Suffix[NextCode] = static_cast<std::uint16_t>(FirstCode);
  // The previous string followed by this one's first pixel: it stands where the previous
  // string began.
  Length[NextCode] = OldString ? static_cast<std::uint16_t>(OldLength + 1) : 0;
  Source[NextCode] = OldString;
  if (++NextCode >= CodeLimit && CodeLimit < TableSize) {
    CodeLimit *= 2;
    ++CodeSize;
  }
}

void TLZWDecoder::EndOfData() {
  EndCodeSeen = true;
  if (!ZeroBlockSeen) SkipSubBlocks(FStream);
}

std::size_t TLZWDecoder::Decode(std::uint8_t* Out, std::size_t Count, std::uint8_t Fill) {
  std::size_t P = 0;
  // The previous code's string where it stands in the output, when that is its string in the
  // table for good; else null.
  const std::uint8_t* OldString = nullptr;
  std::uint32_t OldLength = 0;
  while (P < Count) {
    int Code = ReadCode(CodeSize);
    if (Code < 0) break;
    if (Code == ClearCode) {
      ResetTable();
      do {
        Code = ReadCode(CodeSize);
      } while (Code == ClearCode);
      if (Code == EndCode) {
        EndOfData();
        break;
      }
      FirstCode = OldCode = Code;
      if (Code < 0) break;
      // Whatever else follows a clear code is a pixel, even a code beyond the roots.
      Out[P] = static_cast<std::uint8_t>(Code);
      OldString = Code < ClearCode ? Out + P : nullptr;
      OldLength = 1;
      ++P;
      continue;
    }
    if (Code == EndCode) {
      EndOfData();
      break;
    }

    std::uint8_t* Dst = Out + P;
    const std::size_t Room = Count - P;
    std::size_t Len = Code < NextCode ? Length[Code] : 0;
    if (Len != 0) {
      const std::uint8_t* Src = Source[Code];
      CopyString(Dst, Src, Len, Room);
      FirstCode = *Src;
    } else if (Code >= NextCode && OldString) {
      Len = OldLength + 1;
      CopyString(Dst, OldString, OldLength, Room);
      if (OldLength < Room) Dst[OldLength] = static_cast<std::uint8_t>(FirstCode);
      FirstCode = *OldString;
    } else {
      Expand(Code);
      Len = static_cast<std::size_t>(StackSize);
      const std::size_t N = std::min(Len, Room);
      for (std::size_t i = 0; i < N; ++i) {
        Dst[i] = static_cast<std::uint8_t>(Stack[StackSize - 1 - static_cast<int>(i)]);
      }
    }
    AddEntry(OldString, OldLength);
    OldCode = Code;
    OldString = Code < NextCode && Length[Code] != 0 ? Dst : nullptr;
    OldLength = static_cast<std::uint32_t>(Len);
    if (Len > Room) {
      Pending = Len - Room;
      P = Count;
    } else {
      P += Len;
    }
  }
  if (P < Count) std::memset(Out + P, Fill, Count - P);
  return P;
}

int TLZWDecoder::NextLZWValue() {
  int Code = ReadCode(CodeSize);
  if (Code < 0) return Code;
  if (Code == ClearCode) {
    ResetTable();
    do {
      Code = ReadCode(CodeSize);
    } while (Code == ClearCode);
    if (Code == EndCode) {
      EndOfData();
      return -2;
    }
    FirstCode = OldCode = Code;
    return Code < 0 ? Code : 1;
  }
  if (Code == EndCode) {
    EndOfData();
    return -2;
  }
  Expand(Code);
  AddEntry(nullptr, 0);
  OldCode = Code;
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
  const int Length = NextLZWValue();
  if (Length > 0) Pending = static_cast<std::size_t>(Length - 1);
}

void TLZWDecoder::SkipRest() {
  if (!ZeroBlockSeen && !EndCodeSeen) SkipSubBlocks(FStream);
}

void DecodeImageData(TGIFSubImage& Frame, ByteStream& Stream) {
  Frame.AllocateData();
  const TGIFGraphicControlExtension* GCE = Frame.GraphicControlExtension();
  const std::uint8_t Fill = Frame.Transparent() && GCE ? GCE->TransparentColorIndex() : 0;
  const std::size_t Count = static_cast<std::size_t>(Frame.DataSize());
  if (Fill != 0 && Count > 0) std::memset(Frame.Data(), Fill, Count);

  std::uint8_t CodeSize = 0;
  if (Stream.Read(&CodeSize, 1) != 1) return;
  auto Decoder = std::make_unique<TLZWDecoder>(Stream, std::min<int>(CodeSize, 8), &Frame);
  try {
    Decoder->Decode(Frame.Data(), Count, Fill);
  } catch (...) {
    try {
      Decoder->ReadExtraPixel();
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
  Decoder->ReadExtraPixel();
  Decoder->SkipRest();
  if (Frame.Interlaced() && Count > 0) Deinterlace(Frame.Data(), Frame.Width(), Frame.Height());
}

void SkipImageData(ByteStream& Stream) {
  std::uint8_t CodeSize = 0;
  if (Stream.Read(&CodeSize, 1) == 1) SkipSubBlocks(Stream);
}

}  // namespace qv
