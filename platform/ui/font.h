#pragma once
// A control's font as the forms describe it; windows turn it into an HFONT.

#include <string>

#include "platform/ui/colors.h"
#include "platform/ui/component.h"

namespace qv {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

class TFont {
 public:
  const std::string& Name() const { return FName; }
  int Size() const { return FSize; }  // points
  TColor Color() const { return FColor; }
  TFontStyles Style() const { return FStyle; }
  // Character height in pixels at 96 dpi, as a negative LOGFONT height.
  int Height() const { return -(FSize * 96 + 36) / 72; }

  void SetName(std::string name) { Set(FName, std::move(name)); }
  void SetSize(int points) { Set(FSize, points); }
  void SetColor(TColor color) { Set(FColor, color); }
  void SetStyle(TFontStyles style) { Set(FStyle, style); }

  // Told after every change.
  TNotifyEvent OnChange;

 private:
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    if (OnChange) OnChange(nullptr);
  }

  std::string FName = "Tahoma";
  int FSize = 8;
  TColor FColor = clWindowText;
  TFontStyles FStyle = 0;
};

}  // namespace qv
