// Files of other writers read by our reader against giflib's decoder: ImageMagick's fixtures
// (interlace, transparency, global and local tables, 87a), extensions other writers make, and
// files giflib writes itself, with its own LZW encoder, in both versions and every code size.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_reader_test_support.h"
#include "tests/support/giflib_memory.h"

namespace qv {
namespace {

using test::Bytes;

struct Writer {
  Bytes Data;
};

int WriteToMemory(GifFileType* File, const GifByteType* Buffer, int Size) {
  static_cast<Writer*>(File->UserData)
      ->Data.insert(static_cast<Writer*>(File->UserData)->Data.end(), Buffer, Buffer + Size);
  return Size;
}

Bytes ReadFile(const std::string& Name) {
  MemoryByteStream Out;
  FileByteStream In(Name, FileByteStream::Mode::Read);
  uint8_t Buffer[4096];
  for (size_t N; (N = In.Read(Buffer, sizeof Buffer)) > 0;) Out.Write(Buffer, N);
  return Out.TakeBytes();
}

// Our image and giflib's reading of the same bytes agree on everything both know.
void ExpectSameAsGiflib(const Bytes& File) {
  TGIFImage Image;
  MemoryByteStream Stream(File);
  Image.LoadFromStream(Stream);

  test::GiflibMemoryReader R{&File};
  int Error = 0;
  GifFileType* Gif = DGifOpen(&R, test::GiflibReadFromMemory, &Error);
  ASSERT_NE(Gif, nullptr);
  ASSERT_EQ(DGifSlurp(Gif), GIF_OK);
  EXPECT_EQ(Image.Width(), Gif->SWidth);
  EXPECT_EQ(Image.Height(), Gif->SHeight);
  EXPECT_EQ(Image.GlobalColorMap().Count(), Gif->SColorMap ? Gif->SColorMap->ColorCount : 0);
  EXPECT_EQ(Image.BackgroundColorIndex(), Gif->SBackGroundColor);

  int Frame = 0;
  for (int i = 0; i < Gif->ImageCount; ++i, ++Frame) {
    // Our frames also hold extensions that stand after the last image, in a frame of their own.
    ASSERT_LT(Frame, Image.Images().Count());
    const SavedImage& S = Gif->SavedImages[i];
    const TGIFSubImage& F = *Image.Images().GetImage(Frame);
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(F.BoundsRect(),
              (TGIFRect{S.ImageDesc.Left, S.ImageDesc.Top, S.ImageDesc.Left + S.ImageDesc.Width,
                        S.ImageDesc.Top + S.ImageDesc.Height}));
    EXPECT_EQ(F.Interlaced(), S.ImageDesc.Interlace);
    EXPECT_EQ(F.ColorMap().Count(), S.ImageDesc.ColorMap ? S.ImageDesc.ColorMap->ColorCount : 0);
    const size_t Pixels = static_cast<size_t>(S.ImageDesc.Width) * S.ImageDesc.Height;
    ASSERT_EQ(static_cast<size_t>(F.DataSize()), Pixels);
    EXPECT_TRUE(std::equal(F.Data(), F.Data() + Pixels, S.RasterBits));
    GraphicsControlBlock GCB;
    if (DGifSavedExtensionToGCB(Gif, i, &GCB) == GIF_OK) {
      ASSERT_NE(F.GraphicControlExtension(), nullptr);
      EXPECT_EQ(F.GraphicControlExtension()->Delay(), GCB.DelayTime);
      EXPECT_EQ(F.GraphicControlExtension()->Disposal(), GCB.DisposalMode);
      EXPECT_EQ(F.Transparent() ? F.GraphicControlExtension()->TransparentColorIndex() : -1,
                GCB.TransparentColor);
    }
    // The comments, and the loop count, block for block.
    std::vector<std::string> Comments;
    int Loops = -1;
    for (int e = 0; e < S.ExtensionBlockCount; ++e) {
      const ExtensionBlock& B = S.ExtensionBlocks[e];
      if (B.Function == COMMENT_EXT_FUNC_CODE) {
        Comments.emplace_back(reinterpret_cast<const char*>(B.Bytes), B.ByteCount);
      }
      if (B.Function == APPLICATION_EXT_FUNC_CODE && e + 1 < S.ExtensionBlockCount &&
          std::memcmp(B.Bytes, "NETSCAPE2.0", 11) == 0) {
        const ExtensionBlock& D = S.ExtensionBlocks[e + 1];
        Loops = D.Bytes[1] | (D.Bytes[2] << 8);
      }
    }
    std::vector<std::string> OurComments;
    int OurLoops = -1;
    for (int e = 0; e < F.Extensions().Count(); ++e) {
      const TGIFExtension* Ext = F.Extensions().GetExtension(e);
      if (const auto* C = dynamic_cast<const TGIFCommentExtension*>(Ext)) {
        OurComments.insert(OurComments.end(), C->Text().begin(), C->Text().end());
      }
      if (const auto* L = dynamic_cast<const TGIFAppExtNSLoop*>(Ext)) OurLoops = L->Loops();
    }
    EXPECT_EQ(OurComments, Comments);
    EXPECT_EQ(OurLoops, Loops);
  }
  // Anything more is a frame without an image.
  for (; Frame < Image.Images().Count(); ++Frame)
    EXPECT_TRUE(Image.Images().GetImage(Frame)->Empty());
  DGifCloseFile(Gif, &Error);
}

TEST(GIFReaderAgainstGiflib, ImageMagickFixtures) {
  for (const char* Name :
       {"gif87a.gif", "interlaced_global.gif", "local_tables.gif", "transparent_anim.gif"}) {
    SCOPED_TRACE(Name);
    ExpectSameAsGiflib(ReadFile(test::FixturePath(Name)));
  }
}

TEST(GIFReaderAgainstGiflib, ExtensionsOtherWritersMake) {
  using test::Concat;
  using test::Descriptor;
  using test::Header;
  const Bytes Frame = Concat({Descriptor(0, 0, 3, 2, 2), test::LiteralData(2, {1, 2, 3, 0, 1, 2})});
  for (const Bytes& Extension : {
           // gifsicle's frame name, of a label of its own.
           Concat({{0x21, 0xCE, 5}, test::Text("intro"), {0}}),
           // Graphic control blocks of other sizes than 4.
           Bytes{0x21, 0xF9, 3, 0x04, 9, 0, 0},
           Bytes{0x21, 0xF9, 5, 0x04, 9, 0, 2, 0x55, 0},
       }) {
    SCOPED_TRACE(static_cast<int>(Extension[2]));
    ExpectSameAsGiflib(Concat({Header(3, 2), Extension, Frame, test::Comment("x"), Frame, {0x3B}}));
  }
  // gifsicle's own file: its frames named.
  ExpectSameAsGiflib(ReadFile(test::FixturePath("gifsicle_names.gif")));
}

// A file giflib writes: frames with local or global maps, interlaced or not, extensions.
Bytes GiflibFile(std::mt19937& Rng, bool Version89, int Frames) {
  Writer Out;
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Out, WriteToMemory, &Error);
  EGifSetGifVersion(Gif, Version89);
  const int GlobalColors = 1 << (1 + Rng() % 8);
  ColorMapObject* Global = GifMakeMapObject(GlobalColors, nullptr);
  for (int i = 0; i < GlobalColors; ++i) {
    Global->Colors[i] =
        GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(Rng()), 7};
  }
  EGifPutScreenDesc(Gif, 120, 90, 8, static_cast<int>(Rng() % GlobalColors), Global);
  if (Version89) {
    const GifByteType Ident[] = "NETSCAPE2.0";
    const GifByteType Loop[] = {1, static_cast<GifByteType>(Rng() % 7), 0};
    EGifPutExtensionLeader(Gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(Gif, 11, Ident);
    EGifPutExtensionBlock(Gif, 3, Loop);
    EGifPutExtensionTrailer(Gif);
    const char Comment[] = "written by giflib";
    EGifPutComment(Gif, Comment);
  }
  for (int f = 0; f < Frames; ++f) {
    const int W = 1 + static_cast<int>(Rng() % 100), H = 1 + static_cast<int>(Rng() % 70);
    const int L = static_cast<int>(Rng() % 20), T = static_cast<int>(Rng() % 20);
    const bool Local = Rng() % 2;
    const int Colors = Local ? 1 << (1 + Rng() % 8) : GlobalColors;
    ColorMapObject* Map = Local ? GifMakeMapObject(Colors, nullptr) : nullptr;
    if (Version89) {
      GraphicsControlBlock GCB{static_cast<int>(Rng() % 4), false, static_cast<int>(Rng() % 500),
                               Rng() % 2 ? static_cast<int>(Rng() % Colors) : NO_TRANSPARENT_COLOR};
      GifByteType Block[4];
      EGifGCBToExtension(&GCB, Block);
      EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Block);
    }
    const bool Interlaced = Rng() % 2;
    // giflib keeps its copy of the last local map when the next frame has none, and loses it.
    if (!Map && Gif->Image.ColorMap) {
      GifFreeMapObject(Gif->Image.ColorMap);
      Gif->Image.ColorMap = nullptr;
    }
    EGifPutImageDesc(Gif, L, T, W, H, Interlaced, Map);
    Bytes Pixels(static_cast<size_t>(W) * H);
    uint8_t Run = 0;
    for (auto& P : Pixels) {
      if (Rng() % 8 == 0) Run = static_cast<uint8_t>(Rng() % Colors);
      P = Run;
    }
    // Rows go out in the order of the passes for an interlaced frame.
    static constexpr int First[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
    for (int Pass = 0; Pass < (Interlaced ? 4 : 1); ++Pass) {
      for (int Y = Interlaced ? First[Pass] : 0; Y < H; Y += Interlaced ? Step[Pass] : 1) {
        EGifPutLine(Gif, Pixels.data() + static_cast<size_t>(Y) * W, W);
      }
    }
    if (Map) GifFreeMapObject(Map);
  }
  EGifCloseFile(Gif, &Error);
  GifFreeMapObject(Global);
  return Out.Data;
}

TEST(GIFReaderAgainstGiflib, FilesGiflibWrites) {
  std::mt19937 Rng(31);
  for (int i = 0; i < 60; ++i) {
    const bool Version89 = i % 3 != 0;
    const Bytes File = GiflibFile(Rng, Version89, 1 + i % 5);
    ASSERT_EQ(std::string(File.begin() + 3, File.begin() + 6), Version89 ? "89a" : "87a");
    SCOPED_TRACE("file " + std::to_string(i));
    ExpectSameAsGiflib(File);
  }
}

TEST(GIFReaderAgainstGiflib, LargeFramesOfGiflibsEncoder) {
  // giflib clears its table at other points than our encoder does.
  std::mt19937 Rng(32);
  for (int Colors : {2, 16, 256}) {
    Writer Out;
    int Error = 0;
    GifFileType* Gif = EGifOpen(&Out, WriteToMemory, &Error);
    ColorMapObject* Map = GifMakeMapObject(Colors, nullptr);
    EGifPutScreenDesc(Gif, 800, 600, 8, 0, Map);
    EGifPutImageDesc(Gif, 0, 0, 800, 600, false, nullptr);
    Bytes Pixels(800 * 600);
    for (size_t i = 0; i < Pixels.size(); ++i) {
      Pixels[i] = static_cast<uint8_t>((i / 7 + (Rng() % 5 == 0 ? Rng() : 0)) % Colors);
    }
    EGifPutLine(Gif, Pixels.data(), static_cast<int>(Pixels.size()));
    EGifCloseFile(Gif, &Error);
    GifFreeMapObject(Map);
    SCOPED_TRACE(Colors);
    ExpectSameAsGiflib(Out.Data);
  }
}

}  // namespace
}  // namespace qv
