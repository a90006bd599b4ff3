// Frames from bitmaps and back, masks, Crop and Merge.
#include <gtest/gtest.h>

#include "recording/gif/bitmap_pixel_format.h"
#include "recording/gif/frame_conversion.h"
#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/color_test_support.h"
#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/error_of.h"

namespace qv {
namespace {

using test::Bytes;

const auto ErrorOf = &test::ErrorOf<GIFException>;

Bytes PixelsOf(const TGIFSubImage& Frame) {
  return Bytes(Frame.Data(), Frame.Data() + Frame.DataSize());
}

// An 8-bit bitmap of the given indices and a grey colour table of Colors entries.
TGIFBitmap Indexed(int W, int H, const Bytes& Indices, int Colors) {
  TGIFBitmap B(W, H, pf8bit);
  for (int i = 0; i < Colors; ++i) {
    const auto V = static_cast<std::uint8_t>(i);
    B.ColorTable.push_back(TGIFRGBQuad{V, V, V, 0});
  }
  for (int Y = 0; Y < H; ++Y) std::copy_n(Indices.begin() + Y * W, W, B.ScanLine(Y));
  return B;
}

class FrameConversionTest : public ::testing::Test {
 protected:
  TGIFSubImage& NewFrame() {
    Frames.push_back(std::make_unique<TGIFSubImage>(&Image));
    return *Frames.back();
  }
  TGIFImage Image;
  std::vector<std::unique_ptr<TGIFSubImage>> Frames;
};

TEST_F(FrameConversionTest, An8BitBitmapKeepsItsIndicesAndAll256Colours) {
  Bytes Indices(6 * 4);
  for (std::size_t i = 0; i < Indices.size(); ++i) Indices[i] = static_cast<std::uint8_t>(i * 11);
  TGIFSubImage& Frame = NewFrame();
  Frame.Assign(Indexed(6, 4, Indices, 256).View());
  EXPECT_EQ(Frame.Width(), 6);
  EXPECT_EQ(Frame.Height(), 4);
  EXPECT_EQ(Frame.ColorMap().Count(), 256);
  EXPECT_EQ(PixelsOf(Frame), Indices);
  EXPECT_EQ(Image.Width(), 6);  // the screen grew with it
}

TEST_F(FrameConversionTest, TrueColourIsReducedWithTheImagesSettings) {
  const TPixelSurface Source = test::DesktopLike(40, 30, 3);
  Image.SetColorReduction(rmNetscape);
  Image.SetDitherMode(dmFloydSteinberg);
  TGIFSubImage& Frame = NewFrame();
  Frame.Assign(TGIFBitmapView::FromPixels(Source.View()));
  ASSERT_EQ(Frame.ColorMap().Count(), 256);
  const TGIFPaletteEntries Web = WebPaletteColors();
  for (int i = 0; i < 216; ++i) ASSERT_EQ(Frame.ColorMap().Data()[i], Web[i]);
  for (std::uint8_t P : PixelsOf(Frame)) ASSERT_LT(P, 216);

  Image.SetColorReduction(rmQuantize);
  Image.SetReductionBits(4);
  TGIFSubImage& Quantized = NewFrame();
  Quantized.Assign(TGIFBitmapView::FromPixels(Source.View()));
  for (std::uint8_t P : PixelsOf(Quantized)) ASSERT_LT(P, 16);
}

TEST_F(FrameConversionTest, NoneBuildsTheMapFromThePixelsInOrderOfAppearance) {
  Image.SetColorReduction(rmNone);
  const std::uint32_t C[] = {test::Rgb(9, 8, 7), test::Rgb(200, 100, 0), test::Rgb(1, 2, 3)};
  const int Order[] = {0, 0, 1, 0, 2, 1, 2, 2};
  const TPixelSurface Source =
      test::MakeImage(4, 2, [&](int X, int Y) { return C[Order[Y * 4 + X]]; });
  TGIFSubImage& Frame = NewFrame();
  Frame.Assign(TGIFBitmapView::FromPixels(Source.View()));
  ASSERT_EQ(Frame.ColorMap().Count(), 3);
  EXPECT_EQ(Frame.ColorMap().GetColor(0), 0x00070809u);  // $00BBGGRR
  EXPECT_EQ(Frame.ColorMap().GetColor(1), 0x000064C8u);
  EXPECT_EQ(PixelsOf(Frame), (Bytes{0, 0, 1, 0, 2, 1, 2, 2}));

  const TPixelSurface Many =
      test::MakeImage(30, 10, [](int X, int Y) { return test::Rgb(X, Y, 0); });
  TGIFSubImage& Overflow = NewFrame();
  EXPECT_EQ(ErrorOf([&] { Overflow.Assign(TGIFBitmapView::FromPixels(Many.View())); }),
            "Color table overflow");
  EXPECT_EQ(Overflow.ColorMap().Count(), 256);  // the pixels converted so far stay
}

TEST_F(FrameConversionTest, FourAndOneBitPixelsComeFromTheHighBitsFirst) {
  TGIFBitmap Four(3, 1, pf4bit);
  Four.ColorTable.resize(16);
  Four.ScanLine(0)[0] = 0x5A;
  Four.ScanLine(0)[1] = 0xC0;
  TGIFSubImage& Frame = NewFrame();
  Frame.Assign(Four.View());
  EXPECT_EQ(PixelsOf(Frame), (Bytes{5, 10, 12}));
  EXPECT_EQ(Frame.ColorMap().Count(), 16);

  TGIFBitmap One(9, 1, pf1bit);
  One.ColorTable.resize(2);
  One.ScanLine(0)[0] = 0x81;
  One.ScanLine(0)[1] = 0x80;
  TGIFSubImage& Mono = NewFrame();
  Mono.Assign(One.View());
  EXPECT_EQ(PixelsOf(Mono), (Bytes{1, 0, 0, 0, 0, 0, 0, 1, 1}));
}

TEST_F(FrameConversionTest, ReportsConversionProgress) {
  std::vector<std::tuple<TProgressStage, int, std::string>> Events;
  Image.OnProgress = [&](TGIFPersistent*, TProgressStage Stage, int Percent, bool, const TGIFRect&,
                         const std::string& Message) {
    Events.emplace_back(Stage, Percent, Message);
  };
  TGIFSubImage& Frame = NewFrame();
  Frame.Assign(Indexed(1, 70, Bytes(70, 0), 2).View());
  using E = std::tuple<TProgressStage, int, std::string>;
  EXPECT_EQ(Events, (std::vector<E>{{psStarting, 0, "Converting..."},
                                    {psRunning, 0, "Converting..."},
                                    {psRunning, 46, "Converting..."},  // 32 of 70
                                    {psRunning, 91, "Converting..."},  // 64 of 70
                                    {psEnding, 100, "Converting..."}}));
  Events.clear();
  Image.SetColorReduction(rmNone);
  const TPixelSurface Many =
      test::MakeImage(300, 1, [](int X, int) { return test::Rgb(X % 256, X / 256, 0); });
  EXPECT_THROW(NewFrame().Assign(TGIFBitmapView::FromPixels(Many.View())), GIFException);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.back(), (E{psEnding, 0, "Converting..."}));
}

TEST_F(FrameConversionTest, ReductionFailuresAreErrors) {
  Image.SetDitherMode(static_cast<TDitherMode>(7));  // the one value past the modes
  const TPixelSurface Source = test::Gradient(3, 3);
  EXPECT_EQ(ErrorOf([&] { NewFrame().Assign(TGIFBitmapView::FromPixels(Source.View())); }),
            "Scan line index out of range");
}

TEST_F(FrameConversionTest, PaletteReductionWithoutAPaletteStillMakesFrames) {
  Image.SetColorReduction(rmPalette);
  const TPixelSurface Source = test::DesktopLike(30, 20, 5);
  const int Index = Image.Add(TGIFBitmapView::FromPixels(Source.View()));
  EXPECT_EQ(Index, 0);
  EXPECT_GT(Image.Images().GetImage(0)->ColorMap().Count(), 0);
}

TEST_F(FrameConversionTest, AddAppendsAConvertedFrameOrNothing) {
  const TPixelSurface Source = test::Gradient(20, 10);
  EXPECT_EQ(Image.Add(TGIFBitmapView::FromPixels(Source.View())), 0);
  EXPECT_EQ(Image.Add(Indexed(20, 10, Bytes(200, 1), 2).View()), 1);
  EXPECT_EQ(Image.Images().Count(), 2);
  Image.SetColorReduction(rmNone);
  const TPixelSurface Many = test::Noise(30, 30, 1);
  EXPECT_THROW(Image.Add(TGIFBitmapView::FromPixels(Many.View())), GIFException);
  EXPECT_EQ(Image.Images().Count(), 2);
}

TEST_F(FrameConversionTest, TheRenderedBitmapGivesBackTheFrame) {
  for (const auto& [W, H] :
       std::vector<std::pair<int, int>>{{1, 1}, {1, 50}, {50, 1}, {640, 3}, {3, 480}}) {
    const TPixelSurface Source = test::MakeImage(W, H, [](int X, int Y) {
      return test::Rgb(X % 16 * 16, Y % 16 * 16, 77);  // at most 256 colours: kept exactly
    });
    const TGIFBitmap Converted = ConvertBitmapTo8Bit(TGIFBitmapView::FromPixels(Source.View()));
    TGIFSubImage& Frame = NewFrame();
    Frame.Assign(Converted.View());
    const TGIFBitmap* Rendered = Frame.Bitmap();
    ASSERT_TRUE(Rendered);
    EXPECT_TRUE(Frame.HasBitmap());
    EXPECT_EQ(Frame.Bitmap(), Rendered);  // kept
    EXPECT_EQ(test::IndicesOf(*Rendered), PixelsOf(Frame));
    for (int Y = 0; Y < H; ++Y) {
      for (int X = 0; X < W; ++X) {
        ASSERT_EQ(test::TableColor(*Rendered, Rendered->ScanLine(Y)[X]),
                  test::ColorAt(Source.View(), X, Y));
      }
    }
    TGIFSubImage& Again = NewFrame();
    Again.Assign(Rendered->View());
    EXPECT_EQ(PixelsOf(Again), PixelsOf(Frame));
    EXPECT_FALSE(Frame.Mask());
  }
  EXPECT_FALSE(NewFrame().Bitmap());  // an empty frame
}

TEST_F(FrameConversionTest, ChangesDropTheRenderedBitmap) {
  TGIFSubImage* Frame = test::AddFrame(Image, 4, 2, 4, Bytes(8, 1));
  ASSERT_TRUE(Frame->Bitmap());
  Frame->ColorMap().SetColor(1, 0x0000FF);
  EXPECT_FALSE(Frame->HasBitmap());
  EXPECT_EQ(test::TableColor(*Frame->Bitmap(), 1), (TGIFColor{255, 0, 0}));
  Frame->SetWidth(5);
  EXPECT_FALSE(Frame->HasBitmap());
  Frame->SetHasBitmap(true);
  EXPECT_TRUE(Frame->HasBitmap());
  Frame->SetHasBitmap(false);
  EXPECT_FALSE(Frame->HasBitmap());
}

TGIFGraphicControlExtension& MakeTransparent(TGIFSubImage& Frame, int Index) {
  auto Extension = std::make_unique<TGIFGraphicControlExtension>(&Frame);
  TGIFGraphicControlExtension& GCE = *Extension;
  Frame.Extensions().Add(std::move(Extension));
  GCE.SetTransparent(true);
  GCE.SetTransparentColorIndex(static_cast<std::uint8_t>(Index));
  return GCE;
}

TEST_F(FrameConversionTest, TheMaskMarksTheTransparentPixels) {
  // 17 wide: rows of 4 bytes (two 16-bit words), leftmost pixel in the top bit.
  Bytes Pixels(17 * 2, 1);
  Pixels[0] = 3;
  Pixels[16] = 3;
  Pixels[17 + 9] = 3;
  TGIFSubImage* Frame = test::AddFrame(Image, 17, 2, 4, Pixels);
  MakeTransparent(*Frame, 3);
  ASSERT_TRUE(Frame->Bitmap());
  const TGIFMask* Mask = Frame->Mask();
  ASSERT_TRUE(Mask);
  EXPECT_EQ(Mask->RowBytes(), 4);
  EXPECT_EQ(Mask->Bits(), (Bytes{0x80, 0x00, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00}));
  EXPECT_TRUE(Frame->EnsureMask());

  TGIFSubImage* Opaque = test::AddFrame(Image, 3, 3, 4, Bytes(9, 1));
  MakeTransparent(*Opaque, 2);
  EXPECT_FALSE(Opaque->EnsureMask());  // no pixel of the transparent index: no mask
  EXPECT_TRUE(Opaque->HasBitmap());
}

TEST_F(FrameConversionTest, APalettedDisplayGetsADitheredWebRendering) {
  Image.SetDrawOptions(TGIFDrawOptions{goDither});
  ASSERT_TRUE(Image.ShouldDither());
  Bytes Pixels(12 * 5);
  for (std::size_t i = 0; i < Pixels.size(); ++i) Pixels[i] = static_cast<std::uint8_t>(i % 7);
  TGIFSubImage* Frame = test::AddFrame(Image, 12, 5, 7, Pixels);
  Frame->ColorMap().SetColor(6, 0x00FF00);  // green, the transparent colour
  MakeTransparent(*Frame, 6);
  const TGIFBitmap* Rendered = Frame->Bitmap();
  ASSERT_TRUE(Rendered);
  const TGIFPaletteEntries Web = WebPaletteColors();
  for (int i = 0; i < 216; ++i) ASSERT_EQ(test::TableColor(*Rendered, i), Web[i]);
  const TGIFMask* Mask = Frame->Mask();
  ASSERT_TRUE(Mask);
  for (int Y = 0; Y < 5; ++Y) {
    for (int X = 0; X < 12; ++X) {
      const bool Transparent = Pixels[Y * 12 + X] == 6;
      ASSERT_EQ(Mask->Transparent(X, Y), Transparent);
      const int Index = Rendered->ScanLine(Y)[X];
      ASSERT_LT(Index, 216);
      if (Transparent) {
        ASSERT_EQ(Index, 36 * 0 + 6 * 5 + 0);  // the web colour of pure green
      }
    }
  }
}

TEST_F(FrameConversionTest, ATransparentBitmapGetsATransparentColour) {
  // 3 colours of which one is unused: optimising drops it, black is added for the mask.
  TGIFBitmap B = Indexed(4, 2, Bytes{0, 1, 1, 0, 1, 1, 0, 0}, 3);
  TGIFMask Mask(4, 2);
  Mask.SetTransparent(1, 0);
  Mask.SetTransparent(3, 1);
  TGIFBitmapView View = B.View();
  View.Mask = &Mask;
  TGIFSubImage& Frame = NewFrame();
  Frame.Assign(View);
  ASSERT_TRUE(Frame.Transparent());
  ASSERT_EQ(Frame.ColorMap().Count(), 3);
  const int T = Frame.GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(T, 2);
  EXPECT_EQ(Frame.ColorMap().GetColor(T), 0u);
  EXPECT_EQ(Frame.Pixels(1, 0), T);
  EXPECT_EQ(Frame.Pixels(3, 1), T);
  EXPECT_NE(Frame.Pixels(0, 0), T);

  TGIFMask None(4, 2);
  View.Mask = &None;
  TGIFSubImage& Plain = NewFrame();
  Plain.Assign(View);
  EXPECT_FALSE(Plain.Transparent());
  EXPECT_EQ(Plain.ColorMap().Count(), 2);  // optimised, and the added black taken back
}

TEST_F(FrameConversionTest, CropCutsTransparentBorders) {
  // 5x4 of transparent 0 with a 2x2 block of 1 at (1, 2).
  Bytes Pixels(20, 0);
  Pixels[2 * 5 + 1] = 1;
  Pixels[2 * 5 + 2] = 1;
  Pixels[3 * 5 + 2] = 1;
  TGIFSubImage* Frame = test::AddFrame(Image, 5, 4, 2, Pixels, 10, 20);
  MakeTransparent(*Frame, 0);
  Frame->Bitmap();
  Frame->Crop();
  EXPECT_EQ(Frame->BoundsRect(), (TGIFRect{11, 22, 13, 24}));
  EXPECT_EQ(PixelsOf(*Frame), (Bytes{1, 1, 0, 1}));
  EXPECT_FALSE(Frame->HasBitmap());
  EXPECT_EQ(Image.Width(), 15);  // the screen is left as it was

  TGIFSubImage* Opaque = test::AddFrame(Image, 3, 1, 2, Bytes{0, 1, 0});
  Opaque->Crop();
  EXPECT_EQ(Opaque->Width(), 3);

  TGIFSubImage* Gone = test::AddFrame(Image, 3, 2, 2, Bytes(6, 1));
  MakeTransparent(*Gone, 1);
  Gone->Crop();
  EXPECT_TRUE(Gone->Empty());
}

TEST_F(FrameConversionTest, MergeMakesRepeatedPixelsTransparent) {
  // 255 colours leave room for black: every repeated pixel takes it.
  Bytes Pixels(16);
  for (int i = 0; i < 16; ++i) Pixels[i] = static_cast<std::uint8_t>(i * 15);
  TGIFSubImage* First = test::AddFrame(Image, 4, 4, 255, Pixels);
  Bytes Changed = Pixels;
  Changed[5] = 1;
  TGIFSubImage* Second = test::AddFrame(Image, 4, 4, 255, Changed);
  Second->Merge(First);
  ASSERT_TRUE(Second->Transparent());
  ASSERT_TRUE(Second->GraphicControlExtension());
  EXPECT_EQ(Second->ColorMap().Count(), 256);
  const int T = Second->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(T, 255);
  Bytes Expected(16, 255);
  Expected[5] = 1;
  EXPECT_EQ(PixelsOf(*Second), Expected);

  // Full maps leave no room: nothing changes.
  TGIFSubImage* Full1 = test::AddFrame(Image, 4, 4, 256, Pixels);
  TGIFSubImage* Full2 = test::AddFrame(Image, 4, 4, 256, Pixels);
  Full2->Merge(Full1);
  EXPECT_FALSE(Full2->Transparent());
  EXPECT_EQ(PixelsOf(*Full2), Pixels);
}

TEST_F(FrameConversionTest, MergeComparesColoursAndOnlyTheOverlap) {
  // The previous frame sits at (2, 0) and uses another map: equal colours still count.
  TGIFSubImage* Previous = test::AddFrame(Image, 2, 1, 4, Bytes{3, 2}, 2, 0);
  TGIFSubImage* Frame = test::AddFrame(Image, 4, 1, 8, Bytes{3, 2, 3, 1});
  Frame->Merge(Previous);
  ASSERT_TRUE(Frame->Transparent());
  EXPECT_EQ(PixelsOf(*Frame), (Bytes{3, 2, 8, 1}));  // only (2, 0) repeats grey 3

  // A previous frame that is cleared (disposal to background) or elsewhere: nothing.
  TGIFSubImage* Cleared = test::AddFrame(Image, 4, 1, 4, Bytes{3, 3, 3, 3});
  auto Extension = std::make_unique<TGIFGraphicControlExtension>(Cleared);
  Extension->SetDisposal(dmBackground);
  Cleared->Extensions().Add(std::move(Extension));
  TGIFSubImage* After = test::AddFrame(Image, 4, 1, 4, Bytes{3, 3, 3, 3});
  After->Merge(Cleared);
  EXPECT_FALSE(After->Transparent());
  TGIFSubImage* Far = test::AddFrame(Image, 1, 1, 4, Bytes{3}, 8, 0);
  After->Merge(Far);
  EXPECT_FALSE(After->Transparent());
  // The previous frame's own transparent pixels never count as repeated.
  TGIFSubImage* Holey = test::AddFrame(Image, 4, 1, 4, Bytes{3, 0, 3, 0});
  MakeTransparent(*Holey, 0);
  TGIFSubImage* Next = test::AddFrame(Image, 4, 1, 4, Bytes{0, 0, 3, 1});
  Next->Merge(Holey);
  EXPECT_EQ(PixelsOf(*Next), (Bytes{0, 0, 4, 1}));
}

TEST_F(FrameConversionTest, MergeOnTheGlobalMapReusesATransparentIndexOnlyWhereItIsFree) {
  const std::vector<TGIFColor> Greys = test::Ramp(8);
  Image.GlobalColorMap().ImportColorMap(Greys.data(), 8);
  TGIFSubImage* Other = test::AddFrame(Image, 2, 1, 0, Bytes{1, 5});
  MakeTransparent(*Other, 5);
  TGIFSubImage* Previous = test::AddFrame(Image, 3, 1, 0, Bytes{2, 2, 7});

  // This frame shows index 5 as a visible colour: 5 must not become its transparent index.
  TGIFSubImage* Frame = test::AddFrame(Image, 3, 1, 0, Bytes{2, 5, 7});
  Frame->Merge(Previous);
  ASSERT_TRUE(Frame->Transparent());
  const int T = Frame->GraphicControlExtension()->TransparentColorIndex();
  EXPECT_EQ(T, 8);  // black added to the global map
  EXPECT_EQ(Image.GlobalColorMap().Count(), 9);
  EXPECT_EQ(PixelsOf(*Frame), (Bytes{8, 5, 8}));

  // Where index 5 is unused, it is shared.
  TGIFSubImage* Free = test::AddFrame(Image, 3, 1, 0, Bytes{2, 3, 7});
  Free->Merge(Previous);
  EXPECT_EQ(Free->GraphicControlExtension()->TransparentColorIndex(), 5);
  EXPECT_EQ(PixelsOf(*Free), (Bytes{5, 3, 5}));
  EXPECT_EQ(Image.GlobalColorMap().Count(), 9);
}

TEST_F(FrameConversionTest, ScaleToImageRectPlacesTheFrameInTheImagesRect) {
  test::AddFrame(Image, 30, 20, 2, {});
  TGIFSubImage* Frame = test::AddFrame(Image, 10, 5, 2, {}, 5, 3);
  EXPECT_EQ(ScaleToImageRect(*Frame, TGIFRect{100, 200, 130, 220}), (TGIFRect{105, 203, 115, 208}));
  // Half the size: 2.5 and 1.5 round up.
  EXPECT_EQ(ScaleToImageRect(*Frame, TGIFRect{0, 0, 15, 10}), (TGIFRect{3, 2, 8, 4}));
  TGIFSubImage Alone(nullptr);
  EXPECT_EQ(ScaleToImageRect(Alone, TGIFRect{1, 2, 3, 4}), (TGIFRect{1, 2, 3, 4}));
}

}  // namespace
}  // namespace qv
