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
using test::RandomPixels;

// One frame as giflib reports it. The members without defaults come first, so that
// DecodeWithGiflib can fill them positionally from the image descriptor.
struct DecodedFrame {
  int Left, Top, Width, Height;
  bool Interlace;
  int Colors;  // of its local table, 0 without one
  Bytes Pixels;
  // Stays -1 when the frame has no graphic control extension, which keeps that apart from a stored
  // delay of 0.
  int Delay = -1;
  int Transparent = NO_TRANSPARENT_COLOR;
};

struct Decoded {
  int Width = 0, Height = 0, GlobalColors = 0;
  std::vector<DecodedFrame> Frames;
  // Empty when no loop extension was found; 0 is a real stored value, so the two must not be
  // merged.
  std::optional<int> Loops;
};

// Reads the whole file with giflib and copies what the tests compare into plain values, so nothing
// in the result points into giflib's memory after the close. Throws std::runtime_error if the file
// cannot be opened or decoded.
Decoded DecodeWithGiflib(const Bytes& file) {
  test::GiflibMemoryReader r{&file};
  int error = 0;
  GifFileType* gif = DGifOpen(&r, test::GiflibReadFromMemory, &error);
  if (!gif) throw std::runtime_error(GifErrorString(error));
  if (DGifSlurp(gif) != GIF_OK) {
    // Copied out before the close, which frees the structure the error is read from.
    const std::string why = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    throw std::runtime_error(why);
  }
  Decoded d;
  d.Width = gif->SWidth;
  d.Height = gif->SHeight;
  d.GlobalColors = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    // DGifSlurp puts interlaced rows back in top-to-bottom order, so the pixels can be compared
    // directly with the ones given to AddFrame.
    DecodedFrame f{s.ImageDesc.Left,
                   s.ImageDesc.Top,
                   s.ImageDesc.Width,
                   s.ImageDesc.Height,
                   s.ImageDesc.Interlace,
                   s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap->ColorCount : 0,
                   Bytes(s.RasterBits, s.RasterBits + s.ImageDesc.Width * s.ImageDesc.Height)};
    // Left uninitialised, and therefore read only when the call below reports success.
    GraphicsControlBlock gcb;
    if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK) {
      f.Delay = gcb.DelayTime;
      f.Transparent = gcb.TransparentColor;
    }
    // giflib keeps each sub-block as its own entry: the 11-byte application name first, then its
    // data as a continuation block. The scan therefore looks at neighbouring pairs, and the bound
    // keeps e + 1 inside the array.
    for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& app = s.ExtensionBlocks[e];
      const ExtensionBlock& data = s.ExtensionBlocks[e + 1];
      if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
          std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 &&
          data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount >= 3 && data.Bytes[0] == 1) {
        // The count is stored low byte first: bytes 0x64, 0x00 give 100, and 0xFF, 0xFF give
        // 65535.
        d.Loops = data.Bytes[1] | (data.Bytes[2] << 8);
      }
    }
    d.Frames.push_back(std::move(f));
  }
  DGifCloseFile(gif, &error);
  return d;
}

// Runs each test once per compression method. Both must produce streams that an ordinary LZW
// decoder can read, so the expectations are the same for the two.
class GiflibRoundTrip : public ::testing::TestWithParam<TGIFCompression> {
 protected:
  TGIFImage Image;
  void SetUp() override { Image.SetCompression(GetParam()); }
};

TEST_P(GiflibRoundTrip, EveryCodeSize) {
  std::mt19937 rng(1);
  // Mostly powers of two and the counts next to them, where the table size and the code width
  // change.
  for (int colors : {2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64, 65, 128, 129, 255, 256}) {
    for (bool smooth : {false, true}) {
      Image.Clear();
      const Bytes p = RandomPixels(97 * 61, colors, rng, smooth);
      test::AddFrame(Image, 97, 61, colors, p);
      const Decoded d = DecodeWithGiflib(test::SaveBytes(Image));
      ASSERT_EQ(d.Frames.size(), 1u);
      // A table in the file has a power-of-two size, so 5 colours cannot come back as 5; the
      // rounded size is expected.
      EXPECT_EQ(d.Frames[0].Colors, 1 << BitsForColors(colors)) << colors;
      EXPECT_EQ(d.Frames[0].Pixels, p) << colors << " smooth " << smooth;
    }
  }
}

// With 307200 pixels a frame produces far more codes than the 4096-entry LZW table can hold, at
// least for the noisy input, so the encoder has to cope with a full table in mid-frame.
TEST_P(GiflibRoundTrip, LargeFramesAcrossTheTableResets) {
  std::mt19937 rng(2);
  for (int colors : {4, 16, 256}) {
    for (bool smooth : {false, true}) {
      Image.Clear();
      const Bytes p = RandomPixels(640 * 480, colors, rng, smooth);
      test::AddFrame(Image, 640, 480, colors, p);
      EXPECT_EQ(DecodeWithGiflib(test::SaveBytes(Image)).Frames.at(0).Pixels, p) << colors;
    }
  }
}

TEST_P(GiflibRoundTrip, InterlacedFramesOfEveryHeightPattern) {
  const std::vector<TGIFColor> map = test::Ramp(64);
  Image.GlobalColorMap().ImportColorMap(map.data(), 64);
  std::mt19937 rng(3);
  std::vector<Bytes> expected;
  // The passes start at rows 0, 4, 2 and 1, so heights below 5 leave some of them empty: height 2
  // has rows only in the first and last. Greater heights add second and third rows to the passes,
  // such as row 8 from height 9 on.
  for (int height = 1; height <= 19; ++height) {
    const Bytes p = RandomPixels(13 * height, 64, rng, height % 2 == 0);
    // Colors 0 leaves out the local map, so these frames use the global one; the decoded local
    // count of 0 below checks that no local table was written.
    test::AddFrame(Image, 13, height, 0, p)->SetInterlaced(true);
    expected.push_back(p);
  }
  const Decoded d = DecodeWithGiflib(test::SaveBytes(Image));
  EXPECT_EQ(d.GlobalColors, 64);
  ASSERT_EQ(d.Frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(d.Frames[i].Interlace);
    EXPECT_EQ(d.Frames[i].Colors, 0);
    EXPECT_EQ(d.Frames[i].Pixels, expected[i]) << "height " << i + 1;
  }
}

TEST_P(GiflibRoundTrip, FramesDelaysTransparencyAndLoops) {
  std::mt19937 rng(4);
  for (int frames = 1; frames <= 5; ++frames) {
    // No loop extension at all, then the two ends of the 16-bit range and values between them.
    for (std::optional<int> loops :
         {std::optional<int>{}, std::optional<int>{0}, std::optional<int>{1},
          std::optional<int>{100}, std::optional<int>{65535}}) {
      Image.Clear();
      std::vector<Bytes> pixels;
      std::vector<int> delays, transparent;
      for (int f = 0; f < frames; ++f) {
        // The right edge is 2f + 5 + 3f = 5 + 5f, so the last frame reaches furthest. Five frames
        // give a screen width of 25, which is the width checked below.
        const int w = 5 + f * 3, h = 4 + f, left = f * 2, top = f;
        pixels.push_back(RandomPixels(w * h, 200, rng, f % 2 == 1));
        TGIFSubImage* frame = test::AddFrame(Image, w, h, 200, pixels.back(), left, top);
        auto gce = std::make_unique<TGIFGraphicControlExtension>(frame);
        delays.push_back(static_cast<int>(rng() % 65536));
        gce->SetDelay(static_cast<uint16_t>(delays.back()));
        // Odd frames still get a control extension but with the transparent flag unset, and must
        // decode as having no transparent colour.
        transparent.push_back(f % 2 == 0 ? static_cast<int>(rng() % 200) : NO_TRANSPARENT_COLOR);
        if (transparent.back() != NO_TRANSPARENT_COLOR) {
          gce->SetTransparent(true);
          gce->SetTransparentColorIndex(static_cast<uint8_t>(transparent.back()));
        }
        frame->Extensions().Add(std::move(gce));
        // The loop extension goes on the first frame only, behind its control extension; the
        // decoder finds it there because it scans all neighbouring pairs.
        if (f == 0 && loops) {
          auto loop = std::make_unique<TGIFAppExtNSLoop>(frame);
          loop->SetLoops(static_cast<uint16_t>(*loops));
          frame->Extensions().Add(std::move(loop));
        }
      }
      const Decoded d = DecodeWithGiflib(test::SaveBytes(Image));
      // Compares optionals, so a missing extension does not pass for a loop count of 0.
      EXPECT_EQ(d.Loops, loops);
      EXPECT_EQ(d.Width, 5 + (frames - 1) * 5);
      ASSERT_EQ(d.Frames.size(), static_cast<size_t>(frames));
      for (int i = 0; i < frames; ++i) {
        const DecodedFrame& f = d.Frames[i];
        EXPECT_EQ(f.Left, i * 2);
        EXPECT_EQ(f.Top, i);
        EXPECT_EQ(f.Pixels, pixels[i]);
        EXPECT_EQ(f.Delay, delays[i]);
        EXPECT_EQ(f.Transparent, transparent[i]);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothEncoders, GiflibRoundTrip, ::testing::Values(gcLZW, gcRLE),
                         [](const auto& Info) { return Info.param == gcLZW ? "LZW" : "RLE"; });

// Encodes one frame with giflib and cuts out its image data: the minimum code size byte, the
// sub-blocks and the terminator. The map has no colours given, since only its size affects the
// codes.
Bytes GiflibImageData(const Bytes& pixels, int w, int h, int colors) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, test::GiflibWriteToMemory, &error);
  ColorMapObject* map = GifMakeMapObject(1 << BitsForColors(colors), nullptr);
  // No global table is passed, which keeps the offset computed below free of a further term.
  EGifPutScreenDesc(gif, w, h, 8, 0, nullptr);
  EGifPutImageDesc(gif, 0, 0, w, h, false, map);
  for (int y = 0; y < h; ++y) {
    EGifPutLine(gif, const_cast<GifPixelType*>(pixels.data()) + y * w, w);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  // Header and screen descriptor take 13 bytes, the image descriptor 10, and the local table 3 per
  // entry. With 3 bits that is 13 + 10 + 24 = 47.
  const size_t offset = 13 + 10 + 3u * (1u << BitsForColors(colors));
  // The last byte is the file trailer and not part of the image data.
  return Bytes(out.begin() + offset, out.end() - 1);
}

// Stricter than a round trip: the bytes must match, so code widths, the places of the clear codes
// and the sub-block sizes all have to agree with giflib.
TEST(GiflibEncoder, WritesTheSameImageDataAsOurs) {
  std::mt19937 rng(5);
  for (int colors : {2, 4, 7, 16, 100, 256}) {
    for (bool smooth : {false, true}) {
      const Bytes p = RandomPixels(400 * 300, colors, rng, smooth);
      TGIFImage image;
      test::AddFrame(image, 400, 300, colors, p);
      const Bytes file = test::SaveBytes(image);
      // With a single frame, everything from its data up to the trailer belongs to it, which
      // matches the range GiflibImageData returns.
      const Bytes ours(file.begin() + test::FirstImageDataOffset(file), file.end() - 1);
      EXPECT_EQ(ours, GiflibImageData(p, 400, 300, colors)) << colors << " smooth " << smooth;
    }
  }
}

}  // namespace
}  // namespace qv
