// Frame files as an independent reader (ImageMagick) decodes them.

#include "recording/engine/frame_bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/native/recording/engine/engine_test_support.h"

namespace qv {
namespace {

// Gathers what the command writes to standard output. The exit status is dropped and a pipe that
// does not open gives an empty string, so a tool that fails or is not installed shows up as a
// mismatch in the caller's comparison.
std::string ReadOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  // Appending by count keeps the zero bytes that raw pixels contain.
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

std::string Quoted(const std::string& path) {
  return "'" + path + "'";
}

// The picture's pixels top row first as R, G, B bytes, as the frame holds them.
std::vector<uint8_t> ExpectedRGB(const TFrameBitmap& b) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < b.Height(); ++y) {
    const uint8_t* line = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      uint8_t r, g, bl;
      switch (b.BitsPerPixel()) {
        case 8: {
          const uint32_t c = b.Palette[line[x]];
          // A palette entry holds red above green above blue: 0x123456 gives r = 0x12, g = 0x34
          // and bl = 0x56.
          r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8),
          bl = static_cast<uint8_t>(c);
          break;
        }
        case 16: {
          // The low byte comes first; the value holds five bits per colour with red highest, and
          // the top bit is not used.
          const uint16_t p = static_cast<uint16_t>(line[2 * x] | line[2 * x + 1] << 8);
          // Repeats the upper bits at the bottom so that the full range is reached: 31 gives 248 |
          // 7 = 255, where a shift alone would stop at 248; 16 gives 128 | 4 = 132.
          auto expand = [](unsigned v) { return static_cast<uint8_t>(v << 3 | v >> 2); };
          r = expand(p >> 10 & 31), g = expand(p >> 5 & 31), bl = expand(p & 31);
          break;
        }
        default: {
          // Multiplying before dividing gives 3 or 4 bytes per pixel, stored blue first. The
          // fourth byte of a 32-bit pixel is left out here; the last test covers it.
          const uint8_t* px = line + x * b.BitsPerPixel() / 8;
          bl = px[0], g = px[1], r = px[2];
        }
      }
      rgb.insert(rgb.end(), {r, g, bl});
    }
  }
  return rgb;
}

TEST(FrameBitmapFile, ImageMagickReadsTheSamePixels) {
  test::TTempFolder folder;
  // The fixed seed fills the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int bits : {32, 24, 16, 8}) {
    // BMP rows are padded to four bytes. At 24 bits a width of 7 needs 21 bytes and takes 24,
    // while 64 needs 192 and no padding, so a mistake in the padding shifts the rows of some sizes
    // only.
    for (auto [w, h] : {std::pair{7, 5}, std::pair{1, 1}, std::pair{64, 3}}) {
      TFrameBitmap b(w, h, bits);
      for (int y = 0; y < h; ++y)
        for (size_t i = 0; i < b.View().RowBytes(); ++i)
          b.ScanLine(y)[i] = static_cast<uint8_t>(rng());
      if (bits == 8)
        for (uint32_t& c : b.Palette) c = rng() & 0xFFFFFF;
      const std::string what =
          std::to_string(bits) + " bits " + std::to_string(w) + "x" + std::to_string(h);
      const std::string file =
          folder.Utf8() + "/" + std::to_string(bits) + "-" + std::to_string(w) + ".bmp";
      b.SaveToFile(file);

      // Error text is merged into the output here, so that a failure shows the tool's reason.
      // Below it is discarded, as it would mix with the pixel bytes.
      EXPECT_EQ(ReadOutput("identify -format '%w %h' " + Quoted(file) + " 2>&1"),
                std::to_string(w) + " " + std::to_string(h))
          << what;
      // rgb:- writes bare R, G, B bytes without a header, the layout ExpectedRGB builds.
      const std::string raw = ReadOutput("convert " + Quoted(file) + " -depth 8 rgb:- 2>/dev/null");
      EXPECT_EQ(std::vector<uint8_t>(raw.begin(), raw.end()), ExpectedRGB(b)) << what;
    }
  }
}

TEST(FrameBitmapFile, KeepsTheFourthByteOf32BitPixels) {
  // The optimizer compares all four bytes; the file must hold them as well.
  test::TTempFolder folder;
  TFrameBitmap b(3, 2, 32);
  // 3 x 2 pixels of 4 bytes make 24. The values run from 1 to 231, all different and none zero, so
  // a cleared or swapped byte cannot go unnoticed.
  for (int i = 0; i < 24; ++i) b.Bits()[i] = static_cast<uint8_t>(10 * i + 1);
  const std::string file = folder.Utf8() + "/a.bmp";
  b.SaveToFile(file);
  std::ifstream in(PathFromUtf8(file), std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  // A 14-byte file header and a 40-byte info header come before the pixels; 32-bit pixels need no
  // palette.
  ASSERT_EQ(bytes.size(), 54u + 24u);
  EXPECT_TRUE(std::equal(bytes.begin() + 54, bytes.end(), b.Bits()));
}

}  // namespace
}  // namespace qv
