// Helpers for the GIF codec tests: building frames, saving to bytes, and an independent
// reference reader of image data (sub-blocks and variable-length LZW codes) written from the
// GIF89a rules, so tests can look at the codes and widths an encoder produced.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/gif/gif_image.h"

namespace qv::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> Parts) {
  Bytes All;
  for (const Bytes& Part : Parts) All.insert(All.end(), Part.begin(), Part.end());
  return All;
}

inline Bytes Text(const std::string& S) {
  return Bytes(S.begin(), S.end());
}

// A grey ramp of Colors entries: entry i is (i, i, i).
inline std::vector<TGIFColor> Ramp(int Colors) {
  std::vector<TGIFColor> Map(Colors);
  for (int i = 0; i < Colors; ++i) {
    const auto V = static_cast<std::uint8_t>(i);
    Map[i] = TGIFColor{V, V, V};
  }
  return Map;
}

// Appends a frame of W x H pixels at (Left, Top) with a local map of Colors entries; Colors 0
// leaves the local map empty.
inline TGIFSubImage* AddFrame(TGIFImage& Image, int W, int H, int Colors, const Bytes& Pixels,
                              int Left = 0, int Top = 0) {
  auto Frame = std::make_unique<TGIFSubImage>(&Image);
  Frame->SetFrameBounds(Left, Top, W, H);
  if (Colors > 0) {
    const std::vector<TGIFColor> Map = Ramp(Colors);
    Frame->ColorMap().ImportColorMap(Map.data(), Colors);
  }
  if (!Pixels.empty()) std::memcpy(Frame->Data(), Pixels.data(), Pixels.size());
  TGIFSubImage* Raw = Frame.get();
  Image.Add(std::move(Frame));
  return Raw;
}

inline Bytes SaveBytes(TGIFImage& Image) {
  MemoryByteStream Stream;
  Image.SaveToStream(Stream);
  return Stream.Bytes();
}

// Image data (minimum code size byte, sub-blocks, terminator) taken apart.
struct ImageData {
  int MinCodeSize = 0;
  std::vector<int> BlockSizes;
  Bytes Packed;  // the sub-blocks' bytes joined
  bool Terminated = false;
  std::size_t End = 0;  // offset just after the terminator
};

inline ImageData ReadImageData(const Bytes& File, std::size_t Offset) {
  ImageData D;
  D.MinCodeSize = File.at(Offset++);
  while (Offset < File.size()) {
    const int Size = File[Offset++];
    if (Size == 0) {
      D.Terminated = true;
      break;
    }
    if (Offset + Size > File.size()) throw std::runtime_error("sub-block runs past the end");
    D.BlockSizes.push_back(Size);
    D.Packed.insert(D.Packed.end(), File.begin() + Offset, File.begin() + Offset + Size);
    Offset += Size;
  }
  D.End = Offset;
  return D;
}

struct Code {
  int Value;
  int Width;
  friend bool operator==(const Code&, const Code&) = default;
};

// Decodes a code stream the way a standard decoder does; records every code with the width
// it was read at, and the pixels in stream order.
struct DecodedStream {
  std::vector<Code> Codes;
  Bytes Pixels;
  bool SawEnd = false;
};

inline DecodedStream DecodeCodes(const Bytes& Packed, int MinCodeSize) {
  DecodedStream Out;
  const int Clear = 1 << MinCodeSize;
  const int End = Clear + 1;
  int Width = MinCodeSize + 1;
  int Next = Clear + 2;
  std::vector<Bytes> Table(4096);
  for (int i = 0; i < Clear; ++i) Table[i] = Bytes{static_cast<std::uint8_t>(i)};
  int Previous = -1;
  std::size_t BitPos = 0;
  while (BitPos + Width <= Packed.size() * 8) {
    int Value = 0;
    for (int b = 0; b < Width; ++b, ++BitPos) {
      Value |= ((Packed[BitPos / 8] >> (BitPos % 8)) & 1) << b;
    }
    Out.Codes.push_back(Code{Value, Width});
    if (Value == Clear) {
      Width = MinCodeSize + 1;
      Next = Clear + 2;
      Previous = -1;
      continue;
    }
    if (Value == End) {
      Out.SawEnd = true;
      break;
    }
    Bytes Entry;
    if (Value < Next && !Table[Value].empty() && (Value < Clear || Value > End)) {
      Entry = Table[Value];
    } else if (Value == Next && Previous >= 0) {
      Entry = Table[Previous];
      Entry.push_back(Table[Previous][0]);
    } else {
      throw std::runtime_error("invalid code " + std::to_string(Value));
    }
    Out.Pixels.insert(Out.Pixels.end(), Entry.begin(), Entry.end());
    if (Previous >= 0 && Next < 4096) {
      Bytes Added = Table[Previous];
      Added.push_back(Entry[0]);
      Table[Next++] = std::move(Added);
      if (Next == (1 << Width) && Width < 12) ++Width;
    }
    Previous = Value;
  }
  return Out;
}

// Offset of the first image descriptor's image data in a file written by the model:
// after the header, the global table, and the extensions of the first frame.
inline std::size_t FirstImageDataOffset(const Bytes& File) {
  std::size_t P = 13;
  if (File.at(10) & 0x80) P += 3u << ((File[10] & 7) + 1);
  while (File.at(P) == 0x21) {
    P += 2;
    while (File.at(P) != 0) P += File[P] + 1u;
    ++P;
  }
  if (File.at(P) != 0x2C) throw std::runtime_error("no image descriptor");
  const std::uint8_t Packed = File.at(P + 9);
  P += 10;
  if (Packed & 0x80) P += 3u << ((Packed & 7) + 1);
  return P;
}

}  // namespace qv::test
