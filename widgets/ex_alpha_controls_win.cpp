/*
 * Paints the image button and reacts to the mouse and to property changes. Setters store a value
 * and ask for a repaint; the paint handler installed by the constructor gathers the state into a
 * TButtonLook, lets ButtonLayers decide and paints the chosen layers from back to front. Mouse
 * entry and exit switch the state that selects the colours, the image and, with AutoSize, the
 * control's size. Sizing happens in the setters and mouse handlers, so painting does not change
 * the bounds.
 */
#include "widgets/ex_alpha_controls_win.h"

#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"
#include "platform/ui/colors.h"

namespace qv {

TExAlphaControls::TExAlphaControls(TComponent* owner) : TAlphaControl(owner) {
  // The handler captures this, so it must not be called after the button is destroyed.
  PaintProc = [this](TObject*) { PaintButton(); };
}

TExAlphaControls::~TExAlphaControls() = default;

void TExAlphaControls::SetImage(const TPicture& picture) {
  FImage.Assign(picture);
  // The new picture has to be stored first, because the size is read from it.
  ApplyAutoSize();
  Invalidate();
}

void TExAlphaControls::SetImageOver(const TPicture& picture) {
  FImageOver.Assign(picture);
  ApplyAutoSize();
  Invalidate();
}

void TExAlphaControls::SetAutoSize(bool v) {
  FAutoSize = v;
  ApplyAutoSize();
  Invalidate();
}

// Fits the control to the image of the current state. While hovered without ShowImageOver, or when
// that image is empty, the present size stays.
void TExAlphaControls::ApplyAutoSize() {
  if (!FAutoSize) return;
  const TPicture* shown = nullptr;
  if (FStatusIndex == TMouseStatus::msLeaved)
    shown = &FImage;
  else if (FShowImageOver)
    shown = &FImageOver;
  if (shown && !shown->Empty()) SetBounds(Left(), Top(), shown->Width(), shown->Height());
}

void TExAlphaControls::SetFontName(const std::string& name) {
  // A blank name keeps the previous font, and an equal one saves a repaint.
  if (name == FFontName || IsBlank(name)) return;
  FFontName = name;
  Invalidate();
}

void TExAlphaControls::SetLeaveColor(TColor v) {
  // Each colour is stored twice: the field answers the getter, the table is what PaintBox reads.
  // Both must change together.
  FLeaveColor = FStatusColors[0][0] = v;
  Invalidate();
}
void TExAlphaControls::SetEndLeaveColor(TColor v) {
  FEndLeaveColor = FStatusColors[0][1] = v;
  Invalidate();
}
void TExAlphaControls::SetEnterColor(TColor v) {
  FEnterColor = FStatusColors[1][0] = v;
  Invalidate();
}
void TExAlphaControls::SetEndEnterColor(TColor v) {
  FEndEnterColor = FStatusColors[1][1] = v;
  Invalidate();
}
void TExAlphaControls::SetDownColor(TColor v) {
  FDownColor = FStatusColors[2][0] = FStatusColors[2][1] = v;
  Invalidate();
}

void TExAlphaControls::MouseEnter() {
  // The state changes first, because sizing and painting both read it.
  FStatusIndex = TMouseStatus::msEntered;
  ApplyAutoSize();
  // When neither hover option is on, entering requests no repaint here, yet the state is already
  // msEntered for the next paint.
  if (RepaintsOnEnter(FActiveMouseOver, FShowImageOver)) Repaint();
  TAlphaControl::MouseEnter();
}

void TExAlphaControls::MouseLeave() {
  FStatusIndex = TMouseStatus::msLeaved;
  ApplyAutoSize();
  Repaint();
  TAlphaControl::MouseLeave();
}

// Later layers cover earlier ones: checkerboard, box, image, caption. The order of the calls is
// therefore part of the look.
void TExAlphaControls::PaintButton() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  if (!g) return;
  TButtonLook look;
  look.State = FStatusIndex;
  look.ShowTransparentBase = FShowTransparentBase;
  look.TransparentNormal = FTransparentNormal;
  look.TransparentOver = FTransparentOver;
  look.ActiveMouseOver = FActiveMouseOver;
  look.ShowImageOver = FShowImageOver;
  look.HasImage = !FImage.Empty();
  look.HasImageOver = !FImageOver.Empty();
  look.CaptionShowMode = FCaptionShowMode;
  const TButtonLayers layers = ButtonLayers(look);
  if (layers.Checkerboard) PaintCheckerboard(*g);
  if (layers.Box) PaintBox(*g);
  // Called even for None, so that the recorded image size is reset to 0.
  PaintImage(*g, layers.Image);
  if (layers.Caption) PaintCaption(*g);
}

void TExAlphaControls::PaintCheckerboard(Gdiplus::Graphics& g) {
  // Two by two squares of 15 pixels form the smallest piece that repeats without a seam.
  Gdiplus::Bitmap tile(30, 30, PixelFormat32bppARGB);
  {
    // The inner block ends this graphics object before the tile is used as a brush.
    Gdiplus::Graphics t(&tile);
    Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF)), silver(Gdiplus::Color(0xFFC0C0C0));
    t.FillRectangle(&white, 0, 0, 15, 15);
    t.FillRectangle(&silver, 15, 0, 15, 15);
    t.FillRectangle(&silver, 0, 15, 15, 15);
    t.FillRectangle(&white, 15, 15, 15, 15);
  }
  Gdiplus::TextureBrush brush(&tile, Gdiplus::WrapModeTile);
  g.FillRectangle(&brush, 0, 0, Width(), Height());
}

void TExAlphaControls::PaintBox(Gdiplus::Graphics& g) {
  // Row 1 holds the hover colours and row 0 the others; the first of a pair is the top of the
  // gradient, the second the bottom.
  const TColor* pair = FStatusColors[FStatusIndex == TMouseStatus::msEntered ? 1 : 0];
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  // The gradient spans the whole control, so a circle smaller than the control's height does not
  // reach both end colours.
  Gdiplus::LinearGradientBrush brush(
      Gdiplus::RectF(0, 0, static_cast<float>(Width()), static_cast<float>(Height())),
      Gdiplus::Color(ColorToArgb(ColorToRGB(pair[0]))),
      Gdiplus::Color(ColorToArgb(ColorToRGB(pair[1]))), Gdiplus::LinearGradientModeVertical);
  Gdiplus::Pen pen(Gdiplus::Color(ColorToArgb(ColorToRGB(FBorderColor), FOpacityBorder)),
                   FBorderWidth);
  pen.SetAlignment(Gdiplus::PenAlignmentCenter);
  Gdiplus::GraphicsPath path;
  if (FBoxStyle == TBoxStyle::bsNormal) {
    // GDI+ joins successive arcs with straight lines, which become the edges of the box;
    // CloseFigure adds the last one, on the left.
    for (const TArc& a : BoxArcs(Width(), Height(), FRadius, FTopLeftCorner, FTopRightCorner,
                                 FBottomRightCorner, FBottomLeftCorner))
      path.AddArc(a.X, a.Y, a.W, a.H, a.StartAngle, a.SweepAngle);
  } else {
    const TCircleBox c = CircleBox(Width(), Height(), FBorderWidth, FActiveBorder);
    path.AddEllipse(c.X, c.Y, c.D, c.D);
  }
  path.CloseFigure();
  g.FillPath(&brush, &path);
  // Drawn after the fill, because the inner half of the centred pen lies over it.
  if (FActiveBorder) g.DrawPath(&pen, &path);
}

void TExAlphaControls::PaintImage(Gdiplus::Graphics& g, TImageChoice choice) {
  TDibSection* pixels = choice == TImageChoice::Normal ? FImage.Graphic()
                        : choice == TImageChoice::Over ? FImageOver.Graphic()
                                                       : nullptr;
  if (!pixels) {
    FImageX = FImageY = 0;
    return;
  }
  FImageX = pixels->Width();
  FImageY = pixels->Height();
  const bool over = choice == TImageChoice::Over;
  const TImagePlacement at = PlaceImage(FImageAlign, Width(), Height(), FImageX, FImageY,
                                        FImageStretch, over ? FImageOverSize : FImageSize);
  // From here on the fields hold the control's size, so the source rectangle below must come from
  // the pixels themselves.
  if (FImageStretch) {
    FImageX = Width();
    FImageY = Height();
  }
  // Only alpha is scaled: an opacity of 180 multiplies it by about 0.71, so a pixel alpha of 200
  // becomes about 141.
  Gdiplus::ColorMatrix matrix = {{{1, 0, 0, 0, 0},
                                  {0, 1, 0, 0, 0},
                                  {0, 0, 1, 0, 0},
                                  {0, 0, 0, (over ? FOpacityImageOver : FOpacityImage) / 255.0f, 0},
                                  {0, 0, 0, 0, 1}}};
  Gdiplus::ImageAttributes attributes;
  attributes.SetColorMatrix(&matrix);
  g.DrawImage(pixels->GdiPlusBitmap(), Gdiplus::RectF(at.X, at.Y, at.Width, at.Height), 0, 0,
              static_cast<float>(pixels->Width()), static_cast<float>(pixels->Height()),
              Gdiplus::UnitPixel, &attributes);
}

void TExAlphaControls::PaintCaption(Gdiplus::Graphics& g) {
  if (Caption().empty()) return;
  const std::wstring family = ToWide(FFontName);
  Gdiplus::FontFamily named(family.c_str());
  // An unknown family would give no font at all: draw in the generic one then.
  const Gdiplus::FontFamily* chosen =
      named.GetLastStatus() == Gdiplus::Ok ? &named : Gdiplus::FontFamily::GenericSansSerif();
  // Without even the generic family the caption is left out, while the other layers stay painted.
  if (!chosen || chosen->GetLastStatus() != Gdiplus::Ok) return;
  // The size is in pixels, so it does not depend on the screen's resolution setting.
  Gdiplus::Font font(chosen, FCaptionSize, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Gdiplus::SolidBrush brush(Gdiplus::Color(ColorToArgb(ColorToRGB(FCaptionColor))));
  const std::wstring text = ToWide(Caption());
  Gdiplus::StringFormat format(Gdiplus::StringFormat::GenericDefault());
  Gdiplus::RectF box;
  // Measured with the same font and format as the drawing below; otherwise centred and
  // right-aligned text would be misplaced.
  g.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(0, 0),
                  &format, &box);
  const TXy at = PlaceCaption(FCaptionAlign, Width(), Height(), box.Width, box.Height);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  g.DrawString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::PointF(at.X, at.Y),
               &format, &brush);
}

// The three property methods must recognise the same names; names not handled here go to the base
// class.
TPropertyInfo TExAlphaControls::PropertyInfo(std::string_view property) const {
  if (SamePropertyName(property, "FontName")) return {TPropertyKind::pkString, true, true};
  return TAlphaControl::PropertyInfo(property);
}

std::string TExAlphaControls::GetStringProperty(std::string_view property) const {
  if (SamePropertyName(property, "FontName")) return FFontName;
  return TAlphaControl::GetStringProperty(property);
}

void TExAlphaControls::SetStringProperty(std::string_view property, const std::string& value) {
  if (SamePropertyName(property, "FontName"))
    SetFontName(value);
  else
    TAlphaControl::SetStringProperty(property, value);
}

}  // namespace qv
