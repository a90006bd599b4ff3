#pragma once
// Helpers for the GIF codec tests: building frames, saving to bytes, and an independent
// reference reader of image data (sub-blocks and variable-length LZW codes) written from the
// GIF89a rules, so tests can look at the codes and widths an encoder produced.

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "recording/gif/gif_image.h"

namespace qv::test {

using Bytes = std::vector<uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Random indices below `colors`; `smooth` gives runs of one index, as screen content has.
inline Bytes RandomPixels(size_t n, int colors, std::mt19937& rng, bool smooth) {
  Bytes p(n);
  uint8_t run = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!smooth || rng() % 40 == 0) run = static_cast<uint8_t>(rng() % colors);
    p[i] = run;
  }
  return p;
}

inline Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A grey ramp of Colors entries: entry i is (i, i, i).
inline std::vector<TGIFColor> Ramp(int colors) {
  std::vector<TGIFColor> map(colors);
  for (int i = 0; i < colors; ++i) {
    const auto v = static_cast<uint8_t>(i);
    map[i] = TGIFColor{v, v, v};
  }
  return map;
}

// Appends a frame of W x H pixels at (Left, Top) with a local map of Colors entries; Colors 0
// leaves the local map empty.
inline TGIFSubImage* AddFrame(TGIFImage& image, int w, int h, int colors, const Bytes& pixels,
                              int left = 0, int top = 0) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetFrameBounds(left, top, w, h);
  if (colors > 0) {
    const std::vector<TGIFColor> map = Ramp(colors);
    frame->ColorMap().ImportColorMap(map.data(), colors);
  }
  if (!pixels.empty()) std::memcpy(frame->Data(), pixels.data(), pixels.size());
  TGIFSubImage* raw = frame.get();
  image.Add(std::move(frame));
  return raw;
}

inline Bytes SaveBytes(TGIFImage& image) {
  TMemoryByteStream stream;
  image.SaveToStream(stream);
  return stream.Bytes();
}

// Image data (minimum code size byte, sub-blocks, terminator) taken apart.
struct ImageData {
  int MinCodeSize = 0;
  std::vector<int> BlockSizes;
  Bytes Packed;  // the sub-blocks' bytes joined
  bool Terminated = false;
  size_t End = 0;  // offset just after the terminator
};

inline ImageData ReadImageData(const Bytes& file, size_t offset) {
  ImageData d;
  d.MinCodeSize = file.at(offset++);
  while (offset < file.size()) {
    const int size = file[offset++];
    if (size == 0) {
      d.Terminated = true;
      break;
    }
    if (offset + size > file.size()) throw std::runtime_error("sub-block runs past the end");
    d.BlockSizes.push_back(size);
    d.Packed.insert(d.Packed.end(), file.begin() + offset, file.begin() + offset + size);
    offset += size;
  }
  d.End = offset;
  return d;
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

inline DecodedStream DecodeCodes(const Bytes& packed, int minCodeSize) {
  DecodedStream out;
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  int width = minCodeSize + 1;
  int next = clear + 2;
  std::vector<Bytes> table(4096);
  for (int i = 0; i < clear; ++i) table[i] = Bytes{static_cast<uint8_t>(i)};
  int previous = -1;
  size_t bitPos = 0;
  while (bitPos + width <= packed.size() * 8) {
    int value = 0;
    for (int b = 0; b < width; ++b, ++bitPos) {
      value |= ((packed[bitPos / 8] >> (bitPos % 8)) & 1) << b;
    }
    out.Codes.push_back(Code{value, width});
    if (value == clear) {
      width = minCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (value == end) {
      out.SawEnd = true;
      break;
    }
    Bytes entry;
    if (value < next && !table[value].empty() && (value < clear || value > end)) {
      entry = table[value];
    } else if (value == next && previous >= 0) {
      entry = table[previous];
      entry.push_back(table[previous][0]);
    } else {
      throw std::runtime_error("invalid code " + std::to_string(value));
    }
    out.Pixels.insert(out.Pixels.end(), entry.begin(), entry.end());
    if (previous >= 0 && next < 4096) {
      Bytes added = table[previous];
      added.push_back(entry[0]);
      table[next++] = std::move(added);
      if (next == (1 << width) && width < 12) ++width;
    }
    previous = value;
  }
  return out;
}

// Offset of the first image descriptor's image data in a file written by the model:
// after the header, the global table, and the extensions of the first frame.
inline size_t FirstImageDataOffset(const Bytes& file) {
  size_t p = 13;
  if (file.at(10) & 0x80) p += 3u << ((file[10] & 7) + 1);
  while (file.at(p) == 0x21) {
    p += 2;
    while (file.at(p) != 0) p += file[p] + 1u;
    ++p;
  }
  if (file.at(p) != 0x2C) throw std::runtime_error("no image descriptor");
  const uint8_t packed = file.at(p + 9);
  p += 10;
  if (packed & 0x80) p += 3u << ((packed & 7) + 1);
  return p;
}

}  // namespace qv::test
