#pragma once
// The numbered circle: a circle filled with a vertical two-colour gradient and
// outlined with the pen, showing its number in white with a black outline in the
// middle. It stays square when its handles resize it.

#include "editor/draw_objects_win.h"

namespace qv {

class TNumberCircle : public TBaseDrawTool {
 public:
  explicit TNumberCircle(TComponent* owner);
  std::string ClassName() const override { return "TNumberCircle"; }

  void SetBounds(int left, int top, int width, int height) override;
  int NumberValue() const { return FNumberValue; }
  void SetNumberValue(int value);

 private:
  void Draw();

  Gdiplus::SolidBrush BrushFont{Gdiplus::Color(0xFFFFFFFF)};
  Gdiplus::GraphicsPath GPGraphicsPath;
  Gdiplus::FontFamily FFamily{L"Tahoma"};
  // A default format: Wine's AddString refuses none.
  Gdiplus::StringFormat StrFormat;
  int FNumberValue = 0;
  Gdiplus::Pen PenTextBorder{Gdiplus::Color(0xFF000000), 2};
};

}  // namespace qv
