#pragma once
// The frame rule of a selection as a screen grab shows it: the dashed frame lies just
// outside the selected pixels on all four sides, and the selection's own first and last
// columns and rows show what lies under it. Shared by the window and end-to-end tests.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::test {

// What is wrong with the frame of the selection [left, right) x [top, bottom) in a picture
// of `width` x `height` read through pixelAt(x, y) as 0xRRGGBB: each frame line must be
// black and white dashes with some black, each edge line of the selection insideAt(x, y)
// within `tolerance`. Sampled off the eight handles and inside the picture; empty when all
// is right.
template <class TPixelAt, class TInsideAt>
std::string SelectionFrameFault(int width, int height, int left, int top, int right, int bottom,
                                TPixelAt pixelAt, TInsideAt insideAt, int tolerance) {
  const auto alike = [](uint32_t a, uint32_t b, int within) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) >
          within)
        return false;
    return true;
  };
  const int nodeX[] = {left, left + (right - left) / 2, right};
  const int nodeY[] = {top, top + (bottom - top) / 2, bottom};
  const auto onNode = [&](int x, int y) {
    for (int nx : nodeX)
      for (int ny : nodeY)
        if (std::abs(x - nx) <= 8 && std::abs(y - ny) <= 8) return true;
    return false;
  };
  const struct {
    const char* what;
    bool vertical, frame;
    int at;
  } lines[] = {
      {"the left frame line", true, true, left - 1}, {"the first column", true, false, left},
      {"the last column", true, false, right - 1},   {"the right frame line", true, true, right},
      {"the top frame line", false, true, top - 1},  {"the first row", false, false, top},
      {"the last row", false, false, bottom - 1},    {"the bottom frame line", false, true, bottom},
  };
  for (const auto& line : lines) {
    int seen = 0, black = 0;
    const int from = line.vertical ? top : left, to = line.vertical ? bottom : right;
    for (int i = from; i < to; ++i) {
      const int x = line.vertical ? line.at : i, y = line.vertical ? i : line.at;
      if (onNode(x, y) || x < 0 || y < 0 || x >= width || y >= height) continue;
      const uint32_t p = pixelAt(x, y) & 0xFFFFFF;
      const bool dash = alike(p, 0x000000, 8) || alike(p, 0xFFFFFF, 8);
      if (line.frame ? !dash : !alike(p, insideAt(x, y) & 0xFFFFFF, tolerance)) {
        char text[160];
        std::snprintf(text, sizeof text, "%s shows 0x%06X at %d,%d", line.what,
                      static_cast<unsigned>(p), x, y);
        return text;
      }
      ++seen;
      black += alike(p, 0x000000, 8);
    }
    if (seen == 0) return std::string("nothing of ") + line.what + " to see";
    if (line.frame && black == 0) return std::string(line.what) + " has no black dash";
  }
  return {};
}

}  // namespace qv::test
