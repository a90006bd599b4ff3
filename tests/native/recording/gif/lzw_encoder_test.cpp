#include "recording/gif/lzw_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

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
  int Lookup(std::uint32_t Key) {
    for (std::uint32_t H = Start(Key); Visit(H); H = Next(H)) {
      if ((Slots[H] & 0xFFFFF000u) == 0xFFFFF000u) return -1;
      if ((Slots[H] >> 12) == Key) return static_cast<int>(Slots[H] & 0xFFF);
    }
    return -1;
  }
  bool Insert(std::uint32_t Key, int Code) {
    for (std::uint32_t H = Start(Key); Visit(H); H = Next(H)) {
      if ((Slots[H] & 0xFFFFF000u) == 0xFFFFF000u) {
        Slots[H] = (Key << 12) | (Code & 0xFFF);
        return true;
      }
    }
    return false;
  }

 private:
  std::uint32_t Start(std::uint32_t Key) {
    ++Walk;
    return (Key ^ (Key >> 4)) % 8009;
  }
  static std::uint32_t Next(std::uint32_t H) {
    const int Step = H == 0 ? 1 : 8009 - static_cast<int>(H);
    int N = static_cast<int>(H) - Step;
    if (N < 0) N += 8009;
    return static_cast<std::uint32_t>(N);
  }
  bool Visit(std::uint32_t H) {
    if (Seen[H] == Walk) return false;
    Seen[H] = Walk;
    return true;
  }
  std::vector<std::uint32_t> Slots;
  std::vector<std::uint32_t> Seen;
  std::uint32_t Walk = 0;
};

// The packed code stream (no sub-blocks) of a plain, step-by-step encoder on that table.
Bytes ReferenceEncode(const Bytes& Pixels, int BitsPerPixelIn) {
  const int Bpp = BitsPerPixelIn <= 1 ? 2 : BitsPerPixelIn;
  const int Clear = 1 << Bpp, Eof = Clear + 1, Initial = Bpp + 1;
  int Width = Initial, MaxCode = (1 << Width) - 1, FreeEntry = 0;
  bool ClearFlag = false;
  std::uint64_t Bucket = 0;
  int Bits = 0;
  Bytes Out;
  ReferenceTable Table;
  auto Emit = [&](int V) {
    Bucket |= static_cast<std::uint64_t>(V) << Bits;
    Bits += Width;
    while (Bits >= 8 || (V == Eof && Bits > 0)) {
      Out.push_back(static_cast<std::uint8_t>(Bucket));
      Bucket >>= 8;
      Bits -= 8;
    }
    if (ClearFlag) {
      Width = Initial;
      MaxCode = (1 << Width) - 1;
      ClearFlag = false;
    } else if (FreeEntry > MaxCode) {
      ++Width;
      MaxCode = Width == 12 ? 4096 : (1 << Width) - 1;
    }
  };
  auto EmitClear = [&] {
    ClearFlag = true;
    Emit(Clear);
    Table.Clear();
    FreeEntry = Clear + 2;
  };
  EmitClear();
  int Prefix = Pixels[0];
  for (std::size_t i = 1; i < Pixels.size(); ++i) {
    const int C = Pixels[i];
    const std::uint32_t Key = (static_cast<std::uint32_t>(Prefix) << 8) | C;
    const int Found = Table.Lookup(Key);
    if (Found >= 0) {
      Prefix = Found;
      continue;
    }
    Emit(Prefix);
    Prefix = C;
    if (FreeEntry >= 4095 || !Table.Insert(Key, FreeEntry)) {
      EmitClear();
    } else {
      ++FreeEntry;
    }
  }
  Emit(Prefix);
  Emit(Eof);
  return Out;
}

Bytes Compress(GIFImage::TGIFEncoder& Encoder, const Bytes& Pixels, int W, int H, int Bpp,
               bool Interlace = false, int MaxColor = -1) {
  MemoryByteStream Out;
  Encoder.Compress(Out, Bpp, W, H, Interlace, Pixels.empty() ? nullptr : Pixels.data(),
                   MaxColor < 0 ? 1 << Bpp : MaxColor);
  return Out.Bytes();
}

Bytes LZW(const Bytes& Pixels, int W, int H, int Bpp, bool Interlace = false) {
  TLZWEncoder Encoder;
  return Compress(Encoder, Pixels, W, H, Bpp, Interlace);
}

Bytes Random(std::size_t N, int Colors, unsigned Seed) {
  std::mt19937 Rng(Seed);
  Bytes P(N);
  for (auto& B : P) B = static_cast<std::uint8_t>(Rng() % Colors);
  return P;
}

// Indices of the clear codes in a decoded stream.
std::vector<std::size_t> ClearPositions(const test::DecodedStream& S, int Clear) {
  std::vector<std::size_t> At;
  for (std::size_t i = 0; i < S.Codes.size(); ++i) {
    if (S.Codes[i].Value == Clear) At.push_back(i);
  }
  return At;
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
  for (int Bpp = 1; Bpp <= 8; ++Bpp) {
    for (unsigned Kind = 0; Kind < 3; ++Kind) {
      const int Colors = 1 << Bpp;
      Bytes P = Random(40000, Colors, Bpp * 10 + Kind);
      if (Kind == 1) {  // long runs
        for (std::size_t i = 0; i < P.size(); ++i) P[i] = P[i / 997 * 997];
      } else if (Kind == 2) {  // a repeating pattern, many long strings
        for (std::size_t i = 0; i < P.size(); ++i)
          P[i] = static_cast<std::uint8_t>(i % 37 % Colors);
      }
      const Bytes File = LZW(P, 200, 200, Bpp);
      const test::ImageData D = test::ReadImageData(File, 0);
      EXPECT_EQ(D.MinCodeSize, std::max(2, Bpp));
      EXPECT_TRUE(D.Terminated);
      EXPECT_EQ(D.End, File.size());
      EXPECT_EQ(D.Packed, ReferenceEncode(P, Bpp)) << Bpp << " " << Kind;
      EXPECT_EQ(test::DecodeCodes(D.Packed, D.MinCodeSize).Pixels, P) << Bpp << " " << Kind;
    }
  }
}

TEST(LZWEncoder, WidensAfterTheCodeEmittedWhileTheNextEntryNoLongerFits_AndResetsAt4095) {
  // 8 bits of noise: every segment between clears holds 4096 - 258 codes; widths step up
  // right after the code sent while the next entry no longer fits, and stay at 12.
  const Bytes P = Random(300000, 256, 7);
  const test::ImageData D = test::ReadImageData(LZW(P, 600, 500, 8), 0);
  const test::DecodedStream S = test::DecodeCodes(D.Packed, 8);
  ASSERT_EQ(S.Pixels, P);
  const std::vector<std::size_t> Clears = ClearPositions(S, 256);
  ASSERT_GE(Clears.size(), 3u);
  EXPECT_EQ(Clears[0], 0u);
  for (std::size_t i = 1; i < Clears.size(); ++i) {
    EXPECT_EQ(Clears[i] - Clears[i - 1] - 1, 4096u - 258u);
    EXPECT_EQ(S.Codes[Clears[i]].Width, 12);  // the clear itself goes out at 12 bits
    EXPECT_EQ(S.Codes[Clears[i] + 1].Width, 9);
  }
  // The k-th code after a clear is emitted with FreeEntry = 258 + k - 1 before its insertion;
  // it is the last one at n bits when FreeEntry = 2^n.
  const std::size_t Segment = Clears[1];
  for (int N = 9; N < 12; ++N) {
    const std::size_t LastAtN = Segment + (std::size_t{1} << N) - 258 + 1;
    EXPECT_EQ(S.Codes[LastAtN].Width, N);
    EXPECT_EQ(S.Codes[LastAtN + 1].Width, N + 1);
  }
}

TEST(LZWEncoder, OneColourFramesGrowByOnePixelPerCode) {
  const Bytes P(20, 3);
  const test::DecodedStream S =
      test::DecodeCodes(test::ReadImageData(LZW(P, 20, 1, 2), 0).Packed, 2);
  // clear, 3, 6 ("33"), 7 ("333"), 8, 9 (5 pixels), the last 5 pixels as 9 again, end.
  std::vector<int> Values;
  for (const Code& C : S.Codes) Values.push_back(C.Value);
  EXPECT_EQ(Values, (std::vector<int>{4, 3, 6, 7, 8, 9, 9, 5}));
  EXPECT_EQ(S.Pixels, P);
}

TEST(LZWEncoder, InterlacedRowsGoOutInPassOrder) {
  const std::pair<int, std::vector<int>> Cases[] = {
      {1, {0}}, {3, {0, 2, 1}}, {5, {0, 4, 2, 1, 3}}, {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}};
  for (const auto& [Rows, Order] : Cases) {
    Bytes P;
    for (int Y = 0; Y < Rows; ++Y) P.insert(P.end(), 4, static_cast<std::uint8_t>(Y));
    const Bytes Stream =
        test::DecodeCodes(test::ReadImageData(LZW(P, 4, Rows, 4, true), 0).Packed, 4).Pixels;
    ASSERT_EQ(Stream.size(), P.size());
    for (int i = 0; i < Rows; ++i) EXPECT_EQ(Stream[4 * i], Order[i]) << Rows << " row " << i;
  }
}

TEST(LZWEncoder, APixelOutsideTheTableFailsAndLeavesNoTerminator) {
  for (std::size_t BadAt : {std::size_t{0}, std::size_t{5000}}) {
    Bytes P = Random(10000, 4, 3);
    P[BadAt] = 4;
    TLZWEncoder Encoder;
    MemoryByteStream Out;
    try {
      Encoder.Compress(Out, 2, 100, 100, false, P.data(), 4);
      FAIL();
    } catch (const GIFException& E) {
      EXPECT_STREQ(E.what(), "Color not in color table");
    }
    const test::ImageData D = test::ReadImageData(Out.Bytes(), 0);
    EXPECT_FALSE(D.Terminated);
    EXPECT_EQ(D.End, Out.Bytes().size());
    if (BadAt > 0) {
      // What was packed before the bad pixel went out, and decodes to its first pixels.
      const Bytes Decoded = test::DecodeCodes(D.Packed, 2).Pixels;
      ASSERT_GT(Decoded.size(), 4000u);
      EXPECT_TRUE(std::equal(Decoded.begin(), Decoded.end(), P.begin()));
    }
  }
}

// Picks each next pixel so that the string table's new entries start in the probe cycle of
// slot 1, until that cycle of 4004 slots is full, which forces an early clear.
Bytes CycleFillingPixels(int Bpp, unsigned Seed) {
  std::vector<bool> CycleOfOne(8009);
  for (std::uint32_t H = 1, i = 0; i < 4004; ++i, H = 2 * H % 8009) CycleOfOne[H] = true;
  const auto InCycle = [&](std::uint32_t Key) {
    const std::uint32_t Slot = THashTable::HashSlot(Key);
    return Slot == 0 || CycleOfOne[Slot];
  };
  const std::uint32_t Colors = 1u << Bpp;
  std::mt19937 Rng(Seed);
  std::unordered_map<std::uint32_t, std::uint32_t> Table;
  const auto FreeInCycle = [&](std::uint32_t Prefix) {
    for (std::uint32_t D = 0; D < Colors; ++D) {
      if (!Table.count((Prefix << 8) | D) && InCycle((Prefix << 8) | D)) return true;
    }
    return false;
  };
  int FreeEntry = static_cast<int>(Colors) + 2, InCycleCount = 0;
  std::uint32_t Prefix = 0;
  Bytes P{0};
  // One more than the cycle holds (slot 0 may have taken one of them).
  while (InCycleCount <= 4005) {
    int Pick = -1, Extend = -1;
    const std::uint32_t Offset = Rng() % Colors;
    for (std::uint32_t k = 0; k < Colors && Pick < 0; ++k) {
      const std::uint32_t D = (k + Offset) % Colors;
      const std::uint32_t Key = (Prefix << 8) | D;
      if (auto It = Table.find(Key); It != Table.end()) {
        if (Extend < 0 || FreeInCycle(It->second)) Extend = static_cast<int>(D);
      } else if (InCycle(Key)) {
        Pick = static_cast<int>(D);
      }
    }
    if (Pick < 0) Pick = Extend >= 0 ? Extend : static_cast<int>(Offset);
    P.push_back(static_cast<std::uint8_t>(Pick));
    const std::uint32_t Key = (Prefix << 8) | static_cast<std::uint32_t>(Pick);
    if (auto It = Table.find(Key); It != Table.end()) {
      Prefix = It->second;
      continue;
    }
    Prefix = static_cast<std::uint32_t>(Pick);
    if (FreeEntry >= 4095) {
      ADD_FAILURE() << "the regular reset came first at " << Bpp;
      break;
    }
    Table[Key] = static_cast<std::uint32_t>(FreeEntry++);
    if (InCycle(Key)) ++InCycleCount;
  }
  const Bytes Tail = Random(100, static_cast<int>(Colors), Seed);
  P.insert(P.end(), Tail.begin(), Tail.end());
  return P;
}

TEST(LZWEncoder, AFullProbeCycleEndsInAClearCode) {
  for (int Bpp : {3, 4, 6}) {
    const Bytes P = CycleFillingPixels(Bpp, 11u * Bpp);
    const Bytes Packed = test::ReadImageData(LZW(P, static_cast<int>(P.size()), 1, Bpp), 0).Packed;
    EXPECT_EQ(Packed, ReferenceEncode(P, Bpp)) << Bpp;
    const test::DecodedStream S = test::DecodeCodes(Packed, Bpp);
    EXPECT_EQ(S.Pixels, P);
    const std::vector<std::size_t> Clears = ClearPositions(S, 1 << Bpp);
    ASSERT_GE(Clears.size(), 2u) << Bpp;
    const std::size_t FullSegment = 4096 - ((1u << Bpp) + 2);
    EXPECT_LT(Clears[1] - 1, FullSegment) << "no early clear at " << Bpp;
  }
}

TEST(THashTable, AgreesWithThePlainTable_UpToAFullProbeCycle) {
  std::vector<bool> CycleOfOne(8009);
  for (std::uint32_t H = 1, i = 0; i < 4004; ++i, H = 2 * H % 8009) CycleOfOne[H] = true;
  THashTable Table;
  ReferenceTable Reference;
  std::mt19937 Rng(5);
  std::vector<std::uint32_t> Inserted;
  int Failures = 0;
  for (int Code = 0; Failures < 50; ++Code) {
    // Mostly keys of one cycle (and slot 0), some of the other one.
    std::uint32_t Key;
    do {
      Key = Rng() % (4095u << 8);
    } while (Rng() % 8 != 0 &&
             !(CycleOfOne[THashTable::HashSlot(Key)] || THashTable::HashSlot(Key) == 0));
    if (Reference.Lookup(Key) >= 0) continue;
    EXPECT_EQ(Table.Lookup(Key), -1);
    const bool Stored = Reference.Insert(Key, Code & 0xFFF);
    ASSERT_EQ(Table.Insert(Key, Code & 0xFFF), Stored) << Code;
    if (Stored) {
      Inserted.push_back(Key);
    } else {
      ++Failures;
    }
  }
  for (std::uint32_t Key : Inserted) ASSERT_EQ(Table.Lookup(Key), Reference.Lookup(Key));
  Table.Clear();
  EXPECT_TRUE(Table.Insert(Inserted[0], 1));
  EXPECT_EQ(Table.Lookup(Inserted[0]), 1);
}

TEST(RLEEncoder, Helpers) {
  const std::pair<std::int64_t, std::int64_t> Roots[] = {
      {0, 0},  {1, 1},  {2, 1},  {3, 1},    {4, 2},
      {15, 3}, {16, 4}, {99, 9}, {100, 10}, {1000000, 1000}};
  for (auto [X, Root] : Roots) EXPECT_EQ(IntSqrt(X), Root) << X;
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
  std::vector<Case> Cases;
  for (int Bpp : {1, 2, 3, 4, 8}) {
    Cases.push_back({Bpp, Random(5000, 1 << Bpp, Bpp)});
    Bytes Runs;
    std::mt19937 Rng(Bpp);
    while (Runs.size() < 60000) Runs.insert(Runs.end(), Rng() % 3000 + 1, Rng() % (1 << Bpp));
    Cases.push_back({Bpp, Runs});
  }
  Cases.push_back({8, Bytes(9000000, 17)});  // one run far longer than a full table
  for (const Case& C : Cases) {
    TRLEEncoder Encoder;
    const test::ImageData D = test::ReadImageData(
        Compress(Encoder, C.Pixels, static_cast<int>(C.Pixels.size()), 1, C.Bpp), 0);
    EXPECT_TRUE(D.Terminated);
    EXPECT_EQ(test::DecodeCodes(D.Packed, std::max(2, C.Bpp)).Pixels, C.Pixels) << C.Bpp;
  }
}

}  // namespace
}  // namespace qv
