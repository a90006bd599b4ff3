// The codec's palettes under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "recording/gif/gif_image_win.h"
#include "recording/gif/gif_palette_win.h"
#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/win/recording/gif/palette_entries_win.h"

namespace qv {
namespace {

using test::Bytes;

using test::EntriesOf;

// Converts colour maps to GDI palettes and back, then follows the palettes and renderings that an
// image and its frames keep. GetPalette makes a handle once and returns it until the colour map
// changes. SetPalette replaces the handle, and if a rendering existed it drops it, marks the
// image's palette as modified and signals OnChange. The next rendering on the main thread signals
// once more and clears that mark.
TEST(GIFPalette, ExportAndImportKeepTheColours) {
  TGIFImage image;
  TGIFSubImage* frame = test::AddFrame(image, 1, 1, 3, Bytes{0});
  frame->ColorMap().SetColor(2, 0x00336699);  // $00BBGGRR
  TPaletteHandle palette = ExportPalette(frame->ColorMap());
  ASSERT_TRUE(palette);
  const std::vector<PALETTEENTRY> entries = EntriesOf(palette.get());
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].peRed, 0x99);
  EXPECT_EQ(entries[2].peBlue, 0x33);
  // The flag asks GDI to give each colour an entry of its own instead of matching it to one
  // already in the system palette.
  for (const PALETTEENTRY& e : entries) EXPECT_EQ(e.peFlags, PC_NOCOLLAPSE);

  TGIFSubImage other(&image);
  ImportPalette(other.ColorMap(), palette.get());
  EXPECT_EQ(other.ColorMap().Count(), 3);
  EXPECT_EQ(other.ColorMap().GetColor(2), 0x00336699u);

  // An empty map exports as a null handle, and importing null into it leaves it empty.
  other.ColorMap().Clear();
  EXPECT_FALSE(ExportPalette(other.ColorMap()));
  ImportPalette(other.ColorMap(), nullptr);
  EXPECT_EQ(other.ColorMap().Count(), 0);
}

TEST(GIFPalette, TheWebPaletteHas216Colours) {
  TPaletteHandle web = MakeWebPalette();
  const std::vector<PALETTEENTRY> entries = EntriesOf(web.get());
  ASSERT_EQ(entries.size(), 216u);
  // Red counts in steps of 36, green in steps of 6 and blue in ones, each level being worth 51.
  // Levels 1, 2 and 3 give entry 51 with the colour 51, 102, 153.
  const PALETTEENTRY& e = entries[36 * 1 + 6 * 2 + 3];
  EXPECT_EQ(e.peRed, 51);
  EXPECT_EQ(e.peGreen, 102);
  EXPECT_EQ(e.peBlue, 153);
}

TEST(GIFPalette, ImportsTheColourTableOfASelectedDIB) {
  // BITMAPINFO itself has room for one colour only, so this lays out the header with the full
  // table of an 8-bit bitmap behind it.
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
  } info = {};
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = 4;
  info.Header.biHeight = 4;
  info.Header.biPlanes = 1;
  info.Header.biBitCount = 8;
  // RGBQUAD stores blue first: entry 3 has blue 3, green 20 and red 30, which the red-first
  // TGIFColor shows as {30, 20, 3}.
  for (int i = 0; i < 256; ++i) info.Colors[i] = RGBQUAD{static_cast<BYTE>(i), 20, 30, 0};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib =
      CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_TRUE(dib);
  // The colour table is reached through the device context, so the DIB must stay selected during
  // the import. It is deselected before DeleteObject, which fails on a bitmap still selected.
  HGDIOBJ old = SelectObject(dc, dib);

  TGIFImage image;
  TGIFSubImage frame(&image);
  ImportDIBColors(frame.ColorMap(), dc);
  SelectObject(dc, old);
  DeleteObject(dib);
  DeleteDC(dc);

  ASSERT_EQ(frame.ColorMap().Count(), 256);
  EXPECT_EQ(frame.ColorMap().Data()[3], (TGIFColor{30, 20, 3}));
  EXPECT_EQ(frame.ColorMap().Data()[255], (TGIFColor{30, 20, 255}));
}

TEST(GIFPalette, ImageAndFramePalettesAreMadeOnceAndDroppedOnChange) {
  TGIFImage image;
  image.SetDrawOptions(TGIFDrawOptions{goAnimate});  // no dithering
  TGIFSubImage* frame = test::AddFrame(image, 2, 1, 0, Bytes{0, 1});
  EXPECT_THROW(GetPalette(image), GIFException);  // no colour table anywhere
  // The marker must be down again even when GetPalette leaves by an exception.
  EXPECT_FALSE(image.IsInsideGetPalette);

  image.GlobalColorMap().Add(0x0000FF);
  image.GlobalColorMap().Add(0x00FF00);
  HPALETTE global = GetPalette(image);
  ASSERT_TRUE(global);
  EXPECT_EQ(GetPalette(image), global);
  EXPECT_EQ(GetPalette(*frame), global);  // a frame without its own map uses the image's
  EXPECT_EQ(EntriesOf(global).size(), 2u);

  image.GlobalColorMap().Add(0xFF0000);  // the old handle goes with the change
  HPALETTE grown = GetPalette(image);
  EXPECT_EQ(EntriesOf(grown).size(), 3u);

  const std::vector<TGIFColor> map = test::Ramp(5);
  frame->ColorMap().ImportColorMap(map.data(), 5);
  HPALETTE own = GetPalette(*frame);
  EXPECT_NE(own, grown);
  EXPECT_EQ(EntriesOf(own).size(), 5u);

  // The frame now answers with the palette it was given, 216 entries, rather than the one made
  // from its five colours.
  SetPalette(*frame, MakeWebPalette());
  EXPECT_EQ(EntriesOf(GetPalette(*frame)).size(), 216u);

  image.SetDrawOptions(TGIFDrawOptions{goDither});  // always dither: the web palette
  // Adding a colour drops the palette kept so far, so the next GetPalette makes one under the new
  // options: 216 entries, not the map's four.
  image.GlobalColorMap().Add(0x123456);
  EXPECT_EQ(EntriesOf(GetPalette(image)).size(), 216u);
}

TEST(GIFPalette, ANewPaletteDropsTheRenderingsMadeWithTheOldOne) {
  TGIFImage image;
  TGIFSubImage* frame = test::AddFrame(image, 2, 1, 4, Bytes{0, 1});
  int changes = 0;
  image.OnChange = [&](TGIFPersistent*) { ++changes; };
  // Without a rendering SetPalette would signal nothing, so one is made first.
  ASSERT_TRUE(frame->Bitmap());
  SetPalette(*frame, MakeWebPalette());
  EXPECT_FALSE(frame->HasBitmap());
  EXPECT_TRUE(image.PaletteModified());
  EXPECT_EQ(changes, 1);
  // The handle it already holds changes nothing.
  image.SetPaletteModified(false);
  HPALETTE kept = GetPalette(*frame);
  // The modified mark was cleared by hand just before, so this rendering does not signal and the
  // count stays at 1.
  ASSERT_TRUE(frame->Bitmap());
  SetPalette(*frame, TPaletteHandle(kept));
  EXPECT_TRUE(frame->HasBitmap());
  EXPECT_EQ(changes, 1);

  ASSERT_TRUE(image.Bitmap());
  SetPalette(image, MakeWebPalette());
  EXPECT_FALSE(image.HasBitmap());
  EXPECT_TRUE(image.PaletteModified());
  EXPECT_EQ(changes, 2);
  // Without a rendering there is nothing to drop and no change to tell.
  SetPalette(image, MakeWebPalette());
  EXPECT_EQ(changes, 2);
}

// After a new palette the first rendering redone asks for one redraw; the renderings after it,
// and one made on another thread, do not signal anything.
TEST(GIFPalette, TheRenderingRedoneAfterANewPaletteAsksForOneRedraw) {
  TGIFImage image;
  TGIFSubImage* a = test::AddFrame(image, 2, 1, 4, Bytes{0, 1});
  TGIFSubImage* b = test::AddFrame(image, 2, 1, 4, Bytes{2, 3});
  ASSERT_TRUE(a->Bitmap() && b->Bitmap());
  const std::thread::id main = std::this_thread::get_id();
  int changes = 0, offMain = 0;
  image.OnChange = [&](TGIFPersistent*) {
    // Changes are counted by thread, so a signal from the worker would show up in offMain.
    ++(std::this_thread::get_id() == main ? changes : offMain);
  };
  std::vector<bool> redraws;
  image.OnProgress = [&](TGIFPersistent*, TProgressStage stage, int, bool redraw, const TGIFRect&,
                         const std::string&) {
    if (stage == psEnding) redraws.push_back(redraw);
  };
  const auto render = [](TGIFSubImage* frame) {
    // Clearing the bitmap by hand makes Bitmap() render again without setting a new palette.
    frame->SetHasBitmap(false);
    return frame->Bitmap() != nullptr;
  };

  SetPalette(*a, MakeWebPalette());
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(a->Bitmap());
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(image.PaletteModified());
  ASSERT_TRUE(render(b));
  ASSERT_TRUE(render(a));
  // One entry for each finished rendering, in the order a, b, a. The two renderings at the start
  // ran before OnProgress was set and are not listed.
  EXPECT_EQ(redraws, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(changes, 2);

  // A rendering on another thread leaves the change to the main thread.
  SetPalette(*b, MakeWebPalette());
  EXPECT_EQ(changes, 3);
  // Joined at once, so the rendering is over before the counters and the image are read here.
  std::thread([b] { b->Bitmap(); }).join();
  EXPECT_EQ(offMain, 0);
  EXPECT_TRUE(image.PaletteModified());
  // The mark belongs to the image, not the frame: b got the new palette, yet rendering a on the
  // main thread delivers the change and clears the mark.
  ASSERT_TRUE(render(a));
  EXPECT_EQ(changes, 4);
  EXPECT_FALSE(image.PaletteModified());
}

}  // namespace
}  // namespace qv
