#include "editor/text_draw_win.h"

#include <utility>

#include "editor/draw_text_form.h"
#include "editor/draw_text_form_win.h"
#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"

namespace qv {

namespace {

INT GdiPlusStyle(TFontStyles style) {
  INT out = Gdiplus::FontStyleRegular;
  if (style & fsBold) out |= Gdiplus::FontStyleBold;
  if (style & fsItalic) out |= Gdiplus::FontStyleItalic;
  if (style & fsUnderline) out |= Gdiplus::FontStyleUnderline;
  if (style & fsStrikeOut) out |= Gdiplus::FontStyleStrikeout;
  return out;
}

// The font list also offers GDI's raster fonts, which GDI+ cannot draw: those fall
// back to the dialog's own default family.
std::unique_ptr<Gdiplus::Font> MakeTextFont(const TFont& font) {
  const auto size = static_cast<Gdiplus::REAL>(font.Size());
  const INT style = GdiPlusStyle(font.Style());
  for (const std::wstring& name : {ToWide(font.Name()), std::wstring(L"Tahoma")}) {
    auto made = std::make_unique<Gdiplus::Font>(name.c_str(), size, style, Gdiplus::UnitPixel);
    if (made->GetLastStatus() == Gdiplus::Ok) return made;
  }
  return nullptr;
}

Gdiplus::RectF Measure(const Gdiplus::Font& font, const std::wstring& text,
                       const Gdiplus::StringFormat& format) {
  // As it is drawn: with the same hint, on a graphics of its own, since the object
  // may have no surface yet.
  Gdiplus::Bitmap probe(1, 1, PixelFormat32bppPARGB);
  Gdiplus::Graphics g(&probe);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  Gdiplus::RectF out;
  g.MeasureString(text.c_str(), -1, &font, Gdiplus::PointF(0, 0), &format, &out);
  return out;
}

}  // namespace

std::optional<TSize> MeasureText(const TFont& font, std::string_view text) {
  const std::unique_ptr<Gdiplus::Font> made = MakeTextFont(font);
  if (!made) return std::nullopt;
  Gdiplus::StringFormat format;  // as the object's: near alignments
  format.SetAlignment(Gdiplus::StringAlignmentNear);
  format.SetLineAlignment(Gdiplus::StringAlignmentNear);
  const Gdiplus::RectF out = Measure(*made, ToWide(TrimBlank(text)), format);
  return TSize{static_cast<int>(out.Width), static_cast<int>(out.Height)};
}

TTextDraw::TTextDraw(TComponent* owner) : TBaseDrawTool(owner) {
  PaintProc = [this](TObject*) { Draw(); };
  UsePoints = false;
  BaseMode = TBaseMode::bmMove;
  SizerObj->HideNodes();
  SizerObj->EnableSize = false;
  FFont.SetSize(kTextFontSizeAtCreation);
  TextFormat.SetAlignment(Gdiplus::StringAlignmentNear);
  TextFormat.SetLineAlignment(Gdiplus::StringAlignmentNear);
}

TTextDraw::~TTextDraw() = default;

void TTextDraw::GetText() {
  auto form = std::make_unique<TDrawTextForm>(nullptr, OnCancelFree);
  TextForm = form.get();
  form->Control = this;
  if (!OnCancelFree) {
    // The menu's colour commands change the brush, not the font.
    FFont.SetColor(ColorFromArgb(BrushColor()));
  }
  form->SetFont(FFont);
  form->SetText(TextStr);
  form->SetTransparentBase(TransparentBase);
  form->SetBackgroundColor(BackColor);
  form->ShowModal();
  const bool applied =
      form->IsSuccessed() && ApplyText(form->GetFont(), form->GetText(), form->GetTransparentBase(),
                                       form->BackgroundColor());
  // A new text that got none is discarded as if cancelled; an edited one keeps its own.
  const bool discard = OnCancelFree && !applied;
  OnCancelFree = false;
  TextForm = nullptr;
  form.reset();
  if (discard) {
    // This object's own handlers (the press that made it, the menu) may still be
    // running: it goes once they have returned.
    Hide();
    Release();
  }
}

float TTextDraw::TextEmSize() const {
  return TextFont ? TextFont->GetSize() : 0.0f;
}

bool TTextDraw::ApplyText(const TFont& font, std::string_view text, bool transparentBase,
                          TColor backColor) {
  // Everything is measured before anything changes: a refused text leaves the old.
  std::unique_ptr<Gdiplus::Font> made = MakeTextFont(font);
  if (!made) return false;
  std::string trimmed(TrimBlank(text));
  const Gdiplus::RectF out = Measure(*made, ToWide(trimmed), TextFormat);
  const int w = static_cast<int>(out.Width), h = static_cast<int>(out.Height);
  if (!TextSurfaceFits(w, h)) return false;
  const TRect oldBounds = BoundsRect();
  std::unique_ptr<Gdiplus::Font> oldFont = std::exchange(TextFont, std::move(made));
  std::string oldText = std::exchange(TextStr, std::move(trimmed));
  const Gdiplus::RectF oldOut = std::exchange(OutRect, out);
  try {
    if (w == Width() && h == Height())
      Repaint();
    else
      SetBounds(Left(), Top(), w, h);
  } catch (const std::bad_alloc&) {
    TextFont = std::move(oldFont);
    TextStr = std::move(oldText);
    OutRect = oldOut;
    SetBounds(oldBounds.Left, oldBounds.Top, oldBounds.Width(), oldBounds.Height());
    return false;
  }
  FFont = font;
  FFont.OnChange = nullptr;
  TransparentBase = transparentBase;
  BackColor = backColor;
  BaseFill.SetColor(Gdiplus::Color(ColorToArgb(ColorToRGB(backColor))));
  Brush.SetColor(Gdiplus::Color(ColorToArgb(ColorToRGB(FFont.Color()))));
  Repaint();
  return true;
}

void TTextDraw::Draw() {
  if (!TextFont) return;
  Gdiplus::Graphics* g = Canvas().Graphics();
  g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  if (!TransparentBase) g->FillRectangle(&BaseFill, 0, 0, Width(), Height());
  const std::wstring wide = ToWide(TextStr);
  g->DrawString(wide.c_str(), -1, TextFont.get(), StrPoint, &TextFormat, &Brush);
}

}  // namespace qv
