// The LZW decoder: its fast paths (strings copied from where they already stand in the frame)
// must give exactly what the plain one-pixel-at-a-time reference decoder gives, on good data
// and on every kind of garbage; and garbage never takes it outside its tables.
#include "recording/gif/lzw_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_reader_test_support.h"
#include "tests/native/recording/gif/lzw_decoder_reference.h"

namespace qv {
namespace {

using test::Bytes;
using test::Concat;

// Image data as our encoder writes it for random pixels.
Bytes EncodedData(std::mt19937& rng, int colors, int width, int height, bool smooth) {
  TGIFImage image;
  Bytes pixels(static_cast<size_t>(width) * height);
  uint8_t run = 0;
  for (auto& p : pixels) {
    if (!smooth || rng() % 30 == 0) run = static_cast<uint8_t>(rng() % colors);
    p = run;
  }
  test::AddFrame(image, width, height, colors, pixels);
  const Bytes file = test::SaveBytes(image);
  return Bytes(file.begin() + test::FirstImageDataOffset(file), file.end() - 1);
}

// Codes as a hostile file may hold them: any value the width allows, clear and end codes at
// random, runs of one code (long strings) and codes just beyond the table.
std::vector<int> RandomCodes(std::mt19937& rng, int minCodeSize, int count) {
  const int clear = 1 << minCodeSize;
  std::vector<int> codes;
  int next = clear + 2;
  for (int i = 0; i < count; ++i) {
    const unsigned kind = rng() % 100;
    int code;
    if (kind < 2) {
      code = clear;
    } else if (kind < 3) {
      code = clear + 1;
    } else if (kind < 30) {
      code = next + static_cast<int>(rng() % 3);  // at or just beyond the table
    } else if (kind < 60) {
      code = static_cast<int>(rng() % std::max(1, next));
    } else if (kind < 75 && !codes.empty()) {
      code = codes.back();
    } else {
      code = static_cast<int>(rng() % 4096);
    }
    codes.push_back(code);
    if (code == clear) {
      next = clear + 2;
    } else if (next < 4096) {
      ++next;
    }
  }
  return codes;
}

// The bytes as sub-blocks of random sizes, sometimes cut, sometimes unterminated.
Bytes RandomBlocks(std::mt19937& rng, int minCodeSize, const Bytes& packed) {
  Bytes out{static_cast<uint8_t>(minCodeSize)};
  size_t pos = 0;
  const unsigned style = rng() % 4;
  while (pos < packed.size()) {
    const size_t size = std::min<size_t>(
        packed.size() - pos, style == 0 ? 1 + rng() % 3 : (style == 1 ? 255 : 1 + rng() % 255));
    out.push_back(static_cast<uint8_t>(size));
    out.insert(out.end(), packed.begin() + pos, packed.begin() + pos + size);
    pos += size;
  }
  if (rng() % 4 != 0) out.push_back(0);
  if (rng() % 3 == 0) out.resize(rng() % (out.size() + 1));
  // Something after the data, as the next block of a file.
  out.insert(out.end(), {0x21, 0xFE, 1, 'x', 0});
  return out;
}

struct FrameShape {
  int Width, Height;
  bool Interlaced;
  uint8_t Fill;
};

FrameShape RandomShape(std::mt19937& rng) {
  return FrameShape{static_cast<int>(rng() % 40), static_cast<int>(rng() % 30), rng() % 3 == 0,
                    static_cast<uint8_t>(rng() % 2 ? 0 : rng() % 256)};
}

TEST(LZWDecoder, DecodesOurEncodersDataAsTheReferenceDoes) {
  std::mt19937 rng(21);
  for (int i = 0; i < 300; ++i) {
    const int colors = 2 + static_cast<int>(rng() % 255);
    const int w = 1 + static_cast<int>(rng() % 300), h = 1 + static_cast<int>(rng() % 40);
    const Bytes data = EncodedData(rng, colors, w, h, rng() % 2);
    // The frame may also be smaller (data left over) or larger (data ends early).
    const int height = rng() % 3 == 0 ? static_cast<int>(rng() % (2 * h + 1)) : h;
    ASSERT_EQ(test::DifferenceFromReference(data, w, height, rng() % 4 == 0, 0), "")
        << "case " << i;
  }
}

TEST(LZWDecoder, DecodesGarbageAsTheReferenceDoes) {
  std::mt19937 rng(22);
  int circular = 0;
  for (int i = 0; i < 4000; ++i) {
    const int minCodeSize = static_cast<int>(rng() % 13);  // above 8 is read as 8
    const int effective = std::min(minCodeSize, 8);
    const std::vector<int> codes = RandomCodes(rng, effective, 1 + static_cast<int>(rng() % 3000));
    const Bytes data = RandomBlocks(rng, minCodeSize, test::PackCodes(effective, codes));
    const FrameShape s = RandomShape(rng);
    ASSERT_EQ(test::DifferenceFromReference(data, s.Width, s.Height, s.Interlaced, s.Fill), "")
        << "case " << i;
    circular += test::DecodeWithCodec(data, s.Width, s.Height, false, 0).Error.has_value();
  }
  // The cases reach the table checks.
  EXPECT_GT(circular, 50);
}

TEST(LZWDecoder, DecodesRandomBytesAsTheReferenceDoes) {
  std::mt19937 rng(23);
  for (int i = 0; i < 3000; ++i) {
    Bytes data(rng() % 2000);
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    if (!data.empty()) data[0] = static_cast<uint8_t>(rng() % 10);
    const FrameShape s = RandomShape(rng);
    ASSERT_EQ(test::DifferenceFromReference(data, s.Width, s.Height, s.Interlaced, s.Fill), "")
        << "case " << i;
  }
}

TEST(LZWDecoder, MutatedGoodDataDecodesAsTheReferenceDoes) {
  std::mt19937 rng(24);
  for (int i = 0; i < 1500; ++i) {
    const int w = 1 + static_cast<int>(rng() % 200), h = 1 + static_cast<int>(rng() % 30);
    Bytes data = EncodedData(rng, 2 + static_cast<int>(rng() % 255), w, h, rng() % 2);
    for (int flips = 1 + static_cast<int>(rng() % 4); flips > 0; --flips) {
      data[1 + rng() % (data.size() - 1)] ^= static_cast<uint8_t>(1u << (rng() % 8));
    }
    ASSERT_EQ(test::DifferenceFromReference(data, w, h, false, 0), "") << "case " << i;
  }
}

TEST(LZWDecoder, AFrameOfOneColourIsAsLongAStringAsTheTableAllows) {
  // The longest strings there are: the copy path against the reference at full length.
  for (int size : {1920 * 1080, 4096 * 64 + 3}) {
    std::mt19937 rng(25);
    TGIFImage image;
    test::AddFrame(image, size / 64, 64, 2, Bytes(static_cast<size_t>(size / 64) * 64, 1));
    const Bytes file = test::SaveBytes(image);
    const Bytes data(file.begin() + test::FirstImageDataOffset(file), file.end() - 1);
    EXPECT_EQ(test::DifferenceFromReference(data, size / 64, 64, false, 0), "");
  }
}

TEST(LZWDecoder, ATableFilledWithoutAClearKeepsItsLastWidth) {
  // 5000 codes with no clear: the table stops at 4096 entries and the codes stay 12 bits wide.
  std::vector<int> codes{256};
  for (int i = 0; i < 5000; ++i) codes.push_back(i % 3 == 0 ? 7 : (i < 3000 ? 258 + i / 2 : 300));
  codes.push_back(257);
  const Bytes data = test::CodeData(8, codes);
  EXPECT_EQ(test::DifferenceFromReference(data, 300, 100, false, 0), "");
}

TEST(LZWDecoder, SelfReferencesAndCyclesRaise) {
  // 10 is beyond the table, then built on itself; 9 and 10 are built on each other (each entry
  // takes the code read before it as its prefix).
  for (const std::vector<int>& codes : {std::vector<int>{4, 1, 1, 1, 10, 10, 10, 10, 5},
                                        std::vector<int>{4, 1, 1, 1, 10, 9, 1, 9, 5}}) {
    const Bytes data = test::CodeData(2, codes);
    const test::ReferenceResult r = test::DecodeWithCodec(data, 8, 8, false, 0);
    EXPECT_EQ(r.Error.value_or(""), "Circular decoder table entry");
    EXPECT_EQ(test::DifferenceFromReference(data, 8, 8, false, 0), "");
  }
}

TEST(LZWDecoder, AnEndCodeRightAfterAClearEndsTheDataInBothDecoders) {
  // The reference is held to the same expectation: sharing a fault, the two would agree on it.
  const struct {
    std::vector<int> Codes;
    test::Bytes Pixels;
  } cases[] = {
      {{5, 1, 2}, {9, 9, 9, 9}},
      {{4, 5, 1, 2}, {9, 9, 9, 9}},
      {{4, 2, 4, 4, 5, 3}, {2, 9, 9, 9}},
      {{4, 1, 2, 3, 5}, {1, 2, 3, 9}},  // for contrast: an end code after pixels
  };
  for (const auto& c : cases) {
    const Bytes data = Concat({test::CodeData(2, c.Codes), {0x21, 0xFE, 1, 'x', 0}});
    const test::ReferenceResult codec = test::DecodeWithCodec(data, 4, 1, false, 9);
    const test::ReferenceResult reference =
        test::ReferenceDecoder(data, 0).DecodeImage(4, 1, false, 9);
    EXPECT_EQ(codec.Pixels, c.Pixels);
    EXPECT_EQ(reference.Pixels, c.Pixels);
    // Both stop after the data's terminator.
    EXPECT_EQ(codec.End, data.size() - 5);
    EXPECT_EQ(reference.End, data.size() - 5);
  }
}

TEST(LZWDecoder, CodeSizesZeroAndOne) {
  std::mt19937 rng(26);
  for (int size : {0, 1}) {
    for (int i = 0; i < 200; ++i) {
      const Bytes data =
          RandomBlocks(rng, size, test::PackCodes(size, RandomCodes(rng, size, 1 + rng() % 500)));
      const FrameShape s = RandomShape(rng);
      ASSERT_EQ(test::DifferenceFromReference(data, s.Width, s.Height, s.Interlaced, s.Fill), "")
          << size << " case " << i;
    }
  }
}

}  // namespace
}  // namespace qv
