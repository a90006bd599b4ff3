// Our files read by an independent decoder (giflib): pixels, positions, delays, transparency
// and loop counts must come back exactly; and our LZW data must equal giflib's own encoder's.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/giflib_memory.h"

namespace qv {
namespace {

using test::Bytes;

struct DecodedFrame {
  int Left, Top, Width, Height;
  bool Interlace;
  int Colors;  // of its local table, 0 without one
  Bytes Pixels;
  int Delay = -1;
  int Transparent = NO_TRANSPARENT_COLOR;
};

struct Decoded {
  int Width = 0, Height = 0, GlobalColors = 0;
  std::vector<DecodedFrame> Frames;
  std::optional<int> Loops;
};

Decoded DecodeWithGiflib(const Bytes& File) {
  test::GiflibMemoryReader R{&File};
  int Error = 0;
  GifFileType* Gif = DGifOpen(&R, test::GiflibReadFromMemory, &Error);
  if (!Gif) throw std::runtime_error(GifErrorString(Error));
  if (DGifSlurp(Gif) != GIF_OK) {
    const std::string Why = GifErrorString(Gif->Error);
    DGifCloseFile(Gif, &Error);
    throw std::runtime_error(Why);
  }
  Decoded D;
  D.Width = Gif->SWidth;
  D.Height = Gif->SHeight;
  D.GlobalColors = Gif->SColorMap ? Gif->SColorMap->ColorCount : 0;
  for (int i = 0; i < Gif->ImageCount; ++i) {
    const SavedImage& S = Gif->SavedImages[i];
    DecodedFrame F{S.ImageDesc.Left,
                   S.ImageDesc.Top,
                   S.ImageDesc.Width,
                   S.ImageDesc.Height,
                   S.ImageDesc.Interlace,
                   S.ImageDesc.ColorMap ? S.ImageDesc.ColorMap->ColorCount : 0,
                   Bytes(S.RasterBits, S.RasterBits + S.ImageDesc.Width * S.ImageDesc.Height)};
    GraphicsControlBlock GCB;
    if (DGifSavedExtensionToGCB(Gif, i, &GCB) == GIF_OK) {
      F.Delay = GCB.DelayTime;
      F.Transparent = GCB.TransparentColor;
    }
    for (int e = 0; e + 1 < S.ExtensionBlockCount; ++e) {
      const ExtensionBlock& App = S.ExtensionBlocks[e];
      const ExtensionBlock& Data = S.ExtensionBlocks[e + 1];
      if (App.Function == APPLICATION_EXT_FUNC_CODE && App.ByteCount == 11 &&
          std::memcmp(App.Bytes, "NETSCAPE2.0", 11) == 0 &&
          Data.Function == CONTINUE_EXT_FUNC_CODE && Data.ByteCount >= 3 && Data.Bytes[0] == 1) {
        D.Loops = Data.Bytes[1] | (Data.Bytes[2] << 8);
      }
    }
    D.Frames.push_back(std::move(F));
  }
  DGifCloseFile(Gif, &Error);
  return D;
}

Bytes RandomPixels(std::size_t N, int Colors, std::mt19937& Rng, bool Smooth) {
  Bytes P(N);
  std::uint8_t Run = 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (!Smooth || Rng() % 40 == 0) Run = static_cast<std::uint8_t>(Rng() % Colors);
    P[i] = Run;
  }
  return P;
}

class GiflibRoundTrip : public ::testing::TestWithParam<TGIFCompression> {
 protected:
  TGIFImage Image;
  void SetUp() override { Image.SetCompression(GetParam()); }
};

TEST_P(GiflibRoundTrip, EveryCodeSize) {
  std::mt19937 Rng(1);
  for (int Colors : {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 255, 256}) {
    for (bool Smooth : {false, true}) {
      Image.Clear();
      const Bytes P = RandomPixels(97 * 61, Colors, Rng, Smooth);
      test::AddFrame(Image, 97, 61, Colors, P);
      const Decoded D = DecodeWithGiflib(test::SaveBytes(Image));
      ASSERT_EQ(D.Frames.size(), 1u);
      EXPECT_EQ(D.Frames[0].Colors, 1 << BitsForColors(Colors)) << Colors;
      EXPECT_EQ(D.Frames[0].Pixels, P) << Colors << " smooth " << Smooth;
    }
  }
}

TEST_P(GiflibRoundTrip, LargeFramesAcrossTheTableResets) {
  std::mt19937 Rng(2);
  for (int Colors : {4, 16, 256}) {
    for (bool Smooth : {false, true}) {
      Image.Clear();
      const Bytes P = RandomPixels(640 * 480, Colors, Rng, Smooth);
      test::AddFrame(Image, 640, 480, Colors, P);
      EXPECT_EQ(DecodeWithGiflib(test::SaveBytes(Image)).Frames.at(0).Pixels, P) << Colors;
    }
  }
}

TEST_P(GiflibRoundTrip, InterlacedFramesOfEveryHeightPattern) {
  const std::vector<TGIFColor> Map = test::Ramp(64);
  Image.GlobalColorMap().ImportColorMap(Map.data(), 64);
  std::mt19937 Rng(3);
  std::vector<Bytes> Expected;
  for (int Height = 1; Height <= 19; ++Height) {
    const Bytes P = RandomPixels(13 * Height, 64, Rng, Height % 2 == 0);
    test::AddFrame(Image, 13, Height, 0, P)->SetInterlaced(true);
    Expected.push_back(P);
  }
  const Decoded D = DecodeWithGiflib(test::SaveBytes(Image));
  EXPECT_EQ(D.GlobalColors, 64);
  ASSERT_EQ(D.Frames.size(), Expected.size());
  for (std::size_t i = 0; i < Expected.size(); ++i) {
    EXPECT_TRUE(D.Frames[i].Interlace);
    EXPECT_EQ(D.Frames[i].Colors, 0);
    EXPECT_EQ(D.Frames[i].Pixels, Expected[i]) << "height " << i + 1;
  }
}

TEST_P(GiflibRoundTrip, FramesDelaysTransparencyAndLoops) {
  std::mt19937 Rng(4);
  for (int Frames = 1; Frames <= 5; ++Frames) {
    for (std::optional<int> Loops :
         {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{1},
          std::optional<int>{100}, std::optional<int>{65535}}) {
      Image.Clear();
      std::vector<Bytes> Pixels;
      std::vector<int> Delays, Transparent;
      for (int f = 0; f < Frames; ++f) {
        const int W = 5 + f * 3, H = 4 + f, Left = f * 2, Top = f;
        Pixels.push_back(RandomPixels(W * H, 200, Rng, f % 2 == 1));
        TGIFSubImage* Frame = test::AddFrame(Image, W, H, 200, Pixels.back(), Left, Top);
        auto GCE = std::make_unique<TGIFGraphicControlExtension>(Frame);
        Delays.push_back(static_cast<int>(Rng() % 65536));
        GCE->SetDelay(static_cast<std::uint16_t>(Delays.back()));
        Transparent.push_back(f % 2 == 0 ? static_cast<int>(Rng() % 200) : NO_TRANSPARENT_COLOR);
        if (Transparent.back() != NO_TRANSPARENT_COLOR) {
          GCE->SetTransparent(true);
          GCE->SetTransparentColorIndex(static_cast<std::uint8_t>(Transparent.back()));
        }
        Frame->Extensions().Add(std::move(GCE));
        if (f == 0 && Loops) {
          auto Loop = std::make_unique<TGIFAppExtNSLoop>(Frame);
          Loop->SetLoops(static_cast<std::uint16_t>(*Loops));
          Frame->Extensions().Add(std::move(Loop));
        }
      }
      const Decoded D = DecodeWithGiflib(test::SaveBytes(Image));
      EXPECT_EQ(D.Loops, Loops);
      EXPECT_EQ(D.Width, 5 + (Frames - 1) * 5);
      ASSERT_EQ(D.Frames.size(), static_cast<std::size_t>(Frames));
      for (int f = 0; f < Frames; ++f) {
        const DecodedFrame& F = D.Frames[f];
        EXPECT_EQ(F.Left, f * 2);
        EXPECT_EQ(F.Top, f);
        EXPECT_EQ(F.Pixels, Pixels[f]);
        EXPECT_EQ(F.Delay, Delays[f]);
        EXPECT_EQ(F.Transparent, Transparent[f]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothEncoders, GiflibRoundTrip, ::testing::Values(gcLZW, gcRLE),
                         [](const auto& Info) { return Info.param == gcLZW ? "LZW" : "RLE"; });

struct Writer {
  Bytes Data;
};

int WriteToMemory(GifFileType* File, const GifByteType* Buffer, int Size) {
  auto* W = static_cast<Writer*>(File->UserData);
  W->Data.insert(W->Data.end(), Buffer, Buffer + Size);
  return Size;
}

Bytes GiflibImageData(const Bytes& Pixels, int W, int H, int Colors) {
  Writer Out;
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Out, WriteToMemory, &Error);
  ColorMapObject* Map = GifMakeMapObject(1 << BitsForColors(Colors), nullptr);
  EGifPutScreenDesc(Gif, W, H, 8, 0, nullptr);
  EGifPutImageDesc(Gif, 0, 0, W, H, false, Map);
  for (int Y = 0; Y < H; ++Y) {
    EGifPutLine(Gif, const_cast<GifPixelType*>(Pixels.data()) + Y * W, W);
  }
  EGifCloseFile(Gif, &Error);
  GifFreeMapObject(Map);
  const std::size_t Offset = 13 + 10 + 3u * (1u << BitsForColors(Colors));
  return Bytes(Out.Data.begin() + Offset, Out.Data.end() - 1);
}

TEST(GiflibEncoder, WritesTheSameImageDataAsOurs) {
  std::mt19937 Rng(5);
  for (int Colors : {2, 4, 7, 16, 100, 256}) {
    for (bool Smooth : {false, true}) {
      const Bytes P = RandomPixels(400 * 300, Colors, Rng, Smooth);
      TGIFImage Image;
      test::AddFrame(Image, 400, 300, Colors, P);
      const Bytes File = test::SaveBytes(Image);
      const Bytes Ours(File.begin() + test::FirstImageDataOffset(File), File.end() - 1);
      EXPECT_EQ(Ours, GiflibImageData(P, 400, 300, Colors)) << Colors << " smooth " << Smooth;
    }
  }
}

}  // namespace
}  // namespace qv
