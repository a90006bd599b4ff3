// gifenc: its arguments, its BMP reader, the frame order and its errors.
#include <gtest/gtest.h>

#include <cstring>

#include "recording/gif/gif_item.h"
#include "tests/native/tools/gifenc/gifenc_test_support.h"
#include "tools/gifenc/frames_to_gif.h"

namespace qv::gifenc {
namespace {

using test::EncodeBMP;
using test::ScratchFolder;

std::string ErrorOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const std::exception& E) {
    return E.what();
  }
  return "";
}

TEST(GifencArguments, DefaultsAndEveryOption) {
  TOptions O = ParseArguments({"frames", "out.gif"});
  EXPECT_EQ(O.Folder, "frames");
  EXPECT_EQ(O.Output, "out.gif");
  EXPECT_EQ(O.DelayMs, 50);
  EXPECT_FALSE(O.UseColorQuantizationDithering);
  EXPECT_TRUE(O.UseLoop);
  EXPECT_EQ(O.LoopCount, 0);

  O = ParseArguments({"--delay", "45", "--reduction", "Netscape", "--dither", "stucki", "--loop",
                      "3", "in", "o.gif"});
  EXPECT_EQ(O.DelayMs, 45);
  EXPECT_TRUE(O.UseColorQuantizationDithering);
  EXPECT_EQ(O.ColorReduction, rmNetscape);
  EXPECT_EQ(O.DitherMode, dmStucki);
  EXPECT_EQ(O.LoopCount, 3);
  EXPECT_FALSE(ParseArguments({"--no-loop", "a", "b"}).UseLoop);
  EXPECT_TRUE(ParseArguments({"--help"}).Help);
}

TEST(GifencArguments, RefusalsSayWhy) {
  const struct {
    std::vector<std::string> Args;
    const char* Error;
  } Cases[] = {
      {{"a"}, "expected a frames folder and an output file"},
      {{"a", "b", "c"}, "expected a frames folder and an output file"},
      {{"--delay"}, "--delay needs a value"},
      {{"--delay", "-5", "a", "b"}, "--delay needs a whole number, not \"-5\""},
      {{"--delay", "9999999", "a", "b"}, "--delay must be at most 655350"},
      {{"--loop", "70000", "a", "b"}, "--loop must be at most 65535"},
      {{"--reduction", "best", "a", "b"}, "unknown colour reduction \"best\""},
      {{"--dither", "atkinson", "a", "b"}, "unknown ditherer \"atkinson\""},
      {{"--fast", "a", "b"}, "unknown option --fast"},
      {{"--loop", "2", "--no-loop", "a", "b"}, "--loop and --no-loop exclude each other"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ErrorOf([&] { ParseArguments(C.Args); }), C.Error);
}

TGIFBitmap Paletted(TPixelFormat Format, int W, int H) {
  TGIFBitmap B(W, H, Format);
  const int Colors = 1 << B.BitsPerPixel();
  for (int i = 0; i < Colors; ++i) {
    B.ColorTable.push_back(
        TGIFRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0});
  }
  for (int Y = 0; Y < H; ++Y) {
    for (int i = 0; i < B.Stride(); ++i) B.ScanLine(Y)[i] = static_cast<uint8_t>(Y * 37 + i * 11);
  }
  return B;
}

TEST(GifencBMP, ReadsEveryUncompressedFormatBothWaysUp) {
  std::vector<TGIFBitmap> Bitmaps;
  for (TPixelFormat F : {pf1bit, pf4bit, pf8bit}) Bitmaps.push_back(Paletted(F, 13, 5));
  for (TPixelFormat F : {pf15bit, pf16bit, pf24bit, pf32bit}) {
    TGIFBitmap B(7, 3, F);
    for (int Y = 0; Y < 3; ++Y) {
      for (int i = 0; i < B.Stride(); ++i) B.ScanLine(Y)[i] = static_cast<uint8_t>(Y * 91 + i * 3);
    }
    Bitmaps.push_back(std::move(B));
  }
  for (const TGIFBitmap& B : Bitmaps) {
    for (bool TopDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << B.BitsPerPixel() << " bits, top-down " << TopDown);
      const TGIFBitmap Read = DecodeBMP(EncodeBMP(B, TopDown));
      ASSERT_EQ(Read.PixelFormat(), B.PixelFormat());
      ASSERT_EQ(Read.Width(), B.Width());
      ASSERT_EQ(Read.Height(), B.Height());
      EXPECT_EQ(Read.ColorTable, B.ColorTable);
      for (int Y = 0; Y < B.Height(); ++Y) {
        EXPECT_EQ(std::memcmp(Read.ScanLine(Y), B.ScanLine(Y), static_cast<size_t>(B.Stride())), 0);
      }
    }
  }
}

TEST(GifencBMP, RefusesWhatItCannotRead) {
  const std::vector<uint8_t> Good = EncodeBMP(Paletted(pf8bit, 4, 4));
  const auto With = [&](size_t At, uint8_t Value) {
    std::vector<uint8_t> F = Good;
    F[At] = Value;
    return F;
  };
  const struct {
    std::vector<uint8_t> File;
    const char* Error;
  } Cases[] = {
      {{}, "not a BMP file"},
      {With(0, 'X'), "not a BMP file"},
      {With(14, 12), "unsupported BMP header"},
      {With(18, 0), "invalid BMP size"},
      {With(26, 2), "invalid BMP size"},
      {With(28, 2), "unsupported BMP: 2 bits per pixel"},
      {With(30, 1), "unsupported BMP: compressed"},
      {With(46, 1), "invalid BMP colour table"},  // 257 colours
      {std::vector<uint8_t>(Good.begin(), Good.end() - 1), "truncated BMP"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ErrorOf([&] { DecodeBMP(C.File); }), C.Error);
  EXPECT_EQ(ErrorOf([&] { DecodeBMP(With(20, 1)); }), "Invalid image dimensions");  // 65540 wide
}

TEST(GifencBMP, AHeaderClaimingMorePixelsThanTheFileHoldsFailsBeforeAnythingIsMade) {
  // 118 bytes that claim 3.5 GB and 17 GB of pixels: refused at once, not after zeroing them.
  std::vector<uint8_t> File = EncodeBMP(Paletted(pf4bit, 1, 1));
  ASSERT_EQ(File.size(), 14u + 40 + 64 + 4);
  File.resize(118);
  const auto Claim = [&](uint32_t W, uint32_t H, uint16_t Bits) {
    std::vector<uint8_t> F = File;
    for (int i = 0; i < 4; ++i) {
      F[18 + i] = static_cast<uint8_t>(W >> (8 * i));
      F[22 + i] = static_cast<uint8_t>(H >> (8 * i));
    }
    F[28] = static_cast<uint8_t>(Bits);
    F[46] = 0;  // the whole table of the depth; none at all above 8 bits
    return F;
  };
  EXPECT_EQ(ErrorOf([&] { DecodeBMP(Claim(30000, 30000, 4)); }), "truncated BMP");
  EXPECT_EQ(ErrorOf([&] { DecodeBMP(Claim(65535, 65535, 32)); }), "truncated BMP");
}

TEST(GifencFrames, OrderedByTheirNumbers) {
  ScratchFolder Folder;
  const std::vector<uint8_t> Bmp = EncodeBMP(Paletted(pf8bit, 2, 2));
  for (const char* Name :
       {"frame_10.bmp", "frame_2.bmp", "1.BMP", "cover.bmp", "notes_3.txt", "frame_010.bmp"}) {
    test::WriteFile(Folder.Path / Name, Bmp);
  }
  std::vector<std::string> Names;
  for (const std::string& P : NumberedFrames(Folder.Name(""))) {
    Names.push_back(std::filesystem::path(P).filename().string());
  }
  EXPECT_EQ(Names,
            (std::vector<std::string>{"1.BMP", "frame_2.bmp", "frame_010.bmp", "frame_10.bmp"}));
}

TEST(GifencFrames, ErrorsNameTheirCause) {
  ScratchFolder Folder;
  TOptions Options;
  Options.Folder = Folder.Name("missing");
  Options.Output = Folder.Name("out.gif");
  EXPECT_NE(ErrorOf([&] { EncodeFrames(Options); }).find("cannot open the folder"),
            std::string::npos);
  Options.Folder = Folder.Name("");
  EXPECT_EQ(ErrorOf([&] { EncodeFrames(Options); }),
            "no numbered .bmp frames in " + Options.Folder);
  test::WriteFile(Folder.Path / "1.bmp", {'B', 'M', 0});
  EXPECT_EQ(ErrorOf([&] { EncodeFrames(Options); }), Folder.Name("1.bmp") + ": not a BMP file");
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "out.gif"));

  // A paletted frame whose pixels lie beyond its two colours, after a good one.
  test::WriteFile(Folder.Path / "1.bmp", EncodeBMP(Paletted(pf8bit, 3, 2)));
  TGIFBitmap Beyond = Paletted(pf8bit, 3, 2);
  Beyond.ColorTable.resize(2);
  test::WriteFile(Folder.Path / "2.bmp", EncodeBMP(Beyond));
  EXPECT_EQ(ErrorOf([&] { EncodeFrames(Options); }),
            Folder.Name("2.bmp") + ": Color not in color table");
  EXPECT_FALSE(std::filesystem::exists(Folder.Path / "out.gif"));
}

TEST(GifencFrames, WritesAnAnimatedGIF) {
  ScratchFolder Folder;
  for (int i = 0; i < 3; ++i) {
    test::WriteFile(Folder.Path / ("f" + std::to_string(i) + ".bmp"),
                    EncodeBMP(test::Frame32(33, 17, [i](int X, int Y) {
                      return static_cast<uint32_t>((X * 7 + i) << 16 | Y << 8 | 99);
                    })));
  }
  for (const char* Reduction : {"off", "quantize", "netscape", "windows20"}) {
    TOptions Options = ParseArguments(
        {"--reduction", Reduction, "--dither", "sierra", Folder.Name(""), Folder.Name("out.gif")});
    const TSummary S = EncodeFrames(Options);
    EXPECT_EQ(S.Frames, 3);
    EXPECT_EQ(S.Width, 33);
    EXPECT_EQ(S.Height, 17);
    std::ifstream In(Folder.Path / "out.gif", std::ios::binary);
    char Signature[6] = {};
    In.read(Signature, 6);
    EXPECT_EQ(std::string(Signature, 6), "GIF89a");
    EXPECT_EQ(S.Bytes, static_cast<int64_t>(std::filesystem::file_size(Folder.Path / "out.gif")));
  }
}

}  // namespace
}  // namespace qv::gifenc
