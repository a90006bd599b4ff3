#include "editor/text_draw_win.h"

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

}  // namespace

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
  const bool discard = OnCancelFree && !form->IsSuccessed();
  OnCancelFree = false;
  if (form->IsSuccessed())
    ApplyText(form->GetFont(), form->GetText(), form->GetTransparentBase(),
              form->BackgroundColor());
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

void TTextDraw::ApplyText(const TFont& font, std::string_view text, bool transparentBase,
                          TColor backColor) {
  FFont = font;
  FFont.OnChange = nullptr;
  TransparentBase = transparentBase;
  BackColor = backColor;
  BaseFill.SetColor(Gdiplus::Color(ColorToArgb(ColorToRGB(backColor))));
  std::unique_ptr<Gdiplus::Font> made = MakeTextFont(FFont);
  if (!made) return;
  TextFont = std::move(made);
  Brush.SetColor(Gdiplus::Color(ColorToArgb(ColorToRGB(FFont.Color()))));
  TextStr = std::string(TrimBlank(text));
  const std::wstring wide = ToWide(TextStr);
  // Measured as it is drawn: with the same hint on a graphics of its own, since the
  // object may have no surface yet.
  Gdiplus::Bitmap probe(1, 1, PixelFormat32bppPARGB);
  Gdiplus::Graphics g(&probe);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  g.MeasureString(wide.c_str(), -1, TextFont.get(), StrPoint, &TextFormat, &OutRect);
  const int w = static_cast<int>(OutRect.Width), h = static_cast<int>(OutRect.Height);
  if (w == Width() && h == Height())
    Repaint();
  else
    SetBounds(Left(), Top(), w, h);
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
