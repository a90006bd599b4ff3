// Rendering of small animations against giflib's decode composited by the test's reference:
// each disposal method, transparency, interlace, local and global maps, frames off the screen.
#include <gtest/gtest.h>

#include <random>

#include "recording/gif/gif_compositor.h"
#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/giflib_animation.h"

namespace qv {
namespace {

using test::GiflibAnimation;
using test::GiflibFrame;

// TColor keeps blue in the high byte and a pixel keeps red there, so both constants are the same
// colour: red $11, green $22, blue $33.
constexpr TColor Background = 0x00332211;
constexpr uint32_t BackgroundPixel = 0xFF112233;

const std::vector<GifColorType> Global = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {9, 9, 9}};

// The pixels come from a seeded mt19937, whose sequence the C++ standard fixes, so a failure
// repeats on every platform. The caller keeps colors within the size of the table the frame uses,
// as each value is an index into it.
GiflibFrame Frame(int left, int top, int width, int height, int disposal, int transparent,
                  unsigned seed, int colors = 5) {
  GiflibFrame f;
  f.Left = left, f.Top = top, f.Width = width, f.Height = height;
  f.Disposal = disposal;
  f.Transparent = transparent;
  std::mt19937 rng(seed);
  for (int i = 0; i < width * height; ++i) f.Pixels.push_back(rng() % colors);
  return f;
}

struct Case {
  const char* Name;
  GiflibAnimation Animation;
};

// The order of the frames is the substance of each case, because a frame's disposal takes effect
// when the next one is rendered. The last frame's disposal therefore has no visible effect within
// a single pass.
std::vector<Case> Cases() {
  // Its pixels are limited to three values because its local table has three entries.
  GiflibFrame interlaced = Frame(1, 0, 7, 11, DISPOSE_DO_NOT, 2, 7, 3);
  interlaced.Interlace = true;
  interlaced.Local = {{1, 2, 3}, {40, 50, 60}, {200, 100, 0}};
  GiflibFrame noControl = Frame(2, 2, 3, 3, 0, NO_TRANSPARENT_COLOR, 8);
  noControl.Control = false;
  return {
      {"KeepThenBackground",
       {8,
        6,
        4,
        Global,
        {Frame(0, 0, 8, 6, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 1),
         Frame(2, 1, 4, 3, DISPOSE_BACKGROUND, 1, 2), Frame(1, 1, 3, 4, DISPOSE_DO_NOT, 0, 3),
         Frame(0, 0, 2, 2, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 4)}}},
      {"PreviousAfterEachDisposal",
       {8,
        6,
        4,
        Global,
        {Frame(0, 0, 8, 6, DISPOSE_DO_NOT, 4, 1), Frame(2, 1, 4, 3, DISPOSE_PREVIOUS, 1, 2),
         Frame(3, 2, 5, 4, DISPOSE_BACKGROUND, 0, 3), Frame(0, 0, 6, 5, DISPOSE_PREVIOUS, 3, 4),
         Frame(1, 1, 4, 4, DISPOSE_PREVIOUS, 2, 5), Frame(0, 3, 8, 3, DISPOSE_DO_NOT, 1, 6),
         noControl}}},
      // Disposal values beyond the four known ones leave the frame in place.
      {"UnknownDisposal",
       {6,
        4,
        0,
        Global,
        {Frame(0, 0, 6, 4, 6, NO_TRANSPARENT_COLOR, 1), Frame(1, 1, 3, 2, 7, 0, 2),
         Frame(0, 0, 4, 4, 5, 1, 3)}}},
      {"PreviousOnTheFirstFrame",
       {6,
        6,
        0,
        Global,
        {Frame(1, 1, 4, 4, DISPOSE_PREVIOUS, 2, 1), Frame(0, 0, 3, 3, DISPOSE_PREVIOUS, 1, 2),
         Frame(2, 2, 4, 4, DISPOSE_DO_NOT, 0, 3)}}},
      {"InterlacedWithLocalMap",
       {9, 12, 1, Global, {Frame(0, 0, 9, 12, DISPOSE_BACKGROUND, 0, 1), interlaced}}},
      // giflib keeps the declared screen; our reader widens it to the frames, and both must
      // agree on the declared part.
      {"FrameOffTheScreen",
       {6,
        5,
        0,
        Global,
        {Frame(0, 0, 6, 5, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 1),
         Frame(4, 3, 5, 4, DISPOSE_BACKGROUND, 1, 2), Frame(5, 0, 3, 9, DISPOSE_DO_NOT, 0, 3)}}},
  };
}

// The loops run over the size giflib composed, not over our screen, which may be larger. The
// counter rises only on a mismatch, so each frame reports its first five wrong pixels and a
// shifted picture does not flood the log.
void ExpectSame(const TPixelSurface& ours, const test::GiflibComposite& theirs, int frame) {
  int wrong = 0;
  for (int y = 0; y < theirs.Height; ++y) {
    for (int x = 0; x < theirs.Width; ++x) {
      const uint32_t expected = theirs.Frames[frame][y * theirs.Width + x];
      if (ours.At(x, y) != expected && wrong++ < 5) {
        ADD_FAILURE() << "frame " << frame << " at (" << x << ", " << y << "): " << std::hex
                      << ours.At(x, y) << " instead of " << expected;
      }
    }
  }
}

TEST(GIFCompositor, EveryFrameAsGiflibComposesIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> file = test::WriteWithGiflib(c.Animation);
    const test::GiflibComposite theirs = test::CompositeWithGiflib(file, BackgroundPixel);
    TGIFImage image;
    TMemoryByteStream stream(file);
    image.LoadFromStream(stream);
    ASSERT_EQ(image.Images().Count(), static_cast<int>(theirs.Frames.size()));
    // Our screen must be at least as wide as the reference, or the comparison would read beyond
    // its rows.
    ASSERT_GE(image.Width(), theirs.Width);
    TGIFCompositor compositor(image, Background, true);
    // The second pass starts from the state the last frame left behind. It matches only if Reset
    // drops the picture, the pending disposal and any saved area.
    for (int pass = 0; pass < 2; ++pass) {
      compositor.Reset();
      for (int i = 0; i < image.Images().Count(); ++i) {
        compositor.Render(i);
        ExpectSame(compositor.Screen(), theirs, i);
      }
    }
  }
}

// A screen made smaller than the frames after loading: everything is drawn inside it.
TEST(GIFCompositor, ClipsFramesToAScreenSmallerThanThem) {
  // The second frame covers 3 to 7 both ways. On a screen of 4 x 5 just its pixels (3,3) and (3,4)
  // remain, so drawing, clearing and restoring all have to be clipped.
  GiflibAnimation a{8,
                    8,
                    0,
                    Global,
                    {Frame(0, 0, 8, 8, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 1),
                     Frame(3, 3, 5, 5, DISPOSE_PREVIOUS, 1, 2)}};
  const std::vector<uint8_t> file = test::WriteWithGiflib(a);
  const test::GiflibComposite full = test::CompositeWithGiflib(file, BackgroundPixel);
  TGIFImage image;
  TMemoryByteStream stream(file);
  image.LoadFromStream(stream);
  // The size is changed before the compositor is built, which takes its screen size from the
  // header.
  image.Header().SetWidth(4);
  image.Header().SetHeight(5);
  TGIFCompositor compositor(image, Background, true);
  ASSERT_EQ(compositor.Screen().Width(), 4);
  for (int i = 0; i < 2; ++i) {
    compositor.Render(i);
    // The reference is still 8 pixels wide, so its rows are 8 apart while ours are 4.
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(compositor.Screen().At(x, y), full.Frames[i][y * 8 + x]);
    }
  }
}

// A hostile file may declare a screen of no width or no height: nothing is drawn or
// restored, and no row of the empty screen is addressed.
TEST(GIFCompositor, AScreenWithoutWidthOrHeightDrawsNothing) {
  GiflibAnimation a{8,
                    8,
                    0,
                    Global,
                    {Frame(0, 0, 8, 8, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 1),
                     Frame(2, 2, 4, 4, DISPOSE_PREVIOUS, 1, 2)}};
  const std::vector<uint8_t> file = test::WriteWithGiflib(a);
  for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
    TGIFImage image;
    TMemoryByteStream stream(file);
    image.LoadFromStream(stream);
    image.Header().SetWidth(w);
    image.Header().SetHeight(h);
    TGIFCompositor compositor(image, Background, true);
    // Frames 0, 1, 0 are rendered, so the second call has to clear frame 0 and the third has to
    // dispose of frame 1, which asks for the previous picture. LastFrame still moves on although
    // there is nothing to draw on.
    for (int i = 0; i < 3; ++i) compositor.Render(i % 2);
    EXPECT_EQ(compositor.LastFrame(), 0) << w << "x" << h;
  }
}

TEST(GIFCompositor, WithoutTransparencyTransparentPixelsShowTheirColour) {
  GiflibAnimation a{3, 1, 0, Global, {Frame(0, 0, 3, 1, DISPOSE_DO_NOT, 1, 0)}};
  // Index 1 is both green in the global table and the transparent index, so the middle pixel shows
  // which rule was applied.
  a.Frames[0].Pixels = {0, 1, 2};
  const std::vector<uint8_t> file = test::WriteWithGiflib(a);
  TGIFImage image;
  TMemoryByteStream stream(file);
  image.LoadFromStream(stream);
  TGIFCompositor opaque(image, Background, false);
  opaque.Render(0);
  EXPECT_EQ(opaque.Screen().At(1, 0), 0xFF00FF00u);
  TGIFCompositor transparent(image, Background, true);
  transparent.Render(0);
  EXPECT_EQ(transparent.Screen().At(1, 0), BackgroundPixel);
}

// What lay under the image shows where a frame is cleared; a jump to a frame whose saved
// picture was never taken leaves the screen as it is.
TEST(GIFCompositor, ClearsToTheUnderlayAndRestoresOnlyWhatItSaved) {
  GiflibAnimation a{2,
                    1,
                    0,
                    Global,
                    {Frame(0, 0, 2, 1, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 0),
                     Frame(0, 0, 1, 1, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 0)}};
  // Both pixels start red, and the second frame draws blue over the left one alone. The right
  // pixel is then left to show what clearing put there.
  a.Frames[0].Pixels = {0, 0};
  a.Frames[1].Pixels = {2};
  const std::vector<uint8_t> file = test::WriteWithGiflib(a);
  TGIFImage image;
  TMemoryByteStream stream(file);
  image.LoadFromStream(stream);
  TPixelSurface under(2, 1);
  under.At(0, 0) = 0xFF010203;
  under.At(1, 0) = 0xFF040506;
  TGIFCompositor compositor(image, Background, true);
  // The underlay appears on the screen at once, before any frame is rendered.
  compositor.SetUnderlay(under.View());
  EXPECT_EQ(compositor.Screen().At(1, 0), 0xFF040506u);
  compositor.Render(0);
  EXPECT_EQ(compositor.Screen().At(1, 0), 0xFFFF0000u);
  compositor.Render(1);
  EXPECT_EQ(compositor.Screen().At(0, 0), 0xFF0000FFu);
  // The cleared pixel gets the underlay's own value for that place, not the background colour.
  EXPECT_EQ(compositor.Screen().At(1, 0), 0xFF040506u);
  // An index past the last frame is ignored and does not even dispose of the frame on screen.
  compositor.Render(99);  // nothing drawn, the last frame kept
  EXPECT_EQ(compositor.Screen().At(0, 0), 0xFF0000FFu);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A 4 x 2 frame of a colour no web-palette entry holds, its first pixel transparent.
void MakeOffPaletteFrame(TGIFImage& image) {
  // Web-palette channels are multiples of $33 (51). Dividing 10, 100 and 200 by 51 leaves 10, 49
  // and 47, so no channel of this colour can pass for a palette entry.
  const TGIFColor colors[] = {{0, 0, 0}, {10, 100, 200}};
  image.GlobalColorMap().ImportColorMap(colors, 2);
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetFrameBounds(0, 0, 4, 2);
  for (int64_t p = 0; p < frame->DataSize(); ++p) frame->Data()[p] = p == 0 ? 0 : 1;
  // The extension is given its frame's address before the frame moves into the image. Moving the
  // unique_ptr leaves the frame where it is, so that address stays good.
  auto gce = std::make_unique<TGIFGraphicControlExtension>(frame.get());
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(0);
  frame->Extensions().Add(std::move(gce));
  image.Add(std::move(frame));
}

// With dithering asked for (always, or on a paletted display) the picture shows the frame's
// dithered rendering, web-palette colours only; transparency still comes from the frame.
TEST(GIFCompositor, ShowsTheDitheredRenderingWhenTheImageDithers) {
  struct Case {
    TGIFDrawOptions Options;
    bool Paletted;
    bool Dithered;
  };
  // goDither alone dithers on any display, while goAutoDither limits it to a paletted one. A
  // paletted display without goDither does not dither.
  const Case cases[] = {
      {{goDither}, false, true},
      {{goDither, goAutoDither}, false, false},
      {{goDither, goAutoDither}, true, true},
      {{}, true, false},
  };
  // DisplayIsPaletted is global, so its value is put back at the end for the tests that follow.
  // The checks between are EXPECTs, which carry on after a failure and so still reach that line.
  const bool paletted = DisplayIsPaletted;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Paletted << c.Dithered);
    DisplayIsPaletted = c.Paletted;
    TGIFImage image;
    MakeOffPaletteFrame(image);
    // The options are set before the compositor is built and the first frame rendered.
    image.SetDrawOptions(c.Options);
    TGIFCompositor compositor(image, Background, true);
    compositor.Render(0);
    const TPixelSurface& screen = compositor.Screen();
    EXPECT_EQ(screen.At(0, 0), BackgroundPixel);
    const TGIFBitmap* dithered = image.Images().GetImage(0)->Bitmap();
    // Pixel 0 is the transparent one and was checked above. The others are numbered row by row, so
    // pixel 5 is at x 1, y 1.
    for (int p = 1; p < 8; ++p) {
      const int x = p % 4, y = p / 4;
      const uint32_t pixel = screen.At(x, y);
      if (c.Dithered) {
        const TGIFRGBQuad& q = dithered->ColorTable[dithered->ScanLine(y)[x]];
        EXPECT_EQ(pixel, MakePixel(0xFF, q.Red, q.Green, q.Blue)) << p;
        // Remainders cannot be negative, so a sum of zero means that every channel is a multiple
        // of $33.
        EXPECT_EQ(PixelRed(pixel) % 0x33 + PixelGreen(pixel) % 0x33 + PixelBlue(pixel) % 0x33, 0u);
      } else {
        EXPECT_EQ(pixel, MakePixel(0xFF, 10, 100, 200)) << p;
      }
    }
  }
  DisplayIsPaletted = paletted;
}

// Without transparency what lay under the image still shows where no frame drew, while a
// frame's area cleared for the next one shows the background colour.
TEST(GIFCompositor, AnOpaquePlayStartsOnTheUnderlayAndClearsToTheBackground) {
  GiflibAnimation a{2,
                    1,
                    0,
                    Global,
                    {Frame(0, 0, 1, 1, DISPOSE_BACKGROUND, NO_TRANSPARENT_COLOR, 0),
                     Frame(1, 0, 1, 1, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 0)}};
  // Each frame covers one pixel: red on the left, to be cleared, then blue on the right.
  a.Frames[0].Pixels = {0};
  a.Frames[1].Pixels = {2};
  const std::vector<uint8_t> file = test::WriteWithGiflib(a);
  TGIFImage image;
  TMemoryByteStream stream(file);
  image.LoadFromStream(stream);
  TPixelSurface under(2, 1);
  under.View().Fill(0xFF040506);
  TGIFCompositor compositor(image, Background, false);
  compositor.SetUnderlay(under.View());
  compositor.Render(0);
  EXPECT_EQ(compositor.Screen().At(0, 0), 0xFFFF0000u);
  // No frame has drawn here yet, so the underlay shows even though transparency is off.
  EXPECT_EQ(compositor.Screen().At(1, 0), 0xFF040506u);
  compositor.Render(1);
  // The same clearing that brings back the underlay in a transparent play fills with the
  // background colour here.
  EXPECT_EQ(compositor.Screen().At(0, 0), BackgroundPixel);
  EXPECT_EQ(compositor.Screen().At(1, 0), 0xFF0000FFu);
}

}  // namespace
}  // namespace qv
