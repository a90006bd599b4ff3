/*
 * Builds the colour lists from constants and small loops. The default table is made once, on first
 * use, and handed out by reference, while the other lists are built anew and returned by value.
 * The halftone list comes from an installed provider if there is one; otherwise it is pieced
 * together from the default and web colours, so a change to either shows in it too.
 */
#include "recording/gif/fixed_palettes.h"

#include <atomic>
#include <cstdint>

namespace qv {

namespace {

std::atomic<THalftonePaletteProvider> HalftoneProvider{nullptr};

TGIFColor Grey(int v) {
  const auto g = static_cast<uint8_t>(v);
  return TGIFColor{g, g, g};
}

}  // namespace

const TGIFPaletteEntries& DefaultPaletteColors() {
  static const TGIFPaletteEntries colors = {
      {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
      {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
      {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0}, {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4},
      {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
      {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
  return colors;
}

TGIFPaletteEntries WebPaletteColors() {
  TGIFPaletteEntries colors;
  colors.reserve(216);
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        colors.push_back(TGIFColor{static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g),
                                   static_cast<uint8_t>(51 * b)});
      }
    }
  }
  return colors;
}

TGIFPaletteEntries GrayPaletteColors() {
  TGIFPaletteEntries colors;
  colors.reserve(256);
  for (int i = 0; i < 256; ++i) colors.push_back(Grey(i));
  return colors;
}

TGIFPaletteEntries MonochromePaletteColors() {
  return {Grey(0), Grey(255)};
}

TGIFPaletteEntries WindowsGrayPaletteColors() {
  return {Grey(0), Grey(128), Grey(192), Grey(255)};
}

void SetHalftonePaletteProvider(THalftonePaletteProvider provider) {
  HalftoneProvider = provider;
}

TGIFPaletteEntries HalftonePaletteColors() {
  // One read of the atomic serves both the test and the call, so a provider swapped meanwhile
  // cannot turn into a null call.
  if (THalftonePaletteProvider provider = HalftoneProvider) return provider();
  const TGIFPaletteEntries& system = DefaultPaletteColors();
  // 10 + 216 + 20 + 10 entries fill the 256 exactly.
  TGIFPaletteEntries colors(system.begin(), system.begin() + 10);
  const TGIFPaletteEntries web = WebPaletteColors();
  colors.insert(colors.end(), web.begin(), web.end());
  // i = 1 gives 12 and i = 20 gives 242, so the ramp repeats neither black nor white.
  for (int i = 1; i <= 20; ++i) colors.push_back(Grey(i * 255 / 21));
  colors.insert(colors.end(), system.begin() + 10, system.end());
  return colors;
}

}  // namespace qv
