#pragma once
// Hand-made GIF files for the reader tests: blocks built byte by byte, LZW codes packed at the
// widths a decoder reads them, and loading with the warnings collected.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"
#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/fixtures_dir.h"

namespace qv::test {

inline Bytes Le16(int V) {
  return Bytes{static_cast<uint8_t>(V), static_cast<uint8_t>(V >> 8)};
}

// Signature, version and the logical screen descriptor; a global table of 2^(p+1) grey
// entries when GlobalBits (p + 1) is above 0.
inline Bytes Header(int Width, int Height, int GlobalBits = 0, const char* Version = "GIF89a") {
  Bytes B = Concat({Text(Version), Le16(Width), Le16(Height)});
  B.push_back(static_cast<uint8_t>(GlobalBits > 0 ? 0x80 | (GlobalBits - 1) : 0));
  B.push_back(0);
  B.push_back(0);
  for (int i = 0; GlobalBits > 0 && i < (1 << GlobalBits); ++i) B.insert(B.end(), 3, i);
  return B;
}

inline Bytes Table(int Bits) {
  Bytes B;
  for (int i = 0; i < (1 << Bits); ++i) B.insert(B.end(), 3, static_cast<uint8_t>(i));
  return B;
}

// Descriptor, with a local table of 2^LocalBits entries when LocalBits is above 0.
inline Bytes Descriptor(int Left, int Top, int Width, int Height, int LocalBits = 0,
                        bool Interlaced = false) {
  Bytes B = Concat({{0x2C}, Le16(Left), Le16(Top), Le16(Width), Le16(Height)});
  B.push_back(
      static_cast<uint8_t>((LocalBits > 0 ? 0x80 | (LocalBits - 1) : 0) | (Interlaced ? 0x40 : 0)));
  if (LocalBits > 0) B = Concat({B, Table(LocalBits)});
  return B;
}

inline Bytes GCE(int Packed, int Delay, int TransparentIndex) {
  return Concat({{0x21, 0xF9, 4, static_cast<uint8_t>(Packed)},
                 Le16(Delay),
                 {static_cast<uint8_t>(TransparentIndex), 0}});
}

inline Bytes Comment(const std::string& S) {
  return Concat({{0x21, 0xFE, static_cast<uint8_t>(S.size())}, Text(S), {0}});
}

inline Bytes Loop(int Loops) {
  return Concat({{0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {3, 1}, Le16(Loops), {0}});
}

// Bytes as data sub-blocks of at most BlockSize bytes, then the terminator.
inline Bytes SubBlocks(const Bytes& Data, int BlockSize = 255, bool Terminate = true) {
  Bytes B;
  for (size_t Pos = 0; Pos < Data.size(); Pos += BlockSize) {
    const size_t N = std::min<size_t>(BlockSize, Data.size() - Pos);
    B.push_back(static_cast<uint8_t>(N));
    B.insert(B.end(), Data.begin() + Pos, Data.begin() + Pos + N);
  }
  if (Terminate) B.push_back(0);
  return B;
}

// Codes packed least significant bit first at the widths a decoder reads them: a clear code
// resets the width; every code after the first one following a clear adds a table entry.
inline Bytes PackCodes(int MinCodeSize, const std::vector<int>& Codes) {
  const int Clear = 1 << MinCodeSize;
  int Width = MinCodeSize + 1, Next = Clear + 2, Limit = 2 * Clear;
  bool First = true;
  Bytes Out;
  uint64_t Bucket = 0;
  int Bits = 0;
  for (int Code : Codes) {
    Bucket |= static_cast<uint64_t>(Code & ((1 << Width) - 1)) << Bits;
    Bits += Width;
    while (Bits >= 8) {
      Out.push_back(static_cast<uint8_t>(Bucket));
      Bucket >>= 8;
      Bits -= 8;
    }
    if (Code == Clear) {
      Width = MinCodeSize + 1;
      Next = Clear + 2;
      Limit = 2 * Clear;
      First = true;
    } else if (First) {
      First = false;
    } else if (Code != Clear + 1 && Next < 4096 && ++Next >= Limit && Limit < 4096) {
      Limit *= 2;
      ++Width;
    }
  }
  if (Bits > 0) Out.push_back(static_cast<uint8_t>(Bucket));
  return Out;
}

// The code size byte and the packed codes as sub-blocks.
inline Bytes CodeData(int MinCodeSize, const std::vector<int>& Codes, int BlockSize = 255) {
  return Concat(
      {{static_cast<uint8_t>(MinCodeSize)}, SubBlocks(PackCodes(MinCodeSize, Codes), BlockSize)});
}

// A W x H frame of literal codes (clear, one code per pixel, end) at minimum code size 2..8.
inline Bytes LiteralData(int MinCodeSize, const Bytes& Pixels, int BlockSize = 255) {
  std::vector<int> Codes{1 << MinCodeSize};
  // Clears often enough that the codes stay at the first width.
  for (size_t i = 0; i < Pixels.size(); ++i) {
    if (i > 0 && i % 2 == 0) Codes.push_back(1 << MinCodeSize);
    Codes.push_back(Pixels[i]);
  }
  Codes.push_back((1 << MinCodeSize) + 1);
  return CodeData(MinCodeSize, Codes, BlockSize);
}

struct Loaded {
  std::string Error;  // empty when the load succeeded
  std::vector<std::string> Warnings;
  int64_t EndPosition = 0;
};

inline Loaded Load(TGIFImage& Image, const Bytes& File) {
  Loaded L;
  Image.OnWarning = [&L](TGIFPersistent*, TGIFSeverity, const std::string& Message) {
    L.Warnings.push_back(Message);
  };
  MemoryByteStream Stream(File);
  try {
    Image.LoadFromStream(Stream);
  } catch (const GIFException& E) {
    L.Error = E.what();
  }
  L.EndPosition = Stream.Position();
  Image.OnWarning = nullptr;
  return L;
}

// A file of tests/fixtures/gif.
inline std::string FixturePath(const std::string& Name) {
  return FixturesDir() + "gif/" + Name;
}

inline std::string FrameCountError(const Bytes& File, int& Count) {
  MemoryByteStream Stream(File);
  try {
    Count = GIFFrameCount(Stream);
  } catch (const GIFException& E) {
    return E.what();
  }
  return "";
}

}  // namespace qv::test
