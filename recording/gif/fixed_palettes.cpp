#include "recording/gif/fixed_palettes.h"

#include <atomic>
#include <cstdint>

namespace qv {

namespace {

std::atomic<THalftonePaletteProvider> HalftoneProvider{nullptr};

TGIFColor Grey(int V) {
  const auto G = static_cast<std::uint8_t>(V);
  return TGIFColor{G, G, G};
}

}  // namespace

const TGIFPaletteEntries& DefaultPaletteColors() {
  static const TGIFPaletteEntries Colors = {
      {0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00}, {0x80, 0x80, 0x00},
      {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80}, {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0},
      {0xC0, 0xDC, 0xC0}, {0xA6, 0xCA, 0xF0}, {0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4},
      {0x80, 0x80, 0x80}, {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
      {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}};
  return Colors;
}

TGIFPaletteEntries WebPaletteColors() {
  TGIFPaletteEntries Colors;
  Colors.reserve(216);
  for (int R = 0; R < 6; ++R) {
    for (int G = 0; G < 6; ++G) {
      for (int B = 0; B < 6; ++B) {
        Colors.push_back(TGIFColor{static_cast<std::uint8_t>(51 * R),
                                   static_cast<std::uint8_t>(51 * G),
                                   static_cast<std::uint8_t>(51 * B)});
      }
    }
  }
  return Colors;
}

TGIFPaletteEntries GrayPaletteColors() {
  TGIFPaletteEntries Colors;
  Colors.reserve(256);
  for (int i = 0; i < 256; ++i) Colors.push_back(Grey(i));
  return Colors;
}

TGIFPaletteEntries MonochromePaletteColors() {
  return {Grey(0), Grey(255)};
}

TGIFPaletteEntries WindowsGrayPaletteColors() {
  return {Grey(0), Grey(128), Grey(192), Grey(255)};
}

void SetHalftonePaletteProvider(THalftonePaletteProvider Provider) {
  HalftoneProvider = Provider;
}

TGIFPaletteEntries HalftonePaletteColors() {
  if (THalftonePaletteProvider Provider = HalftoneProvider) return Provider();
  const TGIFPaletteEntries& System = DefaultPaletteColors();
  TGIFPaletteEntries Colors(System.begin(), System.begin() + 10);
  const TGIFPaletteEntries Web = WebPaletteColors();
  Colors.insert(Colors.end(), Web.begin(), Web.end());
  for (int i = 1; i <= 20; ++i) Colors.push_back(Grey(i * 255 / 21));
  Colors.insert(Colors.end(), System.begin() + 10, System.end());
  return Colors;
}

}  // namespace qv
