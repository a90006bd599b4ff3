// gifenc: its arguments, its BMP reader, the frame order and its errors.
#include <gtest/gtest.h>

#include <cstring>

#include "recording/gif/gif_item.h"
#include "tests/native/tools/gifenc/gifenc_test_support.h"
#include "tests/support/error_of.h"
#include "tests/support/test_paths.h"
#include "tools/gifenc/frames_to_gif.h"

namespace qv::gifenc {
namespace {

using test::ErrorOf;

using test::EncodeBMP;
using test::TTempFolder;

// A folder and an output file suffice; the rest has defaults, with reduction off and a loop count
// of 0.
TEST(GifencArguments, DefaultsAndEveryOption) {
  TOptions o = ParseArguments({"frames", "out.gif"});
  EXPECT_EQ(o.Folder, "frames");
  EXPECT_EQ(o.Output, "out.gif");
  EXPECT_EQ(o.DelayMs, 50);
  EXPECT_FALSE(o.UseColorQuantizationDithering);
  EXPECT_TRUE(o.UseLoop);
  EXPECT_EQ(o.LoopCount, 0);

  // The capital in Netscape shows that names are matched without regard to case.
  o = ParseArguments({"--delay", "45", "--reduction", "Netscape", "--dither", "stucki", "--loop",
                      "3", "in", "o.gif"});
  EXPECT_EQ(o.DelayMs, 45);
  EXPECT_TRUE(o.UseColorQuantizationDithering);
  EXPECT_EQ(o.ColorReduction, rmNetscape);
  EXPECT_EQ(o.DitherMode, dmStucki);
  EXPECT_EQ(o.LoopCount, 3);
  EXPECT_FALSE(ParseArguments({"--no-loop", "a", "b"}).UseLoop);
  EXPECT_TRUE(ParseArguments({"--help"}).Help);
}

// The limits are those of the GIF's 16-bit fields: 65535 hundredths of a second are 655350 ms, and
// a loop count ends at 65535. The word after --delay is taken as its value even with a leading
// dash, so -5 is refused as a number and not as an unknown option.
TEST(GifencArguments, RefusalsSayWhy) {
  const struct {
    std::vector<std::string> Args;
    const char* Error;
  } cases[] = {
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
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { ParseArguments(c.Args); }), c.Error);
}

// Makes a bitmap whose colour table is full for its depth, 2, 16 or 256 entries, so that any pixel
// value is a valid index. Tests that need a bad index or count damage it afterwards.
TGIFBitmap Paletted(TPixelFormat format, int w, int h) {
  TGIFBitmap b(w, h, format);
  const int colors = 1 << b.BitsPerPixel();
  for (int i = 0; i < colors; ++i) {
    // Entries differ from each other, so a shifted or reordered table shows: entry 3 holds 3, 252,
    // 7, 0.
    b.ColorTable.push_back(
        TGIFRGBQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0});
  }
  for (int y = 0; y < h; ++y) {
    // Fills the whole stride, including what lies past the last pixel, with a pattern that differs
    // between rows. Row 1, byte 2 is 37 + 22 = 59; larger sums wrap at 256.
    for (int i = 0; i < b.Stride(); ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(y * 37 + i * 11);
  }
  return b;
}

TEST(GifencBMP, ReadsEveryUncompressedFormatBothWaysUp) {
  std::vector<TGIFBitmap> bitmaps;
  // 13 pixels end inside a byte at 1 and 4 bits per pixel, so the rounding up of row lengths is
  // covered too.
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit}) bitmaps.push_back(Paletted(f, 13, 5));
  for (TPixelFormat f : {pf15bit, pf16bit, pf24bit, pf32bit}) {
    TGIFBitmap b(7, 3, f);
    for (int y = 0; y < 3; ++y) {
      for (int i = 0; i < b.Stride(); ++i) b.ScanLine(y)[i] = static_cast<uint8_t>(y * 91 + i * 3);
    }
    bitmaps.push_back(std::move(b));
  }
  // Also into one bitmap reused from file to file, and viewed from a file through one buffer
  // as the encoder reads frames: nothing of the last file (size, format, colour table,
  // pixels) stays, and the view's pixels start on a word boundary however the header lies.
  TGIFBitmap reused;
  TTempFolder folder;
  TSystemBlockVector<uint8_t> buffer;
  std::vector<TGIFRGBQuad> colorTable;
  for (const TGIFBitmap& b : bitmaps) {
    // BMP rows normally run from the bottom up; both orders must give the same bitmap.
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << b.BitsPerPixel() << " bits, top-down " << topDown);
      const std::vector<uint8_t> file = EncodeBMP(b, topDown);
      const TGIFBitmap fresh = DecodeBMP(file);
      // The order of the formats matters for reused: the first 15-bit file comes after an 8-bit
      // one, whose 256 colours must be gone.
      DecodeBMP(file, reused);
      test::WriteFile(folder.Path() / "frame.bmp", file);
      // The view's pixels lie in buffer, which the next pass fills again, so the view is checked
      // completely within this one.
      const TGIFBitmapView view = ReadBMPView(folder.File("frame.bmp"), buffer, colorTable);
      ASSERT_EQ(view.PixelFormat, b.PixelFormat());
      ASSERT_EQ(view.Width, b.Width());
      ASSERT_EQ(view.Height, b.Height());
      // A 4-bit file's pixels start at 14 + 40 + 64 = 118, which is 6 past a multiple of 16, so
      // reading the file to the start of an aligned buffer would not be enough.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(view.Bits) % 16, 0u);
      EXPECT_EQ(std::vector<TGIFRGBQuad>(view.ColorTable, view.ColorTable + view.ColorTableCount),
                b.ColorTable);
      for (int y = 0; y < b.Height(); ++y) {
        EXPECT_EQ(std::memcmp(view.ScanLine(y), b.ScanLine(y), static_cast<size_t>(b.Stride())), 0);
      }
      // The cast gives both pointers one type, without which the braced list has no type to
      // deduce.
      for (const TGIFBitmap* read : {&fresh, static_cast<const TGIFBitmap*>(&reused)}) {
        // Format and size stop the test on a mismatch, as the row comparison below would otherwise
        // read beyond the bitmap.
        ASSERT_EQ(read->PixelFormat(), b.PixelFormat());
        ASSERT_EQ(read->Width(), b.Width());
        ASSERT_EQ(read->Height(), b.Height());
        EXPECT_EQ(read->ColorTable, b.ColorTable);
        for (int y = 0; y < b.Height(); ++y) {
          EXPECT_EQ(std::memcmp(read->ScanLine(y), b.ScanLine(y), static_cast<size_t>(b.Stride())),
                    0);
        }
      }
    }
  }
}

// Each case damages one thing in a good file, so the message can come from that check alone.
TEST(GifencBMP, RefusesWhatItCannotRead) {
  const std::vector<uint8_t> good = EncodeBMP(Paletted(pf8bit, 4, 4));
  // Copies the good file with one byte changed. By the BMP layout, 14 is the header's size, 18 the
  // width, 26 the planes, 28 the depth, 30 the compression and 46 the number of colours. The 256
  // colours are stored as 0, 1, so a 1 at offset 46 makes 257.
  const auto with = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> f = good;
    f[at] = value;
    return f;
  };
  const struct {
    std::vector<uint8_t> File;
    const char* Error;
  } cases[] = {
      {{}, "not a BMP file"},
      {with(0, 'X'), "not a BMP file"},
      {with(14, 12), "unsupported BMP header"},
      {with(18, 0), "invalid BMP size"},
      {with(26, 2), "invalid BMP size"},
      {with(28, 2), "unsupported BMP: 2 bits per pixel"},
      {with(30, 1), "unsupported BMP: compressed"},
      {with(46, 1), "invalid BMP colour table"},  // 257 colours
      {std::vector<uint8_t>(good.begin(), good.end() - 1), "truncated BMP"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { DecodeBMP(c.File); }), c.Error);
  // Offset 20 is the width's third byte, so 4 becomes 65536 + 4. The file is also far too short
  // for that width, yet the size must be what is reported.
  EXPECT_EQ(ErrorOf([&] { DecodeBMP(with(20, 1)); }), "Invalid image dimensions");  // 65540 wide
}

TEST(GifencBMP, AHeaderClaimingMorePixelsThanTheFileHoldsFailsBeforeAnythingIsMade) {
  // 118 bytes that claim 3.5 GB and 17 GB of pixels: refused at once, not after zeroing them.
  std::vector<uint8_t> file = EncodeBMP(Paletted(pf4bit, 1, 1));
  // The two headers, 16 colours of 4 bytes and one row padded to 4 bytes. Cutting to 118 removes
  // just that row, leaving a complete header with no pixels.
  ASSERT_EQ(file.size(), 14u + 40 + 64 + 4);
  file.resize(118);
  // Writes width and height low byte first: 30000 is 0x7530, stored as 0x30, 0x75, 0, 0. A depth
  // fits in one byte.
  const auto claim = [&](uint32_t w, uint32_t h, uint16_t bits) {
    std::vector<uint8_t> f = file;
    for (int i = 0; i < 4; ++i) {
      f[18 + i] = static_cast<uint8_t>(w >> (8 * i));
      f[22 + i] = static_cast<uint8_t>(h >> (8 * i));
    }
    f[28] = static_cast<uint8_t>(bits);
    f[46] = 0;  // the whole table of the depth; none at all above 8 bits
    return f;
  };
  EXPECT_EQ(ErrorOf([&] { DecodeBMP(claim(30000, 30000, 4)); }), "truncated BMP");
  // 65535 is still an accepted side length, so it is the comparison with the file's length that
  // has to refuse this one.
  EXPECT_EQ(ErrorOf([&] { DecodeBMP(claim(65535, 65535, 32)); }), "truncated BMP");
}

// Sorting by name would put frame_10 before frame_2. 010 and 10 are the same number, and there the
// name decides, 0 before 1. A .bmp without a number and a numbered file of another type are left
// out, while the extension may be in capitals.
TEST(GifencFrames, OrderedByTheirNumbers) {
  TTempFolder folder;
  const std::vector<uint8_t> bmp = EncodeBMP(Paletted(pf8bit, 2, 2));
  for (const char* name :
       {"frame_10.bmp", "frame_2.bmp", "1.BMP", "cover.bmp", "notes_3.txt", "frame_010.bmp"}) {
    test::WriteFile(folder.Path() / name, bmp);
  }
  std::vector<std::string> names;
  for (const std::string& p : NumberedFrames(folder.File(""))) {
    names.push_back(std::filesystem::path(p).filename().string());
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"1.BMP", "frame_2.bmp", "frame_010.bmp", "frame_10.bmp"}));
}

// Goes from a missing folder to an empty one, a broken file and a bad second frame. Errors about a
// frame begin with its path, and neither of the last two may leave an output file behind.
TEST(GifencFrames, ErrorsNameTheirCause) {
  TTempFolder folder;
  TOptions options;
  options.Folder = folder.File("missing");
  options.Output = folder.File("out.gif");
  EXPECT_NE(ErrorOf([&] { EncodeFrames(options); }).find("cannot open the folder"),
            std::string::npos);
  options.Folder = folder.File("");
  EXPECT_EQ(ErrorOf([&] { EncodeFrames(options); }),
            "no numbered .bmp frames in " + options.Folder);
  // The signature is right, but three bytes cannot hold a header.
  test::WriteFile(folder.Path() / "1.bmp", {'B', 'M', 0});
  EXPECT_EQ(ErrorOf([&] { EncodeFrames(options); }), folder.File("1.bmp") + ": not a BMP file");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.gif"));

  // A paletted frame whose pixels lie beyond its two colours, after a good one.
  test::WriteFile(folder.Path() / "1.bmp", EncodeBMP(Paletted(pf8bit, 3, 2)));
  TGIFBitmap beyond = Paletted(pf8bit, 3, 2);
  // The pixels stay as they were: the first row is 0, 11, 22, and with two colours only 0 and 1
  // are valid.
  beyond.ColorTable.resize(2);
  test::WriteFile(folder.Path() / "2.bmp", EncodeBMP(beyond));
  EXPECT_EQ(ErrorOf([&] { EncodeFrames(options); }),
            folder.File("2.bmp") + ": Color not in color table");
  // The first frame was good, so the failure comes after encoding could begin; still no partial
  // GIF may remain.
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.gif"));
}

TEST(GifencFrames, WritesAnAnimatedGIF) {
  TTempFolder folder;
  for (int i = 0; i < 3; ++i) {
    test::WriteFile(folder.Path() / ("f" + std::to_string(i) + ".bmp"),
                    EncodeBMP(test::Frame32(33, 17, [i](int x, int y) {
                      // Red stays within its byte, at most 32 * 7 + 2 = 226, and i makes the three
                      // frames differ. All 33 * 17 = 561 pixels of a frame have their own colour,
                      // more than the 256 one GIF colour table holds.
                      return static_cast<uint32_t>((x * 7 + i) << 16 | y << 8 | 99);
                    })));
  }
  // Each pass writes over the same out.gif, so the size check at the end would also notice bytes
  // left from a longer earlier file.
  for (const char* reduction : {"off", "quantize", "netscape", "windows20"}) {
    TOptions options = ParseArguments(
        {"--reduction", reduction, "--dither", "sierra", folder.File(""), folder.File("out.gif")});
    const TSummary s = EncodeFrames(options);
    EXPECT_EQ(s.Frames, 3);
    EXPECT_EQ(s.Width, 33);
    EXPECT_EQ(s.Height, 17);
    std::ifstream in(folder.Path() / "out.gif", std::ios::binary);
    char signature[6] = {};
    in.read(signature, 6);
    EXPECT_EQ(std::string(signature, 6), "GIF89a");
    // The size on disk must match right after EncodeFrames returns, so the output has to be fully
    // written by then.
    EXPECT_EQ(s.Bytes, static_cast<int64_t>(std::filesystem::file_size(folder.Path() / "out.gif")));
  }
}

}  // namespace
}  // namespace qv::gifenc
