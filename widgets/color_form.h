#pragma once
// What the colour dialog computes apart from its windows: the six-digit
// hexadecimal text of a colour and back, the rules of its red/green/blue fields,
// and the hue/saturation/value plane of its colour panel. Also the dialog's texts.

#include <string>
#include <string_view>

#include "platform/ui/colors.h"

namespace qv {

// The six texts of the colour dialog, as the caller hands them over; a blank text
// leaves the dialog's own.
struct TColorLang {
  std::string BtnOK, BtnCancel, BtnClassicSelector, LblNew, LblOld, FormCaption;
  bool operator==(const TColorLang&) const = default;
};

// RRGGBB in upper-case hexadecimal, red first.
std::string ColorToHex(TColor color);
// Red from characters 1-2, green from 3-4, blue from 5-6, each 0 when its pair is
// not a hexadecimal number (a short text gives short or empty pairs).
TColor HexToColor(std::string_view text);

// A red, green or blue field's number: 0 when the text is not a number.
int RgbFieldValue(std::string_view text);
// The field holds a number of 256 or more: its text becomes "255".
bool RgbFieldOverLimit(std::string_view text);

// Hue 0..359, saturation and value 0..255.
struct THsv {
  int H = 0;
  int S = 0;
  int V = 0;
  bool operator==(const THsv&) const = default;
};
THsv ColorToHsv(TColor color);
TColor HsvToColor(THsv hsv);

// The colour panel's plane: hue across its width, saturation down its height
// (full at the top); a point outside is taken at the nearest edge.
THsv PanelPointToHsv(int x, int y, int width, int height, int value);
void HsvToPanelPoint(THsv hsv, int width, int height, int& x, int& y);
// The value bar: full at the top.
int BarPointToValue(int y, int height);
int ValueToBarPoint(int value, int height);

}  // namespace qv
