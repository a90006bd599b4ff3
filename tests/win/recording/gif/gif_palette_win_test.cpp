// The codec's palettes under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "recording/gif/gif_image_win.h"
#include "recording/gif/gif_palette_win.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

std::vector<PALETTEENTRY> EntriesOf(HPALETTE Palette) {
  std::vector<PALETTEENTRY> Entries(256);
  Entries.resize(GetPaletteEntries(Palette, 0, 256, Entries.data()));
  return Entries;
}

TEST(GIFPalette, ExportAndImportKeepTheColours) {
  TGIFImage Image;
  TGIFSubImage* Frame = test::AddFrame(Image, 1, 1, 3, Bytes{0});
  Frame->ColorMap().SetColor(2, 0x00336699);  // $00BBGGRR
  TPaletteHandle Palette = ExportPalette(Frame->ColorMap());
  ASSERT_TRUE(Palette);
  const std::vector<PALETTEENTRY> Entries = EntriesOf(Palette.get());
  ASSERT_EQ(Entries.size(), 3u);
  EXPECT_EQ(Entries[2].peRed, 0x99);
  EXPECT_EQ(Entries[2].peBlue, 0x33);
  for (const PALETTEENTRY& E : Entries) EXPECT_EQ(E.peFlags, PC_NOCOLLAPSE);

  TGIFSubImage Other(&Image);
  ImportPalette(Other.ColorMap(), Palette.get());
  EXPECT_EQ(Other.ColorMap().Count(), 3);
  EXPECT_EQ(Other.ColorMap().GetColor(2), 0x00336699u);

  Other.ColorMap().Clear();
  EXPECT_FALSE(ExportPalette(Other.ColorMap()));
  ImportPalette(Other.ColorMap(), nullptr);
  EXPECT_EQ(Other.ColorMap().Count(), 0);
}

TEST(GIFPalette, TheWebPaletteHas216Colours) {
  TPaletteHandle Web = MakeWebPalette();
  const std::vector<PALETTEENTRY> Entries = EntriesOf(Web.get());
  ASSERT_EQ(Entries.size(), 216u);
  const PALETTEENTRY& E = Entries[36 * 1 + 6 * 2 + 3];
  EXPECT_EQ(E.peRed, 51);
  EXPECT_EQ(E.peGreen, 102);
  EXPECT_EQ(E.peBlue, 153);
}

TEST(GIFPalette, ImportsTheColourTableOfASelectedDIB) {
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
  } Info = {};
  Info.Header.biSize = sizeof(BITMAPINFOHEADER);
  Info.Header.biWidth = 4;
  Info.Header.biHeight = 4;
  Info.Header.biPlanes = 1;
  Info.Header.biBitCount = 8;
  for (int i = 0; i < 256; ++i) Info.Colors[i] = RGBQUAD{static_cast<BYTE>(i), 20, 30, 0};
  void* Bits = nullptr;
  HDC DC = CreateCompatibleDC(nullptr);
  HBITMAP DIB =
      CreateDIBSection(DC, reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS, &Bits, nullptr, 0);
  ASSERT_TRUE(DIB);
  HGDIOBJ Old = SelectObject(DC, DIB);

  TGIFImage Image;
  TGIFSubImage Frame(&Image);
  ImportDIBColors(Frame.ColorMap(), DC);
  SelectObject(DC, Old);
  DeleteObject(DIB);
  DeleteDC(DC);

  ASSERT_EQ(Frame.ColorMap().Count(), 256);
  EXPECT_EQ(Frame.ColorMap().Data()[3], (TGIFColor{30, 20, 3}));
  EXPECT_EQ(Frame.ColorMap().Data()[255], (TGIFColor{30, 20, 255}));
}

TEST(GIFPalette, ImageAndFramePalettesAreMadeOnceAndDroppedOnChange) {
  TGIFImage Image;
  Image.SetDrawOptions(TGIFDrawOptions{goAnimate});  // no dithering
  TGIFSubImage* Frame = test::AddFrame(Image, 2, 1, 0, Bytes{0, 1});
  EXPECT_THROW(GetPalette(Image), GIFException);  // no colour table anywhere
  EXPECT_FALSE(Image.IsInsideGetPalette);

  Image.GlobalColorMap().Add(0x0000FF);
  Image.GlobalColorMap().Add(0x00FF00);
  HPALETTE Global = GetPalette(Image);
  ASSERT_TRUE(Global);
  EXPECT_EQ(GetPalette(Image), Global);
  EXPECT_EQ(GetPalette(*Frame), Global);  // a frame without its own map uses the image's
  EXPECT_EQ(EntriesOf(Global).size(), 2u);

  Image.GlobalColorMap().Add(0xFF0000);  // the old handle goes with the change
  HPALETTE Grown = GetPalette(Image);
  EXPECT_EQ(EntriesOf(Grown).size(), 3u);

  const std::vector<TGIFColor> Map = test::Ramp(5);
  Frame->ColorMap().ImportColorMap(Map.data(), 5);
  HPALETTE Own = GetPalette(*Frame);
  EXPECT_NE(Own, Grown);
  EXPECT_EQ(EntriesOf(Own).size(), 5u);

  SetPalette(*Frame, MakeWebPalette());
  EXPECT_EQ(EntriesOf(GetPalette(*Frame)).size(), 216u);

  Image.SetDrawOptions(TGIFDrawOptions{goDither});  // always dither: the web palette
  Image.GlobalColorMap().Add(0x123456);
  EXPECT_EQ(EntriesOf(GetPalette(Image)).size(), 216u);
}

}  // namespace
}  // namespace qv
