/*
 * Draws a plane of hue and saturation and a separate value bar, and turns mouse positions on
 * either into one colour. The panel holds that colour: a pick on the plane reads the point with
 * the current value, and a pick on the bar comes in through ValueChanged and leaves hue and
 * saturation alone. Both of these, and SetFullColor, end in Changed, which copies the state into
 * the bar and repaints both controls, and then fire OnColorChange. The two controls point at each
 * other, a link that SetTrackBar makes.
 */
#include "widgets/full_color_panel_win.h"

#include <algorithm>

#include "platform/graphics/gdi_objects_win.h"

namespace qv {

namespace {

// A colour as the pixel of a 32-bpp DIB, opaque.
uint32_t Pixel(TColor c) {
  // TColor has red in its low byte and the pixel has it in bits 16 to 23, so red and blue change
  // places: 0x0000FF becomes 0xFFFF0000.
  return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
}

void Line(HDC dc, int x1, int y1, int x2, int y2) {
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
}

}  // namespace

// --- TFullColorPanel

TFullColorPanel::TFullColorPanel(TComponent* owner) : TControl(owner) {
  FWidth = 330;
  FHeight = 233;
  SetCursor(TCursor::crCross);
}

void TFullColorPanel::SetTrackBar(TFullColorTrackBar* bar) {
  // The old bar is let go first, so that its picks no longer reach this panel; passing null only
  // unlinks.
  if (FTrackBar) FTrackBar->FPanel = nullptr;
  FTrackBar = bar;
  if (bar) bar->FPanel = this;
  Changed();
}

void TFullColorPanel::SetFullColor(TColor color) {
  // Kept as given, without the top byte, and not recomputed from FHsv, where rounding could shift
  // it.
  FColor = color & 0xFFFFFF;
  const THsv hsv = ColorToHsv(FColor);
  // A grey has no hue and black no saturation: the cross stays where it was.
  FHsv.V = hsv.V;
  if (hsv.V > 0) FHsv.S = hsv.S;
  if (hsv.S > 0 && hsv.V > 0) FHsv.H = hsv.H;
  Changed();
  if (OnColorChange) OnColorChange(this);
}

void TFullColorPanel::PickAt(int x, int y) {
  FHsv = PanelPointToHsv(x, y, Width(), Height(), FHsv.V);
  FColor = HsvToColor(FHsv);
  Changed();
  if (OnColorChange) OnColorChange(this);
}

void TFullColorPanel::ValueChanged(int value) {
  FHsv.V = value;
  FColor = HsvToColor(FHsv);
  Changed();
  if (OnColorChange) OnColorChange(this);
}

void TFullColorPanel::Changed() {
  if (FTrackBar) {
    // The bar's fields are written directly, not through its PickAt, so that the update does not
    // come back as another pick.
    FTrackBar->FValue = FHsv.V;
    FTrackBar->FBase = FHsv;
    FTrackBar->Invalidate();
  }
  Invalidate();
}

void TFullColorPanel::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) PickAt(x, y);
  TControl::MouseDown(button, shift, x, y);
}

void TFullColorPanel::MouseMove(TShiftState shift, int x, int y) {
  if (shift & ssLeft) PickAt(x, y);
  TControl::MouseMove(shift, x, y);
}

void TFullColorPanel::PaintControl(HDC dc) {
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  // Hue and saturation only move the cross, so the conversion of every pixel is repeated just for
  // a new value or size.
  if (FPlaneValue != FHsv.V || FPlane.Width() != w || FPlane.Height() != h) {
    FPlane = TDibSection(w, h);
    const TPixelView& view = FPlane.View();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        view.At(x, y) = Pixel(HsvToColor(PanelPointToHsv(x, y, w, h, FHsv.V)));
    FPlaneValue = FHsv.V;
  }
  FPlane.AlphaBlendTo(dc, 0, 0);
  int cx = 0, cy = 0;
  HsvToPanelPoint(FHsv, w, h, cx, cy);
  TPenHandle pen(CreatePen(PS_SOLID, 1, FHsv.V > 128 ? RGB(0, 0, 0) : RGB(255, 255, 255)));
  // Declared after the pen and so destroyed before it: GDI cannot delete a pen that is still
  // selected.
  TSelectObject select(dc, pen.Get());
  Line(dc, cx - CrossSize, cy, cx - 1, cy);
  Line(dc, cx + 2, cy, cx + CrossSize + 1, cy);
  Line(dc, cx, cy - CrossSize, cx, cy - 1);
  Line(dc, cx, cy + 2, cx, cy + CrossSize + 1);
}

// --- TFullColorTrackBar

TFullColorTrackBar::TFullColorTrackBar(TComponent* owner) : TControl(owner) {
  FWidth = 30;
  FHeight = 233;
}

TFullColorTrackBar::~TFullColorTrackBar() {
  // Otherwise the panel's next Changed would write into a destroyed bar.
  if (FPanel) FPanel->FTrackBar = nullptr;
}

void TFullColorTrackBar::PickAt(int y) {
  // Must match the gradient's place in PaintControl: with ArrowWidth 7 and height 233 it has 226
  // rows starting at y 3, so a click at y 3 is row 0.
  FValue = BarPointToValue(y - ArrowWidth / 2, Height() - ArrowWidth);
  if (FPanel)
    FPanel->ValueChanged(FValue);
  else
    Invalidate();
}

void TFullColorTrackBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) PickAt(y);
  TControl::MouseDown(button, shift, x, y);
}

void TFullColorTrackBar::MouseMove(TShiftState shift, int x, int y) {
  if (shift & ssLeft) PickAt(y);
  TControl::MouseMove(shift, x, y);
}

void TFullColorTrackBar::PaintControl(HDC dc) {
  // The gradient runs between the arrow's half-heights, so that the arrow's tip
  // points at the value's row.
  const int half = ArrowWidth / 2, barHeight = Height() - ArrowWidth;
  // At width 30 and ArrowWidth 7 the strip covers columns 8 to 21, and the arrow lies in 23 to 29.
  const int left = ArrowWidth + 1, right = Width() - ArrowWidth - 1;
  if (barHeight <= 0 || right <= left) return;
  TDibSection strip(right - left, barHeight);
  const TPixelView& view = strip.View();
  for (int y = 0; y < barHeight; ++y) {
    // A row has a single colour, so it is converted once and then filled across.
    const uint32_t p = Pixel(HsvToColor({FBase.H, FBase.S, BarPointToValue(y, barHeight)}));
    std::fill(view.Row(y), view.Row(y) + view.Width, p);
  }
  strip.AlphaBlendTo(dc, left, half);
  // The arrow on the side away from the panel, its tip at the value.
  const int tipY = half + ValueToBarPoint(FValue, barHeight);
  const POINT arrow[3] = {
      {right + 1, tipY}, {Width() - 1, tipY - half}, {Width() - 1, tipY + half}};
  TBrushHandle brush(CreateSolidBrush(ColorToRGB(ArrowColor)));
  TPenHandle pen(CreatePen(PS_SOLID, 1, ColorToRGB(ArrowColor)));
  TSelectObject selectBrush(dc, brush.Get());
  TSelectObject selectPen(dc, pen.Get());
  Polygon(dc, arrow, 3);
}

}  // namespace qv
