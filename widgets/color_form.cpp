/*
 * Converts colours between packed form, hexadecimal text, hue/saturation/value and positions on a
 * panel or bar, in functions that share no state. Unreadable text counts as 0, and points outside
 * the panel or bar are clamped to it. Hue and positions are whole numbers, so a trip there and
 * back may shift a colour slightly.
 */
#include "widgets/color_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qv {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// One bad digit zeroes the whole pair, and a lone last digit counts as units: "ABC" gives AB, then
// 0C, then 0.
int HexPair(std::string_view text, size_t from) {
  if (from >= text.size()) return 0;
  const std::string_view pair = text.substr(from, 2);
  int value = 0;
  for (char c : pair) {
    const int d = HexDigit(c);
    if (d < 0) return 0;
    value = value * 16 + d;
  }
  return value;
}

// The number of a decimal text with an optional sign, or false.
bool ParseInt(std::string_view text, long long& value) {
  // from_chars accepts a minus but no plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int Red(TColor c) {
  return static_cast<int>(c & 0xFF);
}
int Green(TColor c) {
  return static_cast<int>(c >> 8 & 0xFF);
}
int Blue(TColor c) {
  return static_cast<int>(c >> 16 & 0xFF);
}
TColor Rgb(int r, int g, int b) {
  return static_cast<TColor>(r | g << 8 | b << 16);
}

}  // namespace

// Red sits in the lowest byte of a TColor, so 0xD77800 gives 00, 78, D7: "0078D7".
std::string ColorToHex(TColor color) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (int channel : {Red(color), Green(color), Blue(color)}) {
    hex += digits[channel >> 4];
    hex += digits[channel & 15];
  }
  return hex;
}

TColor HexToColor(std::string_view text) {
  return Rgb(HexPair(text, 0), HexPair(text, 2), HexPair(text, 4));
}

int RgbFieldValue(std::string_view text) {
  long long value = 0;
  if (!ParseInt(text, value) || value < INT32_MIN || value > INT32_MAX) return 0;
  return static_cast<int>(value);
}

bool RgbFieldOverLimit(std::string_view text) {
  long long value = 0;
  return ParseInt(text, value) && value >= 256;
}

THsv ColorToHsv(TColor color) {
  const int r = Red(color), g = Green(color), b = Blue(color);
  const int max = std::max({r, g, b}), min = std::min({r, g, b});
  THsv hsv;
  hsv.V = max;
  // Greys keep H and S at 0; past this line delta cannot be 0.
  if (max == 0 || max == min) return hsv;
  hsv.S = ((max - min) * 255 + max / 2) / max;
  const double delta = max - min;
  double h = 0;
  if (max == r)
    h = (g - b) / delta;
  else if (max == g)
    h = 2 + (b - r) / delta;
  else
    h = 4 + (r - g) / delta;
  // Adding 360 keeps the hue positive when red is largest and blue exceeds green: (255, 0, 128)
  // gives about -30, stored as 330.
  hsv.H = static_cast<int>(std::lround(h * 60 + 360)) % 360;
  return hsv;
}

// The 60-degree sector picks which channel is full. H 207, S 255, V 215 falls in sector 3 with f
// 0.45 and gives (0, 118, 215), though (0, 120, 215) has that same HSV.
TColor HsvToColor(THsv hsv) {
  const double v = std::clamp(hsv.V, 0, 255), s = std::clamp(hsv.S, 0, 255) / 255.0;
  const double h = ((hsv.H % 360 + 360) % 360) / 60.0;
  const int sector = static_cast<int>(h);
  const double f = h - sector;
  const auto level = [](double x) { return static_cast<int>(std::lround(x)); };
  const int p = level(v * (1 - s)), q = level(v * (1 - s * f)), t = level(v * (1 - s * (1 - f)));
  const int full = level(v);
  switch (sector) {
    case 0:
      return Rgb(full, t, p);
    case 1:
      return Rgb(q, full, p);
    case 2:
      return Rgb(p, full, t);
    case 3:
      return Rgb(p, q, full);
    case 4:
      return Rgb(t, p, full);
    default:
      return Rgb(full, p, q);
  }
}

THsv PanelPointToHsv(int x, int y, int width, int height, int value) {
  // The inner max keeps clamp's upper bound from falling below 0 for an empty panel, which would
  // be undefined.
  x = std::clamp(x, 0, std::max(width - 1, 0));
  y = std::clamp(y, 0, std::max(height - 1, 0));
  THsv hsv;
  hsv.H = width > 0 ? x * 360 / width : 0;
  hsv.S = height > 1 ? 255 - (y * 255 + (height - 1) / 2) / (height - 1) : 255;
  hsv.V = std::clamp(value, 0, 255);
  return hsv;
}

void HsvToPanelPoint(THsv hsv, int width, int height, int& x, int& y) {
  x = std::clamp(hsv.H, 0, 359) * width / 360;
  y = ValueToBarPoint(hsv.S, height);
}

int BarPointToValue(int y, int height) {
  if (height <= 1) return 255;
  y = std::clamp(y, 0, height - 1);
  // Half the divisor is added to round to nearest: y 116 of height 233 gives 255 - 128 = 127.
  return 255 - (y * 255 + (height - 1) / 2) / (height - 1);
}

// Inverts BarPointToValue up to rounding. With fewer than 256 rows, neighbouring values share one:
// 127 and 128 both land on row 116 of 233.
int ValueToBarPoint(int value, int height) {
  if (height <= 1) return 0;
  return ((255 - std::clamp(value, 0, 255)) * (height - 1) + 127) / 255;
}

}  // namespace qv
