// Frames from bitmaps and back, masks, Crop and Merge.
#include <gtest/gtest.h>

#include "platform/graphics/graphic_errors.h"
#include "recording/gif/bitmap_pixel_format.h"
#include "recording/gif/frame_conversion.h"
#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/color_test_support.h"
#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/error_of.h"

namespace qv {
namespace {

using test::Bytes;

// Fixes the exception type, so a test passes only the action and compares the message it gets
// back.
const auto ErrorOf = &test::ErrorOf<GIFException>;

// Returns a copy, which stays valid when the frame is later changed or merged.
Bytes PixelsOf(const TGIFSubImage& frame) {
  return Bytes(frame.Data(), frame.Data() + frame.DataSize());
}

// An 8-bit bitmap of the given indices and a grey colour table of Colors entries.
TGIFBitmap Indexed(int w, int h, const Bytes& indices, int colors) {
  // The grey level equals the index, so a test can read colours straight from the pixel values.
  // The caller must supply w * h indices and at most 256 colours, as the level is cut to a byte.
  TGIFBitmap b(w, h, pf8bit);
  for (int i = 0; i < colors; ++i) {
    const auto v = static_cast<uint8_t>(i);
    b.ColorTable.push_back(TGIFRGBQuad{v, v, v, 0});
  }
  // Rows go through ScanLine one by one, so the source stays tightly packed whatever the bitmap's
  // row stride is.
  for (int y = 0; y < h; ++y) std::copy_n(indices.begin() + y * w, w, b.ScanLine(y));
  return b;
}

class FrameConversionTest : public ::testing::Test {
 protected:
  TGIFSubImage& NewFrame() {
    // Frames made here know the image and use its settings but are not in its list; the fixture
    // owns them. Holding them by pointer keeps earlier references valid when the vector grows.
    Frames.push_back(std::make_unique<TGIFSubImage>(&Image));
    return *Frames.back();
  }
  // Declared before Frames, so it is destroyed after them and no frame outlives the image it
  // points to.
  TGIFImage Image;
  std::vector<std::unique_ptr<TGIFSubImage>> Frames;
};

TEST_F(FrameConversionTest, An8BitBitmapKeepsItsIndicesAndAll256Colours) {
  Bytes indices(6 * 4);
  // Gives 24 distinct indices from 0 to 253, which shows that high values are neither renumbered
  // nor cut.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i * 11);
  TGIFSubImage& frame = NewFrame();
  frame.Assign(Indexed(6, 4, indices, 256).View());
  EXPECT_EQ(frame.Width(), 6);
  EXPECT_EQ(frame.Height(), 4);
  EXPECT_EQ(frame.ColorMap().Count(), 256);
  EXPECT_EQ(PixelsOf(frame), indices);
  EXPECT_EQ(Image.Width(), 6);  // the screen grew with it
}

TEST_F(FrameConversionTest, TrueColourIsReducedWithTheImagesSettings) {
  const TPixelSurface source = test::DesktopLike(40, 30, 3);
  Image.SetColorReduction(rmNetscape);
  Image.SetDitherMode(dmFloydSteinberg);
  TGIFSubImage& frame = NewFrame();
  frame.Assign(TGIFBitmapView::FromPixels(source.View()));
  ASSERT_EQ(frame.ColorMap().Count(), 256);
  const TGIFPaletteEntries web = WebPaletteColors();
  // The web colours fill the first 216 entries in their usual order. The map still counts 256, so
  // the pixels are checked separately for staying below 216.
  for (int i = 0; i < 216; ++i) ASSERT_EQ(frame.ColorMap().Data()[i], web[i]);
  for (uint8_t p : PixelsOf(frame)) ASSERT_LT(p, 216);

  Image.SetColorReduction(rmQuantize);
  Image.SetReductionBits(4);
  TGIFSubImage& quantized = NewFrame();
  quantized.Assign(TGIFBitmapView::FromPixels(source.View()));
  // Four reduction bits allow 2^4 = 16 colours.
  for (uint8_t p : PixelsOf(quantized)) ASSERT_LT(p, 16);
}

TEST_F(FrameConversionTest, NoneBuildsTheMapFromThePixelsInOrderOfAppearance) {
  Image.SetColorReduction(rmNone);
  const uint32_t c[] = {test::Rgb(9, 8, 7), test::Rgb(200, 100, 0), test::Rgb(1, 2, 3)};
  // Colour 0 repeats before colour 1 appears, so a map that added an entry per pixel would be
  // noticed. As the colours are numbered by first use, this array is also the expected pixel data.
  const int order[] = {0, 0, 1, 0, 2, 1, 2, 2};
  const TPixelSurface source =
      test::MakeImage(4, 2, [&](int x, int y) { return c[order[y * 4 + x]]; });
  TGIFSubImage& frame = NewFrame();
  frame.Assign(TGIFBitmapView::FromPixels(source.View()));
  ASSERT_EQ(frame.ColorMap().Count(), 3);
  EXPECT_EQ(frame.ColorMap().GetColor(0), 0x00070809u);  // $00BBGGRR
  EXPECT_EQ(frame.ColorMap().GetColor(1), 0x000064C8u);
  EXPECT_EQ(PixelsOf(frame), (Bytes{0, 0, 1, 0, 2, 1, 2, 2}));

  // 30 * 10 = 300 different colours, more than the 256 a map can hold.
  const TPixelSurface many =
      test::MakeImage(30, 10, [](int x, int y) { return test::Rgb(x, y, 0); });
  TGIFSubImage& overflow = NewFrame();
  EXPECT_EQ(ErrorOf([&] { overflow.Assign(TGIFBitmapView::FromPixels(many.View())); }),
            "Color table overflow");
  EXPECT_EQ(overflow.ColorMap().Count(), 256);  // the pixels converted so far stay
}

TEST_F(FrameConversionTest, FourAndOneBitPixelsComeFromTheHighBitsFirst) {
  TGIFBitmap four(3, 1, pf4bit);
  four.ColorTable.resize(16);
  // 0x5A holds pixels 5 and 10; of 0xC0 only the high half, 12, belongs to the three-pixel row.
  four.ScanLine(0)[0] = 0x5A;
  four.ScanLine(0)[1] = 0xC0;
  TGIFSubImage& frame = NewFrame();
  frame.Assign(four.View());
  EXPECT_EQ(PixelsOf(frame), (Bytes{5, 10, 12}));
  EXPECT_EQ(frame.ColorMap().Count(), 16);

  TGIFBitmap one(9, 1, pf1bit);
  one.ColorTable.resize(2);
  // 0x81 sets pixels 0 and 7, and the top bit of the next byte is pixel 8, the last one of the
  // row.
  one.ScanLine(0)[0] = 0x81;
  one.ScanLine(0)[1] = 0x80;
  TGIFSubImage& mono = NewFrame();
  mono.Assign(one.View());
  EXPECT_EQ(PixelsOf(mono), (Bytes{1, 0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(FrameConversionTest, ReportsConversionProgress) {
  std::vector<std::tuple<TProgressStage, int, std::string>> events;
  Image.OnProgress = [&](TGIFPersistent*, TProgressStage stage, int percent, bool, const TGIFRect&,
                         const std::string& message) {
    events.emplace_back(stage, percent, message);
  };
  TGIFSubImage& frame = NewFrame();
  // One pixel per row makes 70 rows. Progress comes every 32 rows and is rounded to the nearest
  // percent: 32 of 70 is 45.7 and reported as 46, 64 of 70 is 91.4 and reported as 91.
  frame.Assign(Indexed(1, 70, Bytes(70, 0), 2).View());
  using E = std::tuple<TProgressStage, int, std::string>;
  EXPECT_EQ(events, (std::vector<E>{{psStarting, 0, "Converting..."},
                                    {psRunning, 0, "Converting..."},
                                    {psRunning, 46, "Converting..."},  // 32 of 70
                                    {psRunning, 91, "Converting..."},  // 64 of 70
                                    {psEnding, 100, "Converting..."}}));
  events.clear();
  Image.SetColorReduction(rmNone);
  // Red counts to 255 and green then steps to 1, so all 300 pixels differ and the conversion fails
  // within its only row.
  const TPixelSurface many =
      test::MakeImage(300, 1, [](int x, int) { return test::Rgb(x % 256, x / 256, 0); });
  EXPECT_THROW(NewFrame().Assign(TGIFBitmapView::FromPixels(many.View())), GIFException);
  ASSERT_FALSE(events.empty());
  // The closing event arrives even when the conversion throws, but with 0 percent instead of 100,
  // so a progress display can always be taken down.
  EXPECT_EQ(events.back(), (E{psEnding, 0, "Converting..."}));
}

TEST_F(FrameConversionTest, ReductionFailuresAreErrors) {
  Image.SetDitherMode(static_cast<TDitherMode>(7));  // the one value past the modes
  const TPixelSurface source = test::Gradient(3, 3);
  // Names the exception type itself, because this failure is not a GIFException and the shortcut
  // above would not catch it.
  EXPECT_EQ(test::ErrorOf<EInvalidGraphicOperation>(
                [&] { NewFrame().Assign(TGIFBitmapView::FromPixels(source.View())); }),
            "Scan line index out of range");
}

TEST_F(FrameConversionTest, PaletteReductionWithoutAPaletteStillMakesFrames) {
  // No palette is ever given to the image, yet Add must succeed and leave a map with entries.
  Image.SetColorReduction(rmPalette);
  const TPixelSurface source = test::DesktopLike(30, 20, 5);
  const int index = Image.Add(TGIFBitmapView::FromPixels(source.View()));
  EXPECT_EQ(index, 0);
  EXPECT_GT(Image.Images().GetImage(0)->ColorMap().Count(), 0);
}

TEST_F(FrameConversionTest, AddAppendsAConvertedFrameOrNothing) {
  const TPixelSurface source = test::Gradient(20, 10);
  EXPECT_EQ(Image.Add(TGIFBitmapView::FromPixels(source.View())), 0);
  EXPECT_EQ(Image.Add(Indexed(20, 10, Bytes(200, 1), 2).View()), 1);
  EXPECT_EQ(Image.Images().Count(), 2);
  Image.SetColorReduction(rmNone);
  // 900 random colours overflow the map, and 30x30 is larger than the 20x10 screen, so a screen
  // that had grown before the failure would show in the sizes checked below.
  const TPixelSurface many = test::Noise(30, 30, 1);
  EXPECT_THROW(Image.Add(TGIFBitmapView::FromPixels(many.View())), GIFException);
  EXPECT_EQ(Image.Images().Count(), 2);
  // Nor does a failed Add leave a larger screen behind, also for the first frame.
  EXPECT_EQ(Image.Width(), 20);
  EXPECT_EQ(Image.Height(), 10);
  // With no earlier frame the screen must return to 0x0, not to some former size.
  TGIFImage fresh;
  fresh.SetColorReduction(rmNone);
  EXPECT_THROW(fresh.Add(TGIFBitmapView::FromPixels(many.View())), GIFException);
  EXPECT_EQ(fresh.Width(), 0);
  EXPECT_EQ(fresh.Height(), 0);
}

TEST_F(FrameConversionTest, TheRenderedBitmapGivesBackTheFrame) {
  // Single pixels, columns and rows, and long thin shapes: widths such as 1, 3 and 50 also
  // exercise rows whose length is not a multiple of four.
  for (const auto& [W, H] :
       std::vector<std::pair<int, int>>{{1, 1}, {1, 50}, {50, 1}, {640, 3}, {3, 480}}) {
    const TPixelSurface source = test::MakeImage(W, H, [](int x, int y) {
      // 16 reds times 16 greens give the limit of 256 colours, so no pixel may change its colour
      // on the way.
      return test::Rgb(x % 16 * 16, y % 16 * 16, 77);  // at most 256 colours: kept exactly
    });
    const TGIFBitmap converted = ConvertBitmapTo8Bit(TGIFBitmapView::FromPixels(source.View()));
    TGIFSubImage& frame = NewFrame();
    frame.Assign(converted.View());
    const TGIFBitmap* rendered = frame.Bitmap();
    ASSERT_TRUE(rendered);
    EXPECT_TRUE(frame.HasBitmap());
    // The second call returns the same pointer, so the rendering is cached and not made anew.
    EXPECT_EQ(frame.Bitmap(), rendered);  // kept
    EXPECT_EQ(test::IndicesOf(*rendered), PixelsOf(frame));
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        ASSERT_EQ(test::TableColor(*rendered, rendered->ScanLine(y)[x]),
                  test::ColorAt(source.View(), x, y));
      }
    }
    TGIFSubImage& again = NewFrame();
    // Assigning the rendering to a fresh frame must return the same indices, not merely the same
    // colours.
    again.Assign(rendered->View());
    EXPECT_EQ(PixelsOf(again), PixelsOf(frame));
    EXPECT_FALSE(frame.Mask());
  }
  EXPECT_FALSE(NewFrame().Bitmap());  // an empty frame
}

TEST_F(FrameConversionTest, ChangesDropTheRenderedBitmap) {
  TGIFSubImage* frame = test::AddFrame(Image, 4, 2, 4, Bytes(8, 1));
  ASSERT_TRUE(frame->Bitmap());
  // Colours are written $00BBGGRR, so 0x0000FF is pure red, as the table entry shows after the
  // next rendering.
  frame->ColorMap().SetColor(1, 0x0000FF);
  EXPECT_FALSE(frame->HasBitmap());
  // This call to Bitmap renders again, so the width change that follows has a bitmap to drop.
  EXPECT_EQ(test::TableColor(*frame->Bitmap(), 1), (TGIFColor{255, 0, 0}));
  frame->SetWidth(5);
  EXPECT_FALSE(frame->HasBitmap());
  // Setting the flag to true makes the rendering at once, and false throws it away.
  frame->SetHasBitmap(true);
  EXPECT_TRUE(frame->HasBitmap());
  frame->SetHasBitmap(false);
  EXPECT_FALSE(frame->HasBitmap());
}

TGIFGraphicControlExtension& MakeTransparent(TGIFSubImage& frame, int index) {
  auto extension = std::make_unique<TGIFGraphicControlExtension>(&frame);
  // The reference is taken before the pointer is moved into the list. Only ownership moves, the
  // object stays where it is, so the reference remains good as long as the frame keeps the
  // extension.
  TGIFGraphicControlExtension& gce = *extension;
  frame.Extensions().Add(std::move(extension));
  gce.SetTransparent(true);
  gce.SetTransparentColorIndex(static_cast<uint8_t>(index));
  return gce;
}

TEST_F(FrameConversionTest, SettingTheBitmapDropsTheRenderingAndTakesTheNewPixels) {
  TGIFSubImage* frame = test::AddFrame(Image, 2, 1, 4, Bytes{1, 2});
  ASSERT_TRUE(frame->Bitmap());
  // A null bitmap only discards the rendering; the frame's own pixels survive.
  frame->SetBitmap(nullptr);
  EXPECT_FALSE(frame->HasBitmap());
  EXPECT_EQ(PixelsOf(*frame), (Bytes{1, 2}));
  const TGIFBitmap replacement = Indexed(3, 1, Bytes{5, 6, 7}, 8);
  // SetBitmap takes a pointer to a view, so both the view and the bitmap behind it are named
  // variables that outlive the call.
  const TGIFBitmapView view = replacement.View();
  frame->SetBitmap(&view);
  EXPECT_EQ(frame->Width(), 3);
  EXPECT_EQ(PixelsOf(*frame), (Bytes{5, 6, 7}));
  EXPECT_EQ(test::IndicesOf(*frame->Bitmap()), (Bytes{5, 6, 7}));
}

TEST_F(FrameConversionTest, TheMaskMarksTheTransparentPixels) {
  // 17 wide: rows of 4 bytes (two 16-bit words), leftmost pixel in the top bit.
  Bytes pixels(17 * 2, 1);
  pixels[0] = 3;
  pixels[16] = 3;
  pixels[17 + 9] = 3;
  TGIFSubImage* frame = test::AddFrame(Image, 17, 2, 4, pixels);
  MakeTransparent(*frame, 3);
  ASSERT_TRUE(frame->Bitmap());
  const TGIFMask* mask = frame->Mask();
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->RowBytes(), 4);
  // Row 0 has pixel 0 in the top bit of byte 0 and pixel 16 in the top bit of byte 2. Pixel 9 of
  // row 1 is the second bit of that row's byte 1, 0x40. The last byte of each row is padding.
  EXPECT_EQ(mask->Bits(), (Bytes{0x80, 0x00, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00}));
  EXPECT_TRUE(frame->EnsureMask());

  TGIFSubImage* opaque = test::AddFrame(Image, 3, 3, 4, Bytes(9, 1));
  MakeTransparent(*opaque, 2);
  EXPECT_FALSE(opaque->EnsureMask());  // no pixel of the transparent index: no mask
  EXPECT_TRUE(opaque->HasBitmap());
}

TEST_F(FrameConversionTest, AFailedRenderingLeavesTheMaskToTheNextOne) {
  TGIFSubImage* frame = test::AddFrame(Image, 3, 1, 4, Bytes{1, 3, 1});
  MakeTransparent(*frame, 3);
  Image.OnProgress = [](TGIFPersistent*, TProgressStage stage, int, bool, const TGIFRect&,
                        const std::string&) {
    // Throwing at psRunning stops the work after it has begun, when partial results could
    // otherwise be left behind.
    if (stage == psRunning) throw std::runtime_error("disk full");
  };
  EXPECT_THROW(frame->Bitmap(), std::runtime_error);
  EXPECT_FALSE(frame->HasBitmap());
  Image.OnProgress = nullptr;
  // With the handler gone the rendering is made afresh, and the mask must come with it although
  // the first attempt failed.
  ASSERT_TRUE(frame->Bitmap());
  ASSERT_TRUE(frame->Mask());
  EXPECT_TRUE(frame->Mask()->Transparent(1, 0));
  EXPECT_FALSE(frame->Mask()->Transparent(0, 0));
}

TEST_F(FrameConversionTest, AProgressHandlerMayAbortARendering) {
  TGIFSubImage* frame = test::AddFrame(Image, 2, 1, 2, Bytes{0, 1});
  Image.OnProgress = [](TGIFPersistent*, TProgressStage stage, int, bool, const TGIFRect&,
                        const std::string&) {
    // Unlike other exceptions, EAbort does not reach the caller: the rendering is given up quietly
    // and Bitmap returns null. Nothing is remembered, so a later call may succeed.
    if (stage == psRunning) throw EAbort();
  };
  EXPECT_EQ(frame->Bitmap(), nullptr);
  EXPECT_FALSE(frame->HasBitmap());
  Image.OnProgress = nullptr;
  EXPECT_NE(frame->Bitmap(), nullptr);
}

TEST_F(FrameConversionTest, AfterANewPaletteRenderingsAskForARedraw) {
  TGIFSubImage* frame = test::AddFrame(Image, 2, 1, 2, Bytes{0, 1});
  std::vector<bool> redraws;
  Image.OnProgress = [&](TGIFPersistent*, TProgressStage stage, int, bool redraw, const TGIFRect&,
                         const std::string&) {
    // Only the closing event is recorded, giving one entry for each rendering or conversion.
    if (stage == psEnding) redraws.push_back(redraw);
  };
  int changes = 0;
  Image.OnChange = [&](TGIFPersistent*) { ++changes; };
  ASSERT_TRUE(frame->Bitmap());
  EXPECT_EQ(redraws, std::vector<bool>{false});
  EXPECT_EQ(changes, 0);
  // Without this the cached bitmap would be returned, no rendering would run and the changed
  // palette would go unreported.
  frame->DropBitmap();
  Image.SetPaletteModified(true);
  ASSERT_TRUE(frame->Bitmap());
  EXPECT_EQ(redraws, (std::vector<bool>{false, true}));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(Image.PaletteModified());  // told once
  // A conversion asks for the redraw too, and signals no change of its own.
  Image.SetPaletteModified(true);
  frame->Assign(Indexed(2, 1, Bytes{1, 0}, 2).View());
  EXPECT_EQ(redraws.back(), true);
  EXPECT_EQ(changes, 1);
}

TEST_F(FrameConversionTest, APalettedDisplayGetsADitheredWebRendering) {
  Image.SetDrawOptions(TGIFDrawOptions{goDither});
  ASSERT_TRUE(Image.ShouldDither());
  Bytes pixels(12 * 5);
  // Indices 0 to 6 repeat every 7 pixels while a row has 12, so the transparent pixels stand in
  // different columns from row to row.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 7);
  TGIFSubImage* frame = test::AddFrame(Image, 12, 5, 7, pixels);
  frame->ColorMap().SetColor(6, 0x00FF00);  // green, the transparent colour
  MakeTransparent(*frame, 6);
  const TGIFBitmap* rendered = frame->Bitmap();
  ASSERT_TRUE(rendered);
  const TGIFPaletteEntries web = WebPaletteColors();
  for (int i = 0; i < 216; ++i) ASSERT_EQ(test::TableColor(*rendered, i), web[i]);
  const TGIFMask* mask = frame->Mask();
  ASSERT_TRUE(mask);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool transparent = pixels[y * 12 + x] == 6;
      ASSERT_EQ(mask->Transparent(x, y), transparent);
      const int index = rendered->ScanLine(y)[x];
      ASSERT_LT(index, 216);
      if (transparent) {
        // Web indices are 36 * red + 6 * green + blue with steps from 0 to 5, so pure green is 30.
        // Getting exactly 30 each time also shows that error from the neighbours never shifts a
        // transparent pixel.
        ASSERT_EQ(index, 36 * 0 + 6 * 5 + 0);  // the web colour of pure green
      }
    }
  }
}

TEST_F(FrameConversionTest, ATransparentBitmapGetsATransparentColour) {
  // 3 colours of which one is unused: optimising drops it, black is added for the mask.
  TGIFBitmap b = Indexed(4, 2, Bytes{0, 1, 1, 0, 1, 1, 0, 0}, 3);
  TGIFMask mask(4, 2);
  // These pixels were 1 and 0 before, and both colours are still used elsewhere. Two colours
  // therefore remain after optimising, and the added black gets index 2.
  mask.SetTransparent(1, 0);
  mask.SetTransparent(3, 1);
  TGIFBitmapView view = b.View();
  // The view only points to the mask, so the mask must live until Assign is done.
  view.Mask = &mask;
  TGIFSubImage& frame = NewFrame();
  frame.Assign(view);
  ASSERT_TRUE(frame.Transparent());
  ASSERT_EQ(frame.ColorMap().Count(), 3);
  const int t = frame.GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(t, 2);
  EXPECT_EQ(frame.ColorMap().GetColor(t), 0u);
  EXPECT_EQ(frame.Pixels(1, 0), t);
  EXPECT_EQ(frame.Pixels(3, 1), t);
  // Grey 0 is black as well, like the transparent entry. Only the index tells the two apart, so an
  // opaque black pixel must not share it.
  EXPECT_NE(frame.Pixels(0, 0), t);

  // A mask that marks no pixel must not make the frame transparent.
  TGIFMask none(4, 2);
  view.Mask = &none;
  TGIFSubImage& plain = NewFrame();
  plain.Assign(view);
  EXPECT_FALSE(plain.Transparent());
  EXPECT_EQ(plain.ColorMap().Count(), 2);  // optimised, and the added black taken back
}

TEST_F(FrameConversionTest, CropCutsTransparentBorders) {
  // 5x4 of transparent 0 with a 2x2 block of 1 at (1, 2).
  Bytes pixels(20, 0);
  pixels[2 * 5 + 1] = 1;
  pixels[2 * 5 + 2] = 1;
  pixels[3 * 5 + 2] = 1;
  TGIFSubImage* frame = test::AddFrame(Image, 5, 4, 2, pixels, 10, 20);
  MakeTransparent(*frame, 0);
  // Renders first, so that the check after Crop proves that the old bitmap was dropped.
  frame->Bitmap();
  frame->Crop();
  // The block covers columns 1 to 2 and rows 2 to 3. With the frame at (10, 20) this gives left 11
  // and top 22; right 13 and bottom 24 are exclusive. The transparent pixel inside the block
  // stays.
  EXPECT_EQ(frame->BoundsRect(), (TGIFRect{11, 22, 13, 24}));
  EXPECT_EQ(PixelsOf(*frame), (Bytes{1, 1, 0, 1}));
  EXPECT_FALSE(frame->HasBitmap());
  EXPECT_EQ(Image.Width(), 15);  // the screen is left as it was

  // Index 0 at the edges is an ordinary colour here, so nothing may be cut.
  TGIFSubImage* opaque = test::AddFrame(Image, 3, 1, 2, Bytes{0, 1, 0});
  opaque->Crop();
  EXPECT_EQ(opaque->Width(), 3);

  TGIFSubImage* gone = test::AddFrame(Image, 3, 2, 2, Bytes(6, 1));
  MakeTransparent(*gone, 1);
  // When no visible pixel remains, Crop leaves an empty frame, not one of a single pixel.
  gone->Crop();
  EXPECT_TRUE(gone->Empty());
}

TEST_F(FrameConversionTest, MergeMakesRepeatedPixelsTransparent) {
  // 255 colours leave room for black: every repeated pixel takes it.
  Bytes pixels(16);
  for (int i = 0; i < 16; ++i) pixels[i] = static_cast<uint8_t>(i * 15);
  TGIFSubImage* first = test::AddFrame(Image, 4, 4, 255, pixels);
  Bytes changed = pixels;
  // Pixel 5 was 75, so it is the one place where the frames differ and the only one that keeps its
  // index.
  changed[5] = 1;
  TGIFSubImage* second = test::AddFrame(Image, 4, 4, 255, changed);
  second->Merge(first);
  ASSERT_TRUE(second->Transparent());
  ASSERT_TRUE(second->GraphicControlExtension());
  EXPECT_EQ(second->ColorMap().Count(), 256);
  const int t = second->GraphicControlExtension()->TransparentColorIndex();
  // The map had indices 0 to 254, so the added black lands at 255, the last one possible.
  EXPECT_EQ(t, 255);
  Bytes expected(16, 255);
  expected[5] = 1;
  EXPECT_EQ(PixelsOf(*second), expected);

  // Full maps leave no room: nothing changes.
  TGIFSubImage* full1 = test::AddFrame(Image, 4, 4, 256, pixels);
  TGIFSubImage* full2 = test::AddFrame(Image, 4, 4, 256, pixels);
  full2->Merge(full1);
  EXPECT_FALSE(full2->Transparent());
  EXPECT_EQ(PixelsOf(*full2), pixels);
}

TEST_F(FrameConversionTest, MergeComparesColoursAndOnlyTheOverlap) {
  // The previous frame sits at (2, 0) and uses another map: equal colours still count.
  TGIFSubImage* previous = test::AddFrame(Image, 2, 1, 4, Bytes{3, 2}, 2, 0);
  // The previous frame covers columns 2 and 3. Column 0 also holds grey 3 but lies outside the
  // overlap and stays; column 3 has grey 1 over grey 2. The new transparent index is 8, the first
  // after this frame's 8 colours.
  TGIFSubImage* frame = test::AddFrame(Image, 4, 1, 8, Bytes{3, 2, 3, 1});
  frame->Merge(previous);
  ASSERT_TRUE(frame->Transparent());
  EXPECT_EQ(PixelsOf(*frame), (Bytes{3, 2, 8, 1}));  // only (2, 0) repeats grey 3

  // A previous frame that is cleared (disposal to background) or elsewhere: nothing.
  TGIFSubImage* cleared = test::AddFrame(Image, 4, 1, 4, Bytes{3, 3, 3, 3});
  auto extension = std::make_unique<TGIFGraphicControlExtension>(cleared);
  extension->SetDisposal(dmBackground);
  cleared->Extensions().Add(std::move(extension));
  // Its pixels equal those of the cleared frame everywhere, so only the disposal can keep them
  // from being merged.
  TGIFSubImage* after = test::AddFrame(Image, 4, 1, 4, Bytes{3, 3, 3, 3});
  after->Merge(cleared);
  EXPECT_FALSE(after->Transparent());
  // Starts at column 8, while the other frame ends at column 3, so the two never meet.
  TGIFSubImage* far = test::AddFrame(Image, 1, 1, 4, Bytes{3}, 8, 0);
  after->Merge(far);
  EXPECT_FALSE(after->Transparent());
  // The previous frame's own transparent pixels never count as repeated.
  TGIFSubImage* holey = test::AddFrame(Image, 4, 1, 4, Bytes{3, 0, 3, 0});
  MakeTransparent(*holey, 0);
  TGIFSubImage* next = test::AddFrame(Image, 4, 1, 4, Bytes{0, 0, 3, 1});
  next->Merge(holey);
  // Column 1 holds 0 in both frames, but there the previous one is transparent and shows whatever
  // lies beneath, so the pixel must be kept. Only column 2 repeats a visible colour.
  EXPECT_EQ(PixelsOf(*next), (Bytes{0, 0, 4, 1}));
}

TEST_F(FrameConversionTest, MergeTakesOneColourAtTwoIndicesOfAMapAsTheSame) {
  // Grey 1 stands at index 1 and again at 2 of the map both frames show.
  const std::vector<TGIFColor> greys = {{0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {3, 3, 3}};
  // The frames below are made with 0 colours of their own, so they show this global map.
  Image.GlobalColorMap().ImportColorMap(greys.data(), 4);
  TGIFSubImage* previous = test::AddFrame(Image, 3, 1, 0, Bytes{1, 2, 3});
  TGIFSubImage* frame = test::AddFrame(Image, 3, 1, 0, Bytes{2, 1, 0});
  frame->Merge(previous);
  ASSERT_TRUE(frame->Transparent());
  // The first two pixels have different indices but the same grey 1, so both become transparent.
  // The last is grey 0 over grey 3 and stays. The added entry follows the four existing ones,
  // hence 4.
  EXPECT_EQ(PixelsOf(*frame), (Bytes{4, 4, 0}));
}

TEST_F(FrameConversionTest, MergeOnTheGlobalMapReusesATransparentIndexOnlyWhereItIsFree) {
  const std::vector<TGIFColor> greys = test::Ramp(8);
  Image.GlobalColorMap().ImportColorMap(greys.data(), 8);
  TGIFSubImage* other = test::AddFrame(Image, 2, 1, 0, Bytes{1, 5});
  // Makes 5 a transparent index already in use on the shared map, and so a candidate for other
  // frames that use this map.
  MakeTransparent(*other, 5);
  TGIFSubImage* previous = test::AddFrame(Image, 3, 1, 0, Bytes{2, 2, 7});

  // This frame shows index 5 as a visible colour: 5 must not become its transparent index.
  TGIFSubImage* frame = test::AddFrame(Image, 3, 1, 0, Bytes{2, 5, 7});
  frame->Merge(previous);
  ASSERT_TRUE(frame->Transparent());
  const int t = frame->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(t, 8);  // black added to the global map
  EXPECT_EQ(Image.GlobalColorMap().Count(), 9);
  // Columns 0 and 2 repeat the previous frame and take index 8, while the visible 5 between them
  // is left alone.
  EXPECT_EQ(PixelsOf(*frame), (Bytes{8, 5, 8}));

  // Where index 5 is unused, it is shared.
  TGIFSubImage* free = test::AddFrame(Image, 3, 1, 0, Bytes{2, 3, 7});
  free->Merge(previous);
  EXPECT_EQ(free->GraphicControlExtension()->TransparentColorIndex(), 5);
  EXPECT_EQ(PixelsOf(*free), (Bytes{5, 3, 5}));
  // Sharing index 5 adds no entry, so the map keeps the 9 it had after the first merge.
  EXPECT_EQ(Image.GlobalColorMap().Count(), 9);
}

TEST_F(FrameConversionTest, ScaleToImageRectPlacesTheFrameInTheImagesRect) {
  // The first frame sets the screen to 30x20, the size against which the second frame is scaled.
  test::AddFrame(Image, 30, 20, 2, {});
  TGIFSubImage* frame = test::AddFrame(Image, 10, 5, 2, {}, 5, 3);
  // The rectangle is as large as the image, so the frame is only shifted: left 100 + 5, top 200 +
  // 3, with its own 10x5 size kept.
  EXPECT_EQ(ScaleToImageRect(*frame, TGIFRect{100, 200, 130, 220}), (TGIFRect{105, 203, 115, 208}));
  // Half the size: 2.5 and 1.5 round up.
  EXPECT_EQ(ScaleToImageRect(*frame, TGIFRect{0, 0, 15, 10}), (TGIFRect{3, 2, 8, 4}));
  // Without an image there is no screen to scale against, so the rectangle comes back unchanged.
  TGIFSubImage alone(nullptr);
  EXPECT_EQ(ScaleToImageRect(alone, TGIFRect{1, 2, 3, 4}), (TGIFRect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace qv
