#include "recording/gif/lzw_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

#include "recording/gif/gif_encoder.h"
#include "recording/gif/rle_encoder.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;
using test::Code;

// The string table in its plain form: 8009 slots, start at (K xor K shr 4) mod 8009, step
// h := h - (8009 - h) (or 1 from 0), wrapping; a walk that meets a slot twice has nowhere left.
class ReferenceTable {
 public:
  ReferenceTable() : Slots(8009), Seen(8009) { Clear(); }
  void Clear() { std::fill(Slots.begin(), Slots.end(), 0xFFFFFFFFu); }
  int Lookup(uint32_t key) {
    for (uint32_t h = Start(key); Visit(h); h = Next(h)) {
      if ((Slots[h] & 0xFFFFF000u) == 0xFFFFF000u) return -1;
      if ((Slots[h] >> 12) == key) return static_cast<int>(Slots[h] & 0xFFF);
    }
    return -1;
  }
  bool Insert(uint32_t key, int code) {
    for (uint32_t h = Start(key); Visit(h); h = Next(h)) {
      if ((Slots[h] & 0xFFFFF000u) == 0xFFFFF000u) {
        Slots[h] = (key << 12) | (code & 0xFFF);
        return true;
      }
    }
    return false;
  }

 private:
  uint32_t Start(uint32_t key) {
    ++Walk;
    return (key ^ (key >> 4)) % 8009;
  }
  static uint32_t Next(uint32_t h) {
    const int step = h == 0 ? 1 : 8009 - static_cast<int>(h);
    int n = static_cast<int>(h) - step;
    if (n < 0) n += 8009;
    return static_cast<uint32_t>(n);
  }
  bool Visit(uint32_t h) {
    if (Seen[h] == Walk) return false;
    Seen[h] = Walk;
    return true;
  }
  std::vector<uint32_t> Slots;
  std::vector<uint32_t> Seen;
  uint32_t Walk = 0;
};

// The packed code stream (no sub-blocks) of a plain, step-by-step encoder on that table.
Bytes ReferenceEncode(const Bytes& pixels, int bitsPerPixelIn) {
  const int bpp = bitsPerPixelIn <= 1 ? 2 : bitsPerPixelIn;
  const int clear = 1 << bpp, eof = clear + 1, initial = bpp + 1;
  int width = initial, maxCode = (1 << width) - 1, freeEntry = 0;
  bool clearFlag = false;
  uint64_t bucket = 0;
  int bits = 0;
  Bytes out;
  ReferenceTable table;
  auto emit = [&](int v) {
    bucket |= static_cast<uint64_t>(v) << bits;
    bits += width;
    while (bits >= 8 || (v == eof && bits > 0)) {
      out.push_back(static_cast<uint8_t>(bucket));
      bucket >>= 8;
      bits -= 8;
    }
    if (clearFlag) {
      width = initial;
      maxCode = (1 << width) - 1;
      clearFlag = false;
    } else if (freeEntry > maxCode) {
      ++width;
      maxCode = width == 12 ? 4096 : (1 << width) - 1;
    }
  };
  auto emitClear = [&] {
    clearFlag = true;
    emit(clear);
    table.Clear();
    freeEntry = clear + 2;
  };
  emitClear();
  int prefix = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    const int c = pixels[i];
    const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | c;
    const int found = table.Lookup(key);
    if (found >= 0) {
      prefix = found;
      continue;
    }
    emit(prefix);
    prefix = c;
    if (freeEntry >= 4095 || !table.Insert(key, freeEntry)) {
      emitClear();
    } else {
      ++freeEntry;
    }
  }
  emit(prefix);
  emit(eof);
  return out;
}

Bytes Compress(GIFImage::TGIFEncoder& encoder, const Bytes& pixels, int w, int h, int bpp,
               bool interlace = false, int maxColor = -1) {
  TMemoryByteStream out;
  encoder.Compress(out, bpp, w, h, interlace, pixels.empty() ? nullptr : pixels.data(),
                   maxColor < 0 ? 1 << bpp : maxColor);
  return out.Bytes();
}

Bytes LZW(const Bytes& pixels, int w, int h, int bpp, bool interlace = false) {
  TLZWEncoder encoder;
  return Compress(encoder, pixels, w, h, bpp, interlace);
}

Bytes Random(size_t n, int colors, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes p(n);
  for (auto& b : p) b = static_cast<uint8_t>(rng() % colors);
  return p;
}

// Indices of the clear codes in a decoded stream.
std::vector<size_t> ClearPositions(const test::DecodedStream& s, int clear) {
  std::vector<size_t> at;
  for (size_t i = 0; i < s.Codes.size(); ++i) {
    if (s.Codes[i].Value == clear) at.push_back(i);
  }
  return at;
}

TEST(LZWEncoder, GoldenBytesOfTinyFrames) {
  // One pixel at 8 bits: clear 256, pixel 0, end 257 in 9-bit codes.
  EXPECT_EQ(LZW(Bytes{0}, 1, 1, 8), (Bytes{0x08, 0x04, 0x00, 0x01, 0x04, 0x04, 0x00}));
  // Two colours write code size 2: clear 4, codes of 3 bits, widening to 4 bits once code 8
  // is next; then the end code 5.
  EXPECT_EQ(LZW(Bytes{0, 1, 1, 0}, 4, 1, 1), (Bytes{0x02, 0x03, 0x44, 0x02, 0x05, 0x00}));
  // No pixels: the end code alone in one sub-block.
  EXPECT_EQ(LZW(Bytes{}, 0, 0, 8), (Bytes{0x08, 0x02, 0x01, 0x01, 0x00}));
}

TEST(LZWEncoder, MatchesThePlainEncoderAtEveryCodeSize) {
  for (int bpp = 1; bpp <= 8; ++bpp) {
    for (unsigned kind = 0; kind < 3; ++kind) {
      const int colors = 1 << bpp;
      Bytes p = Random(40000, colors, bpp * 10 + kind);
      if (kind == 1) {  // long runs
        for (size_t i = 0; i < p.size(); ++i) p[i] = p[i / 997 * 997];
      } else if (kind == 2) {  // a repeating pattern, many long strings
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i % 37 % colors);
      }
      const Bytes file = LZW(p, 200, 200, bpp);
      const test::ImageData d = test::ReadImageData(file, 0);
      EXPECT_EQ(d.MinCodeSize, std::max(2, bpp));
      EXPECT_TRUE(d.Terminated);
      EXPECT_EQ(d.End, file.size());
      EXPECT_EQ(d.Packed, ReferenceEncode(p, bpp)) << bpp << " " << kind;
      EXPECT_EQ(test::DecodeCodes(d.Packed, d.MinCodeSize).Pixels, p) << bpp << " " << kind;
    }
  }
}

TEST(LZWEncoder, WidensAfterTheCodeEmittedWhileTheNextEntryNoLongerFits_AndResetsAt4095) {
  // 8 bits of noise: every segment between clears holds 4096 - 258 codes; widths step up
  // right after the code sent while the next entry no longer fits, and stay at 12.
  const Bytes p = Random(300000, 256, 7);
  const test::ImageData d = test::ReadImageData(LZW(p, 600, 500, 8), 0);
  const test::DecodedStream s = test::DecodeCodes(d.Packed, 8);
  ASSERT_EQ(s.Pixels, p);
  const std::vector<size_t> clears = ClearPositions(s, 256);
  ASSERT_GE(clears.size(), 3u);
  EXPECT_EQ(clears[0], 0u);
  for (size_t i = 1; i < clears.size(); ++i) {
    EXPECT_EQ(clears[i] - clears[i - 1] - 1, 4096u - 258u);
    EXPECT_EQ(s.Codes[clears[i]].Width, 12);  // the clear itself goes out at 12 bits
    EXPECT_EQ(s.Codes[clears[i] + 1].Width, 9);
  }
  // The k-th code after a clear is emitted with FreeEntry = 258 + k - 1 before its insertion;
  // it is the last one at n bits when FreeEntry = 2^n.
  const size_t segment = clears[1];
  for (int n = 9; n < 12; ++n) {
    const size_t lastAtN = segment + (size_t{1} << n) - 258 + 1;
    EXPECT_EQ(s.Codes[lastAtN].Width, n);
    EXPECT_EQ(s.Codes[lastAtN + 1].Width, n + 1);
  }
}

TEST(LZWEncoder, OneColourFramesGrowByOnePixelPerCode) {
  const Bytes p(20, 3);
  const test::DecodedStream s =
      test::DecodeCodes(test::ReadImageData(LZW(p, 20, 1, 2), 0).Packed, 2);
  // clear, 3, 6 ("33"), 7 ("333"), 8, 9 (5 pixels), the last 5 pixels as 9 again, end.
  std::vector<int> values;
  for (const Code& c : s.Codes) values.push_back(c.Value);
  EXPECT_EQ(values, (std::vector<int>{4, 3, 6, 7, 8, 9, 9, 5}));
  EXPECT_EQ(s.Pixels, p);
}

TEST(LZWEncoder, InterlacedRowsGoOutInPassOrder) {
  const std::pair<int, std::vector<int>> cases[] = {
      {1, {0}}, {3, {0, 2, 1}}, {5, {0, 4, 2, 1, 3}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
  for (const auto& [Rows, Order] : cases) {
    Bytes p;
    for (int y = 0; y < Rows; ++y) p.insert(p.end(), 4, static_cast<uint8_t>(y));
    const Bytes stream =
        test::DecodeCodes(test::ReadImageData(LZW(p, 4, Rows, 4, true), 0).Packed, 4).Pixels;
    ASSERT_EQ(stream.size(), p.size());
    for (int i = 0; i < Rows; ++i) EXPECT_EQ(stream[4 * i], Order[i]) << Rows << " row " << i;
  }
}

TEST(LZWEncoder, APixelOutsideTheTableFailsAndLeavesNoTerminator) {
  for (size_t badAt : {size_t{0}, size_t{5000}}) {
    Bytes p = Random(10000, 4, 3);
    p[badAt] = 4;
    TLZWEncoder encoder;
    TMemoryByteStream out;
    try {
      encoder.Compress(out, 2, 100, 100, false, p.data(), 4);
      FAIL();
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Color not in color table");
    }
    const test::ImageData d = test::ReadImageData(out.Bytes(), 0);
    EXPECT_FALSE(d.Terminated);
    EXPECT_EQ(d.End, out.Bytes().size());
    if (badAt > 0) {
      // What was packed before the bad pixel went out, and decodes to its first pixels.
      const Bytes decoded = test::DecodeCodes(d.Packed, 2).Pixels;
      ASSERT_GT(decoded.size(), 4000u);
      EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), p.begin()));
    }
  }
}

// Picks each next pixel so that the string table's new entries start in the probe cycle of
// slot 1, until that cycle of 4004 slots is full, which forces an early clear.
Bytes CycleFillingPixels(int bpp, unsigned seed) {
  std::vector<bool> cycleOfOne(8009);
  for (uint32_t h = 1, i = 0; i < 4004; ++i, h = 2 * h % 8009) cycleOfOne[h] = true;
  const auto inCycle = [&](uint32_t key) {
    const uint32_t slot = THashTable::HashSlot(key);
    return slot == 0 || cycleOfOne[slot];
  };
  const uint32_t colors = 1u << bpp;
  std::mt19937 rng(seed);
  std::unordered_map<uint32_t, uint32_t> table;
  const auto freeInCycle = [&](uint32_t prefix) {
    for (uint32_t d = 0; d < colors; ++d) {
      if (!table.count((prefix << 8) | d) && inCycle((prefix << 8) | d)) return true;
    }
    return false;
  };
  int freeEntry = static_cast<int>(colors) + 2, inCycleCount = 0;
  uint32_t prefix = 0;
  Bytes p{0};
  // One more than the cycle holds (slot 0 may have taken one of them).
  while (inCycleCount <= 4005) {
    int pick = -1, extend = -1;
    const uint32_t offset = rng() % colors;
    for (uint32_t k = 0; k < colors && pick < 0; ++k) {
      const uint32_t d = (k + offset) % colors;
      const uint32_t key = (prefix << 8) | d;
      if (auto it = table.find(key); it != table.end()) {
        if (extend < 0 || freeInCycle(it->second)) extend = static_cast<int>(d);
      } else if (inCycle(key)) {
        pick = static_cast<int>(d);
      }
    }
    if (pick < 0) pick = extend >= 0 ? extend : static_cast<int>(offset);
    p.push_back(static_cast<uint8_t>(pick));
    const uint32_t key = (prefix << 8) | static_cast<uint32_t>(pick);
    if (auto it = table.find(key); it != table.end()) {
      prefix = it->second;
      continue;
    }
    prefix = static_cast<uint32_t>(pick);
    if (freeEntry >= 4095) {
      ADD_FAILURE() << "the regular reset came first at " << bpp;
      break;
    }
    table[key] = static_cast<uint32_t>(freeEntry++);
    if (inCycle(key)) ++inCycleCount;
  }
  const Bytes tail = Random(100, static_cast<int>(colors), seed);
  p.insert(p.end(), tail.begin(), tail.end());
  return p;
}

TEST(LZWEncoder, AFullProbeCycleEndsInAClearCode) {
  for (int bpp : {3, 4, 6}) {
    const Bytes p = CycleFillingPixels(bpp, 11u * bpp);
    const Bytes packed = test::ReadImageData(LZW(p, static_cast<int>(p.size()), 1, bpp), 0).Packed;
    EXPECT_EQ(packed, ReferenceEncode(p, bpp)) << bpp;
    const test::DecodedStream s = test::DecodeCodes(packed, bpp);
    EXPECT_EQ(s.Pixels, p);
    const std::vector<size_t> clears = ClearPositions(s, 1 << bpp);
    ASSERT_GE(clears.size(), 2u) << bpp;
    const size_t fullSegment = 4096 - ((1u << bpp) + 2);
    EXPECT_LT(clears[1] - 1, fullSegment) << "no early clear at " << bpp;
  }
}

TEST(THashTable, AgreesWithThePlainTable_UpToAFullProbeCycle) {
  std::vector<bool> cycleOfOne(8009);
  for (uint32_t h = 1, i = 0; i < 4004; ++i, h = 2 * h % 8009) cycleOfOne[h] = true;
  THashTable table;
  ReferenceTable reference;
  std::mt19937 rng(5);
  std::vector<uint32_t> inserted;
  int failures = 0;
  for (int code = 0; failures < 50; ++code) {
    // Mostly keys of one cycle (and slot 0), some of the other one.
    uint32_t key;
    do {
      key = rng() % (4095u << 8);
    } while (rng() % 8 != 0 &&
             !(cycleOfOne[THashTable::HashSlot(key)] || THashTable::HashSlot(key) == 0));
    if (reference.Lookup(key) >= 0) continue;
    EXPECT_EQ(table.Lookup(key), -1);
    const bool stored = reference.Insert(key, code & 0xFFF);
    ASSERT_EQ(table.Insert(key, code & 0xFFF), stored) << code;
    if (stored) {
      inserted.push_back(key);
    } else {
      ++failures;
    }
  }
  for (uint32_t key : inserted) ASSERT_EQ(table.Lookup(key), reference.Lookup(key));
  table.Clear();
  EXPECT_TRUE(table.Insert(inserted[0], 1));
  EXPECT_EQ(table.Lookup(inserted[0]), 1);
}

// Its pixel walk only warns, through the sub-block writer it was given.
class TWarningEncoder final : public GIFImage::TGIFEncoder {
 protected:
  void EncodePixels() override {
    if (GIFStream->OnWarning) GIFStream->OnWarning(nullptr, gsInfo, "from the writer");
  }
};

TEST(GIFEncoder, TheImagesEncoderAndItsWriterWarnThroughTheImage) {
  TGIFImage image;
  TGIFSubImage* frame = test::AddFrame(image, 1, 1, 2, Bytes{1});
  std::vector<std::string> warnings;
  image.OnWarning = [&](TGIFPersistent*, TGIFSeverity, const std::string& message) {
    warnings.push_back(message);
  };
  image.SetCompression(gcRLE);
  std::unique_ptr<GIFImage::TGIFEncoder> encoder = MakeImageEncoder(*frame);
  EXPECT_NE(dynamic_cast<TRLEEncoder*>(encoder.get()), nullptr);
  image.SetCompression(gcLZW);
  encoder = MakeImageEncoder(*frame);
  EXPECT_NE(dynamic_cast<TLZWEncoder*>(encoder.get()), nullptr);
  ASSERT_TRUE(encoder->OnWarning);
  encoder->OnWarning(frame, gsWarning, "from the encoder");

  TWarningEncoder writer;
  writer.OnWarning = encoder->OnWarning;
  TMemoryByteStream stream;
  writer.Compress(stream, 1, 1, 1, false, frame->Data(), 2);
  EXPECT_EQ(warnings, (std::vector<std::string>{"from the encoder", "from the writer"}));
}

TEST(RLEEncoder, Helpers) {
  const std::pair<int64_t, int64_t> roots[] = {{0, 0},    {1, 1},         {2, 1},  {3, 1},
                                               {4, 2},    {15, 3},        {16, 4}, {99, 9},
                                               {100, 10}, {1000000, 1000}};
  for (auto [X, Root] : roots) EXPECT_EQ(IntSqrt(X), Root) << X;
  // Runs of 1, 2, ..., k pixels per code: 6 pixels take 3 codes (1+2+3), 7 take 4.
  EXPECT_EQ(TriangleCost(6, 100), 3);
  EXPECT_EQ(TriangleCost(7, 100), 4);
  // With codes of at most 3 pixels: 6 per 3 codes, then the rest.
  EXPECT_EQ(TriangleCost(13, 3), 3 + 3 + 1);
}

TEST(RLEEncoder, DecodesToTheSamePixelsAsLZW) {
  struct Case {
    int Bpp;
    Bytes Pixels;
  };
  std::vector<Case> cases;
  for (int bpp : {1, 2, 3, 4, 8}) {
    cases.push_back({bpp, Random(5000, 1 << bpp, bpp)});
    Bytes runs;
    std::mt19937 rng(bpp);
    while (runs.size() < 60000) runs.insert(runs.end(), rng() % 3000 + 1, rng() % (1 << bpp));
    cases.push_back({bpp, runs});
  }
  cases.push_back({8, Bytes(9000000, 17)});  // one run far longer than a full table
  for (const Case& c : cases) {
    TRLEEncoder encoder;
    const test::ImageData d = test::ReadImageData(
        Compress(encoder, c.Pixels, static_cast<int>(c.Pixels.size()), 1, c.Bpp), 0);
    EXPECT_TRUE(d.Terminated);
    EXPECT_EQ(test::DecodeCodes(d.Packed, std::max(2, c.Bpp)).Pixels, c.Pixels) << c.Bpp;
  }
}

}  // namespace
}  // namespace qv
