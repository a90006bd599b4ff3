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
Bytes EncodedData(std::mt19937& Rng, int Colors, int Width, int Height, bool Smooth) {
  TGIFImage Image;
  Bytes Pixels(static_cast<size_t>(Width) * Height);
  uint8_t Run = 0;
  for (auto& P : Pixels) {
    if (!Smooth || Rng() % 30 == 0) Run = static_cast<uint8_t>(Rng() % Colors);
    P = Run;
  }
  test::AddFrame(Image, Width, Height, Colors, Pixels);
  const Bytes File = test::SaveBytes(Image);
  return Bytes(File.begin() + test::FirstImageDataOffset(File), File.end() - 1);
}

// Codes as a hostile file may hold them: any value the width allows, clear and end codes at
// random, runs of one code (long strings) and codes just beyond the table.
std::vector<int> RandomCodes(std::mt19937& Rng, int MinCodeSize, int Count) {
  const int Clear = 1 << MinCodeSize;
  std::vector<int> Codes;
  int Next = Clear + 2;
  for (int i = 0; i < Count; ++i) {
    const unsigned Kind = Rng() % 100;
    int Code;
    if (Kind < 2) {
      Code = Clear;
    } else if (Kind < 3) {
      Code = Clear + 1;
    } else if (Kind < 30) {
      Code = Next + static_cast<int>(Rng() % 3);  // at or just beyond the table
    } else if (Kind < 60) {
      Code = static_cast<int>(Rng() % std::max(1, Next));
    } else if (Kind < 75 && !Codes.empty()) {
      Code = Codes.back();
    } else {
      Code = static_cast<int>(Rng() % 4096);
    }
    Codes.push_back(Code);
    if (Code == Clear) {
      Next = Clear + 2;
    } else if (Next < 4096) {
      ++Next;
    }
  }
  return Codes;
}

// The bytes as sub-blocks of random sizes, sometimes cut, sometimes unterminated.
Bytes RandomBlocks(std::mt19937& Rng, int MinCodeSize, const Bytes& Packed) {
  Bytes Out{static_cast<uint8_t>(MinCodeSize)};
  size_t Pos = 0;
  const unsigned Style = Rng() % 4;
  while (Pos < Packed.size()) {
    const size_t Size = std::min<size_t>(
        Packed.size() - Pos, Style == 0 ? 1 + Rng() % 3 : (Style == 1 ? 255 : 1 + Rng() % 255));
    Out.push_back(static_cast<uint8_t>(Size));
    Out.insert(Out.end(), Packed.begin() + Pos, Packed.begin() + Pos + Size);
    Pos += Size;
  }
  if (Rng() % 4 != 0) Out.push_back(0);
  if (Rng() % 3 == 0) Out.resize(Rng() % (Out.size() + 1));
  // Something after the data, as the next block of a file.
  Out.insert(Out.end(), {0x21, 0xFE, 1, 'x', 0});
  return Out;
}

struct FrameShape {
  int Width, Height;
  bool Interlaced;
  uint8_t Fill;
};

FrameShape RandomShape(std::mt19937& Rng) {
  return FrameShape{static_cast<int>(Rng() % 40), static_cast<int>(Rng() % 30), Rng() % 3 == 0,
                    static_cast<uint8_t>(Rng() % 2 ? 0 : Rng() % 256)};
}

TEST(LZWDecoder, DecodesOurEncodersDataAsTheReferenceDoes) {
  std::mt19937 Rng(21);
  for (int i = 0; i < 300; ++i) {
    const int Colors = 2 + static_cast<int>(Rng() % 255);
    const int W = 1 + static_cast<int>(Rng() % 300), H = 1 + static_cast<int>(Rng() % 40);
    const Bytes Data = EncodedData(Rng, Colors, W, H, Rng() % 2);
    // The frame may also be smaller (data left over) or larger (data ends early).
    const int Height = Rng() % 3 == 0 ? static_cast<int>(Rng() % (2 * H + 1)) : H;
    ASSERT_EQ(test::DifferenceFromReference(Data, W, Height, Rng() % 4 == 0, 0), "")
        << "case " << i;
  }
}

TEST(LZWDecoder, DecodesGarbageAsTheReferenceDoes) {
  std::mt19937 Rng(22);
  int Circular = 0;
  for (int i = 0; i < 4000; ++i) {
    const int MinCodeSize = static_cast<int>(Rng() % 13);  // above 8 is read as 8
    const int Effective = std::min(MinCodeSize, 8);
    const std::vector<int> Codes = RandomCodes(Rng, Effective, 1 + static_cast<int>(Rng() % 3000));
    const Bytes Data = RandomBlocks(Rng, MinCodeSize, test::PackCodes(Effective, Codes));
    const FrameShape S = RandomShape(Rng);
    ASSERT_EQ(test::DifferenceFromReference(Data, S.Width, S.Height, S.Interlaced, S.Fill), "")
        << "case " << i;
    Circular += test::DecodeWithCodec(Data, S.Width, S.Height, false, 0).Error.has_value();
  }
  // The cases reach the table checks.
  EXPECT_GT(Circular, 50);
}

TEST(LZWDecoder, DecodesRandomBytesAsTheReferenceDoes) {
  std::mt19937 Rng(23);
  for (int i = 0; i < 3000; ++i) {
    Bytes Data(Rng() % 2000);
    for (auto& B : Data) B = static_cast<uint8_t>(Rng());
    if (!Data.empty()) Data[0] = static_cast<uint8_t>(Rng() % 10);
    const FrameShape S = RandomShape(Rng);
    ASSERT_EQ(test::DifferenceFromReference(Data, S.Width, S.Height, S.Interlaced, S.Fill), "")
        << "case " << i;
  }
}

TEST(LZWDecoder, MutatedGoodDataDecodesAsTheReferenceDoes) {
  std::mt19937 Rng(24);
  for (int i = 0; i < 1500; ++i) {
    const int W = 1 + static_cast<int>(Rng() % 200), H = 1 + static_cast<int>(Rng() % 30);
    Bytes Data = EncodedData(Rng, 2 + static_cast<int>(Rng() % 255), W, H, Rng() % 2);
    for (int Flips = 1 + static_cast<int>(Rng() % 4); Flips > 0; --Flips) {
      Data[1 + Rng() % (Data.size() - 1)] ^= static_cast<uint8_t>(1u << (Rng() % 8));
    }
    ASSERT_EQ(test::DifferenceFromReference(Data, W, H, false, 0), "") << "case " << i;
  }
}

TEST(LZWDecoder, AFrameOfOneColourIsAsLongAStringAsTheTableAllows) {
  // The longest strings there are: the copy path against the reference at full length.
  for (int Size : {1920 * 1080, 4096 * 64 + 3}) {
    std::mt19937 Rng(25);
    TGIFImage Image;
    test::AddFrame(Image, Size / 64, 64, 2, Bytes(static_cast<size_t>(Size / 64) * 64, 1));
    const Bytes File = test::SaveBytes(Image);
    const Bytes Data(File.begin() + test::FirstImageDataOffset(File), File.end() - 1);
    EXPECT_EQ(test::DifferenceFromReference(Data, Size / 64, 64, false, 0), "");
  }
}

TEST(LZWDecoder, ATableFilledWithoutAClearKeepsItsLastWidth) {
  // 5000 codes with no clear: the table stops at 4096 entries and the codes stay 12 bits wide.
  std::vector<int> Codes{256};
  for (int i = 0; i < 5000; ++i) Codes.push_back(i % 3 == 0 ? 7 : (i < 3000 ? 258 + i / 2 : 300));
  Codes.push_back(257);
  const Bytes Data = test::CodeData(8, Codes);
  EXPECT_EQ(test::DifferenceFromReference(Data, 300, 100, false, 0), "");
}

TEST(LZWDecoder, SelfReferencesAndCyclesRaise) {
  // 10 is beyond the table, then built on itself; 9 and 10 are built on each other (each entry
  // takes the code read before it as its prefix).
  for (const std::vector<int>& Codes : {std::vector<int>{4, 1, 1, 1, 10, 10, 10, 10, 5},
                                        std::vector<int>{4, 1, 1, 1, 10, 9, 1, 9, 5}}) {
    const Bytes Data = test::CodeData(2, Codes);
    const test::ReferenceResult R = test::DecodeWithCodec(Data, 8, 8, false, 0);
    EXPECT_EQ(R.Error.value_or(""), "Circular decoder table entry");
    EXPECT_EQ(test::DifferenceFromReference(Data, 8, 8, false, 0), "");
  }
}

TEST(LZWDecoder, AnEndCodeRightAfterAClearEndsTheDataInBothDecoders) {
  // The reference is held to the same expectation: sharing a fault, the two would agree on it.
  const struct {
    std::vector<int> Codes;
    test::Bytes Pixels;
  } Cases[] = {
      {{5, 1, 2}, {9, 9, 9, 9}},
      {{4, 5, 1, 2}, {9, 9, 9, 9}},
      {{4, 2, 4, 4, 5, 3}, {2, 9, 9, 9}},
      {{4, 1, 2, 3, 5}, {1, 2, 3, 9}},  // for contrast: an end code after pixels
  };
  for (const auto& C : Cases) {
    const Bytes Data = Concat({test::CodeData(2, C.Codes), {0x21, 0xFE, 1, 'x', 0}});
    const test::ReferenceResult Codec = test::DecodeWithCodec(Data, 4, 1, false, 9);
    const test::ReferenceResult Reference =
        test::ReferenceDecoder(Data, 0).DecodeImage(4, 1, false, 9);
    EXPECT_EQ(Codec.Pixels, C.Pixels);
    EXPECT_EQ(Reference.Pixels, C.Pixels);
    // Both stop after the data's terminator.
    EXPECT_EQ(Codec.End, Data.size() - 5);
    EXPECT_EQ(Reference.End, Data.size() - 5);
  }
}

TEST(LZWDecoder, CodeSizesZeroAndOne) {
  std::mt19937 Rng(26);
  for (int Size : {0, 1}) {
    for (int i = 0; i < 200; ++i) {
      const Bytes Data =
          RandomBlocks(Rng, Size, test::PackCodes(Size, RandomCodes(Rng, Size, 1 + Rng() % 500)));
      const FrameShape S = RandomShape(Rng);
      ASSERT_EQ(test::DifferenceFromReference(Data, S.Width, S.Height, S.Interlaced, S.Fill), "")
          << Size << " case " << i;
    }
  }
}

}  // namespace
}  // namespace qv
