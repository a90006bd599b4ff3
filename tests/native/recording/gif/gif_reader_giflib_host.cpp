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

using test::GiflibWriteToMemory;

Bytes ReadFile(const std::string& name) {
  TMemoryByteStream out;
  TFileByteStream in(name, TFileByteStream::Mode::Read);
  uint8_t buffer[4096];
  for (size_t n; (n = in.Read(buffer, sizeof buffer)) > 0;) out.Write(buffer, n);
  return out.TakeBytes();
}

// Our image and giflib's reading of the same bytes agree on everything both know.
void ExpectSameAsGiflib(const Bytes& file) {
  TGIFImage image;
  TMemoryByteStream stream(file);
  image.LoadFromStream(stream);

  test::GiflibMemoryReader r{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&r, test::GiflibReadFromMemory, &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  EXPECT_EQ(image.Width(), gif->SWidth);
  EXPECT_EQ(image.Height(), gif->SHeight);
  EXPECT_EQ(image.GlobalColorMap().Count(), gif->SColorMap ? gif->SColorMap->ColorCount : 0);
  EXPECT_EQ(image.BackgroundColorIndex(), gif->SBackGroundColor);

  int frame = 0;
  for (int i = 0; i < gif->ImageCount; ++i, ++frame) {
    // Our frames also hold extensions that stand after the last image, in a frame of their own.
    ASSERT_LT(frame, image.Images().Count());
    const SavedImage& s = gif->SavedImages[i];
    const TGIFSubImage& f = *image.Images().GetImage(frame);
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(f.BoundsRect(),
              (TGIFRect{s.ImageDesc.Left, s.ImageDesc.Top, s.ImageDesc.Left + s.ImageDesc.Width,
                        s.ImageDesc.Top + s.ImageDesc.Height}));
    EXPECT_EQ(f.Interlaced(), s.ImageDesc.Interlace);
    EXPECT_EQ(f.ColorMap().Count(), s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap->ColorCount : 0);
    const size_t pixels = static_cast<size_t>(s.ImageDesc.Width) * s.ImageDesc.Height;
    ASSERT_EQ(static_cast<size_t>(f.DataSize()), pixels);
    EXPECT_TRUE(std::equal(f.Data(), f.Data() + pixels, s.RasterBits));
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      ASSERT_NE(f.GraphicControlExtension(), nullptr);
      EXPECT_EQ(f.GraphicControlExtension()->Delay(), gcb.DelayTime);
      EXPECT_EQ(f.GraphicControlExtension()->Disposal(), gcb.DisposalMode);
      EXPECT_EQ(f.Transparent() ? f.GraphicControlExtension()->TransparentColorIndex() : -1,
                gcb.TransparentColor);
    }
    // The comments, and the loop count, block for block.
    std::vector<std::string> comments;
    int loops = -1;
    for (int e = 0; e < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = s.ExtensionBlocks[e];
      if (b.Function == COMMENT_EXT_FUNC_CODE) {
        comments.emplace_back(reinterpret_cast<const char*>(b.Bytes), b.ByteCount);
      }
      if (b.Function == APPLICATION_EXT_FUNC_CODE && e + 1 < s.ExtensionBlockCount &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
        const ExtensionBlock& d = s.ExtensionBlocks[e + 1];
        loops = d.Bytes[1] | (d.Bytes[2] << 8);
      }
    }
    std::vector<std::string> ourComments;
    int ourLoops = -1;
    for (int e = 0; e < f.Extensions().Count(); ++e) {
      const TGIFExtension* ext = f.Extensions().GetExtension(e);
      if (const auto* c = dynamic_cast<const TGIFCommentExtension*>(ext)) {
        ourComments.insert(ourComments.end(), c->Text().begin(), c->Text().end());
      }
      if (const auto* l = dynamic_cast<const TGIFAppExtNSLoop*>(ext)) ourLoops = l->Loops();
    }
    EXPECT_EQ(ourComments, comments);
    EXPECT_EQ(ourLoops, loops);
  }
  // Anything more is a frame without an image.
  for (; frame < image.Images().Count(); ++frame)
    EXPECT_TRUE(image.Images().GetImage(frame)->Empty());
  DGifCloseFile(gif, &error);
}

TEST(GIFReaderAgainstGiflib, ImageMagickFixtures) {
  for (const char* name :
       {"gif87a.gif", "interlaced_global.gif", "local_tables.gif", "transparent_anim.gif"}) {
    SCOPED_TRACE(name);
    ExpectSameAsGiflib(ReadFile(test::FixturePath(name)));
  }
}

TEST(GIFReaderAgainstGiflib, ExtensionsOtherWritersMake) {
  using test::Concat;
  using test::Descriptor;
  using test::Header;
  const Bytes frame = Concat({Descriptor(0, 0, 3, 2, 2), test::LiteralData(2, {1, 2, 3, 0, 1, 2})});
  for (const Bytes& extension : {
           // gifsicle's frame name, of a label of its own.
           Concat({{0x21, 0xCE, 5}, test::Text("intro"), {0}}),
           // Graphic control blocks of other sizes than 4.
           Bytes{0x21, 0xF9, 3, 0x04, 9, 0, 0},
           Bytes{0x21, 0xF9, 5, 0x04, 9, 0, 2, 0x55, 0},
       }) {
    SCOPED_TRACE(static_cast<int>(extension[2]));
    ExpectSameAsGiflib(Concat({Header(3, 2), extension, frame, test::Comment("x"), frame, {0x3B}}));
  }
  // gifsicle's own file: its frames named.
  ExpectSameAsGiflib(ReadFile(test::FixturePath("gifsicle_names.gif")));
}

// A file giflib writes: frames with local or global maps, interlaced or not, extensions.
Bytes GiflibFile(std::mt19937& rng, bool version89, int frames) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GiflibWriteToMemory, &error);
  EGifSetGifVersion(gif, version89);
  const int globalColors = 1 << (1 + rng() % 8);
  ColorMapObject* global = GifMakeMapObject(globalColors, nullptr);
  for (int i = 0; i < globalColors; ++i) {
    global->Colors[i] =
        GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(rng()), 7};
  }
  EGifPutScreenDesc(gif, 120, 90, 8, static_cast<int>(rng() % globalColors), global);
  if (version89) {
    const GifByteType ident[] = "NETSCAPE2.0";
    const GifByteType loop[] = {1, static_cast<GifByteType>(rng() % 7), 0};
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, ident);
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
    const char comment[] = "written by giflib";
    EGifPutComment(gif, comment);
  }
  for (int f = 0; f < frames; ++f) {
    const int w = 1 + static_cast<int>(rng() % 100), h = 1 + static_cast<int>(rng() % 70);
    const int l = static_cast<int>(rng() % 20), t = static_cast<int>(rng() % 20);
    const bool local = rng() % 2;
    const int colors = local ? 1 << (1 + rng() % 8) : globalColors;
    ColorMapObject* map = local ? GifMakeMapObject(colors, nullptr) : nullptr;
    if (version89) {
      GraphicsControlBlock gcb{static_cast<int>(rng() % 4), false, static_cast<int>(rng() % 500),
                               rng() % 2 ? static_cast<int>(rng() % colors) : NO_TRANSPARENT_COLOR};
      GifByteType block[4];
      EGifGCBToExtension(&gcb, block);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    }
    const bool interlaced = rng() % 2;
    // giflib keeps its copy of the last local map when the next frame has none, and loses it.
    if (!map && gif->Image.ColorMap) {
      GifFreeMapObject(gif->Image.ColorMap);
      gif->Image.ColorMap = nullptr;
    }
    EGifPutImageDesc(gif, l, t, w, h, interlaced, map);
    Bytes pixels(static_cast<size_t>(w) * h);
    uint8_t run = 0;
    for (auto& p : pixels) {
      if (rng() % 8 == 0) run = static_cast<uint8_t>(rng() % colors);
      p = run;
    }
    // Rows go out in the order of the passes for an interlaced frame.
    static constexpr int first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
      for (int y = interlaced ? first[pass] : 0; y < h; y += interlaced ? step[pass] : 1) {
        EGifPutLine(gif, pixels.data() + static_cast<size_t>(y) * w, w);
      }
    }
    if (map) GifFreeMapObject(map);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(global);
  return out;
}

TEST(GIFReaderAgainstGiflib, FilesGiflibWrites) {
  std::mt19937 rng(31);
  for (int i = 0; i < 60; ++i) {
    const bool version89 = i % 3 != 0;
    const Bytes file = GiflibFile(rng, version89, 1 + i % 5);
    ASSERT_EQ(std::string(file.begin() + 3, file.begin() + 6), version89 ? "89a" : "87a");
    SCOPED_TRACE("file " + std::to_string(i));
    ExpectSameAsGiflib(file);
  }
}

TEST(GIFReaderAgainstGiflib, LargeFramesOfGiflibsEncoder) {
  // giflib clears its table at other points than our encoder does.
  std::mt19937 rng(32);
  for (int colors : {2, 16, 256}) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GiflibWriteToMemory, &error);
    ColorMapObject* map = GifMakeMapObject(colors, nullptr);
    EGifPutScreenDesc(gif, 800, 600, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, 800, 600, false, nullptr);
    Bytes pixels(800 * 600);
    for (size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<uint8_t>((i / 7 + (rng() % 5 == 0 ? rng() : 0)) % colors);
    }
    EGifPutLine(gif, pixels.data(), static_cast<int>(pixels.size()));
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    SCOPED_TRACE(colors);
    ExpectSameAsGiflib(out);
  }
}

}  // namespace
}  // namespace qv
