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

inline Bytes Le16(int v) {
  return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// Signature, version and the logical screen descriptor; a global table of 2^(p+1) grey
// entries when GlobalBits (p + 1) is above 0.
inline Bytes Header(int width, int height, int globalBits = 0, const char* version = "GIF89a") {
  Bytes b = Concat({Text(version), Le16(width), Le16(height)});
  b.push_back(static_cast<uint8_t>(globalBits > 0 ? 0x80 | (globalBits - 1) : 0));
  b.push_back(0);
  b.push_back(0);
  for (int i = 0; globalBits > 0 && i < (1 << globalBits); ++i) b.insert(b.end(), 3, i);
  return b;
}

inline Bytes Table(int bits) {
  Bytes b;
  for (int i = 0; i < (1 << bits); ++i) b.insert(b.end(), 3, static_cast<uint8_t>(i));
  return b;
}

// Descriptor, with a local table of 2^LocalBits entries when LocalBits is above 0.
inline Bytes Descriptor(int left, int top, int width, int height, int localBits = 0,
                        bool interlaced = false) {
  Bytes b = Concat({{0x2C}, Le16(left), Le16(top), Le16(width), Le16(height)});
  b.push_back(
      static_cast<uint8_t>((localBits > 0 ? 0x80 | (localBits - 1) : 0) | (interlaced ? 0x40 : 0)));
  if (localBits > 0) b = Concat({b, Table(localBits)});
  return b;
}

inline Bytes GCE(int packed, int delay, int transparentIndex) {
  return Concat({{0x21, 0xF9, 4, static_cast<uint8_t>(packed)},
                 Le16(delay),
                 {static_cast<uint8_t>(transparentIndex), 0}});
}

inline Bytes Comment(const std::string& s) {
  return Concat({{0x21, 0xFE, static_cast<uint8_t>(s.size())}, Text(s), {0}});
}

inline Bytes Loop(int loops) {
  return Concat({{0x21, 0xFF, 11}, Text("NETSCAPE2.0"), {3, 1}, Le16(loops), {0}});
}

// Bytes as data sub-blocks of at most BlockSize bytes, then the terminator.
inline Bytes SubBlocks(const Bytes& data, int blockSize = 255, bool terminate = true) {
  Bytes b;
  for (size_t pos = 0; pos < data.size(); pos += blockSize) {
    const size_t n = std::min<size_t>(blockSize, data.size() - pos);
    b.push_back(static_cast<uint8_t>(n));
    b.insert(b.end(), data.begin() + pos, data.begin() + pos + n);
  }
  if (terminate) b.push_back(0);
  return b;
}

// Codes packed least significant bit first at the widths a decoder reads them: a clear code
// resets the width; every code after the first one following a clear adds a table entry.
inline Bytes PackCodes(int minCodeSize, const std::vector<int>& codes) {
  const int clear = 1 << minCodeSize;
  int width = minCodeSize + 1, next = clear + 2, limit = 2 * clear;
  bool first = true;
  Bytes out;
  uint64_t bucket = 0;
  int bits = 0;
  for (int code : codes) {
    bucket |= static_cast<uint64_t>(code & ((1 << width) - 1)) << bits;
    bits += width;
    while (bits >= 8) {
      out.push_back(static_cast<uint8_t>(bucket));
      bucket >>= 8;
      bits -= 8;
    }
    if (code == clear) {
      width = minCodeSize + 1;
      next = clear + 2;
      limit = 2 * clear;
      first = true;
    } else if (first) {
      first = false;
    } else if (code != clear + 1 && next < 4096 && ++next >= limit && limit < 4096) {
      limit *= 2;
      ++width;
    }
  }
  if (bits > 0) out.push_back(static_cast<uint8_t>(bucket));
  return out;
}

// The code size byte and the packed codes as sub-blocks.
inline Bytes CodeData(int minCodeSize, const std::vector<int>& codes, int blockSize = 255) {
  return Concat(
      {{static_cast<uint8_t>(minCodeSize)}, SubBlocks(PackCodes(minCodeSize, codes), blockSize)});
}

// A W x H frame of literal codes (clear, one code per pixel, end) at minimum code size 2..8.
inline Bytes LiteralData(int minCodeSize, const Bytes& pixels, int blockSize = 255) {
  std::vector<int> codes{1 << minCodeSize};
  // Clears often enough that the codes stay at the first width.
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i > 0 && i % 2 == 0) codes.push_back(1 << minCodeSize);
    codes.push_back(pixels[i]);
  }
  codes.push_back((1 << minCodeSize) + 1);
  return CodeData(minCodeSize, codes, blockSize);
}

struct Loaded {
  std::string Error;  // empty when the load succeeded
  std::vector<std::string> Warnings;
  int64_t EndPosition = 0;
};

inline Loaded Load(TGIFImage& image, const Bytes& file) {
  Loaded l;
  image.OnWarning = [&l](TGIFPersistent*, TGIFSeverity, const std::string& message) {
    l.Warnings.push_back(message);
  };
  TMemoryByteStream stream(file);
  try {
    image.LoadFromStream(stream);
  } catch (const GIFException& e) {
    l.Error = e.what();
  }
  l.EndPosition = stream.Position();
  image.OnWarning = nullptr;
  return l;
}

// A file of tests/fixtures/gif.
inline std::string FixturePath(const std::string& name) {
  return FixturesDir() + "gif/" + name;
}

inline std::string FrameCountError(const Bytes& file, int& count) {
  TMemoryByteStream stream(file);
  try {
    count = GIFFrameCount(stream);
  } catch (const GIFException& e) {
    return e.what();
  }
  return "";
}

}  // namespace qv::test
