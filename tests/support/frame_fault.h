#pragma once
// The frame rule of a selection as a screen grab shows it: the dashed frame lies just
// outside the selected pixels on all four sides, and the selection's own first and last
// columns and rows show what lies under it, except where the frame line would be off the
// picture: there it lies on the selection's outermost pixels. Shared by the window and end-to-end
// tests.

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
  // A frame line off the picture (the monitor) lies on the selection's outermost pixels.
  const bool offLeft = left < 1, offRight = right >= width, offTop = top < 1,
             offBottom = bottom >= height;
  const struct {
    const char* what;
    bool vertical, frame;
    int at;
    bool checked;
  } lines[] = {
      {"the left frame line", true, true, offLeft ? left : left - 1, true},
      {"the first column", true, false, left, !offLeft},
      {"the last column", true, false, right - 1, !offRight},
      {"the right frame line", true, true, offRight ? right - 1 : right, true},
      {"the top frame line", false, true, offTop ? top : top - 1, true},
      {"the first row", false, false, top, !offTop},
      {"the last row", false, false, bottom - 1, !offBottom},
      {"the bottom frame line", false, true, offBottom ? bottom - 1 : bottom, true},
  };
  for (const auto& line : lines) {
    if (!line.checked) continue;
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
