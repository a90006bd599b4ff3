#pragma once
// The text object: a block of text in a chosen font, colour and style, with an
// optional opaque background, sized to the measured text. Its text comes from the
// text dialog, right after the press and again from its menu; it is only moved.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "editor/draw_objects_win.h"
#include "platform/ui/font.h"

namespace qv {

class TDrawTextForm;

// The size the text takes in the font (its size taken as pixels), as the object
// measures and draws it; none when GDI+ can make no font of it.
std::optional<TSize> MeasureText(const TFont& font, std::string_view text);

class TTextDraw : public TBaseDrawTool {
 public:
  explicit TTextDraw(TComponent* owner);
  ~TTextDraw() override;
  std::string ClassName() const override { return "TTextDraw"; }

  // Opens the text dialog and applies what it gives. Cancelling the first dialog
  // discards the object: it is hidden at once and freed once the running handlers
  // have returned.
  void GetText() override;
  void EditText() override { GetText(); }
  // The dialog while it is open.
  TDrawTextForm* TextForm = nullptr;
  // What an accepted dialog gives: the text is stored without the blanks and line
  // breaks at its ends, the font's size is taken as pixels, and the object takes
  // the measured size of the text. A text too large for its surface is refused
  // (false) and the object keeps what it had.
  bool ApplyText(const TFont& font, std::string_view text, bool transparentBase, TColor backColor);

  const std::string& Text() const { return TextStr; }
  const TFont& Font() const { return FFont; }
  // The em size of the drawn text in pixels; 0 before the first text.
  float TextEmSize() const;
  bool OnCancelFree = true;
  bool TransparentBase = true;
  TColor BackColor = clBlack;

 private:
  void Draw();

  std::unique_ptr<Gdiplus::Font> TextFont;
  Gdiplus::StringFormat TextFormat;
  Gdiplus::SolidBrush BaseFill{Gdiplus::Color(0xFF000000)};
  std::string TextStr;
  Gdiplus::PointF StrPoint{0, 0};
  Gdiplus::RectF OutRect;
  TFont FFont;
};

}  // namespace qv
