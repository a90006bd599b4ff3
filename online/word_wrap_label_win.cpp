/*
 * Draws the caption wrapped at word breaks, with a font handle kept between paints and rebuilt
 * once the font's name, size or style changes.
 */
#include "online/word_wrap_label_win.h"

#include "platform/graphics/gdi_objects_win.h"
#include "platform/text/wide_win.h"

namespace qv {

TWordWrapLabel::TWordWrapLabel(TComponent* owner) : TLabel(owner) {
  SetAutoSize(false);
}

void TWordWrapLabel::PaintControl(HDC dc) {
  const TFont& font = Font();
  // Colour is left out of the comparison, as it is set on the DC at each paint.
  if (!FWrapFont || font.Name() != FWrapFontFor.Name() || font.Size() != FWrapFontFor.Size() ||
      font.Style() != FWrapFontFor.Style()) {
    FWrapFont = CreateFontHandle(font);
    FWrapFontFor = font;
  }
  TSelectObject select(dc, FWrapFont.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(font.Color()));
  const std::wstring text = ToWide(Caption());
  RECT box{0, 0, Width(), Height()};
  DrawTextW(dc, text.c_str(), int(text.size()), &box, DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace qv
