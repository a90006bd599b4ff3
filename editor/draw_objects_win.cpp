#include "editor/draw_objects_win.h"

#include <windows.h>

#include <algorithm>

#include "editor/attach_control_win.h"
#include "editor/control_popup_menu_win.h"
#include "platform/graphics/gdiplus_win.h"
#include "platform/ui/message_handlers.h"
#include "widgets/drawing_routines_win.h"

namespace qv {

bool IsOpaquePixel(const TAlphaControl& control, int x, int y) {
  const TCanvasEx& canvas = control.Canvas();
  if (!canvas.Bitmap() || x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height())
    return false;
  return canvas.Surface().View().At(x, y) != 0;
}

// --- TSizerAlphaControl

TSizerAlphaControl::TSizerAlphaControl(TComponent* owner) : TAlphaControl(owner) {
  SetCursor(TCursor::crSizeAll);
  SizerObj = std::make_unique<TSizerComp>(this);
  SizerObj->OnPointLeave = [this](TSizerElement* node) { DoPointLeave(node); };
  SizerObj->OnPointEnter = [this](TSizerElement* node) { DoPointEnter(node); };
  SizerObj->OnPointClick = [this](TSizerElement* node) { DoPointClick(node); };
  SizerObj->OnPointDown = [this](TSizerElement* node, TMouseButton button, TShiftState shift, int x,
                                 int y) { DoPointDown(node, button, shift, x, y); };
  SizerObj->OnStartSizing = [this](TObject*) { DoStartSizing(); };
  SizerObj->OnEndSizing = [this](TObject*) { DoEndSizing(); };
  SizerObj->OnStartMoving = [this](TObject*) { DoStartMoving(); };
  SizerObj->OnEndMoving = [this](TObject*) { DoEndMoving(); };
  SizerObj->HideNodes();
}

TSizerAlphaControl::~TSizerAlphaControl() {
  if (OnDestroy) OnDestroy(this);
}

bool TSizerAlphaControl::HitTest(TPoint p) const {
  return !RegionMove || IsOpaquePixel(*this, p.X, p.Y);
}

void TSizerAlphaControl::SetBounds(int left, int top, int width, int height) {
  TAlphaControl::SetBounds(left, top, width, height);
  if (SizerObj && UsePoints) SizerObj->SetPointsXY();
}

void TSizerAlphaControl::SetParent(TWinControl* parent) {
  TAlphaControl::SetParent(parent);
  if (!SizerObj) return;
  SizerObj->SetPointsParent();
  SizerObj->NodeBringToFront();
}

void TSizerAlphaControl::SetVisible(bool visible) {
  if (visible == Visible()) return;
  TAlphaControl::SetVisible(visible);
  // The handles come back on hovering, not with the object.
  if (!visible) HidePoints();
}

void TSizerAlphaControl::ShowPoints() {
  if (UsePoints) SizerObj->ShowNodes();
}

void TSizerAlphaControl::HidePoints() {
  if (UsePoints) SizerObj->HideNodes();
}

bool TSizerAlphaControl::PointerOnObject() const {
  if (!Parent()) return false;
  const TControl* hovered = Parent()->MouseControl();
  return hovered == this || SizerObj->OwnsNode(hovered);
}

void TSizerAlphaControl::MouseEnter() {
  TAlphaControl::MouseEnter();
  if (!Enabled() || StartSize || SizerObj->Sizing()) return;
  SizerObj->NodeBringToFront();
  ShowPoints();
}

void TSizerAlphaControl::MouseLeave() {
  TAlphaControl::MouseLeave();
  // Its handles are still part of the object: leaving onto one keeps them.
  if (!PointerOnObject()) HidePoints();
}

void TSizerAlphaControl::DoPointLeave(TSizerElement*) {
  if (!PointerOnObject()) HidePoints();
}

void TSizerAlphaControl::DoPointEnter(TSizerElement*) {
  ShowPoints();
}

void TSizerAlphaControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TAlphaControl::MouseDown(button, shift, x, y);
  if (!VirtualEnable || button != TMouseButton::mbLeft || (shift & ssDouble)) return;
  SizerObj->StartMove();
}

void TSizerAlphaControl::MouseMove(TShiftState shift, int x, int y) {
  TAlphaControl::MouseMove(shift, x, y);
  if (VirtualEnable && Enabled()) SizerObj->RunMove();
}

void TSizerAlphaControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TAlphaControl::MouseUp(button, shift, x, y);
  if (VirtualEnable && button == TMouseButton::mbLeft && SizerObj->NowMoving()) SizerObj->EndMove();
}

void TSizerAlphaControl::DoStartSizing() {
  HidePoints();
  if (OnStartSizing) OnStartSizing(this);
}

void TSizerAlphaControl::DoEndSizing() {
  if (Visible()) ShowPoints();
  if (OnEndSizing) OnEndSizing(this);
}

void TSizerAlphaControl::DoStartMoving() {
  StartSize = true;
  HidePoints();
  if (OnStartMoving) OnStartMoving(this);
}

void TSizerAlphaControl::DoEndMoving() {
  StartSize = false;
  if (Visible()) ShowPoints();
  if (OnEndMoving) OnEndMoving(this);
}

// --- TBaseDrawTool

TBaseDrawTool::TBaseDrawTool(TComponent* owner) : TSizerAlphaControl(owner) {
  CheckGdiPlus(Pen.GetLastStatus(), "Pen");
  FPopupControl = std::make_unique<TControlPopupMenu>(this);
  PopupMenu = &FPopupControl->Menu();
  AddMessageHandlers({MessageEventOf(this, &TBaseDrawTool::OnMessage)});
}

TBaseDrawTool::~TBaseDrawTool() {
  RemoveMessageHandler(TMessageEvent{this, {}});
  PopupMenu = nullptr;
  // Nothing stays selected, and the overlay keeps no pointer to the object.
  if (OwnerAttachControl) OwnerAttachControl->ForgetControl(this);
}

void TBaseDrawTool::SetColorDraw(Gdiplus::ARGB value) {
  FColorDraw = value;
  Pen.SetColor(Gdiplus::Color(value));
  Brush.SetColor(Gdiplus::Color(value));
  PenChanged();
}

Gdiplus::ARGB TBaseDrawTool::PenColor() const {
  Gdiplus::Color c;
  Pen.GetColor(&c);
  return c.GetValue();
}

Gdiplus::ARGB TBaseDrawTool::BrushColor() const {
  Gdiplus::Color c;
  Brush.GetColor(&c);
  return c.GetValue();
}

void TBaseDrawTool::SetWidthDraw(int value) {
  value = std::clamp(value, kPenMin, kPenMax);
  if (value == FWidthDraw && value == PenWidth) return;
  FWidthDraw = PenWidth = value;
  Pen.SetWidth(static_cast<Gdiplus::REAL>(value));
  PenChanged();
}

void TBaseDrawTool::SetDrawMode(TDrawMode value) {
  if (value == FDrawMode) return;
  FDrawMode = value;
  CapW = CapH = ArrowCapSize(value);
  Cap.SetHeight(static_cast<Gdiplus::REAL>(CapH));
  Cap.SetWidth(static_cast<Gdiplus::REAL>(CapW));
  if (OnChangedDrawMode) OnChangedDrawMode(value);
  Repaint();
}

int TBaseDrawTool::GetScreenW() const {
  const TControl* overlay =
      OwnerAttachControl ? static_cast<const TControl*>(OwnerAttachControl) : Parent();
  return overlay ? overlay->ClientRect().Width() : 0;
}

int TBaseDrawTool::GetScreenH() const {
  const TControl* overlay =
      OwnerAttachControl ? static_cast<const TControl*>(OwnerAttachControl) : Parent();
  return overlay ? overlay->ClientRect().Height() : 0;
}

void TBaseDrawTool::StartFreeHand(TPoint at) {
  FreeHand = true;
  StartPoint = at;
  fx1 = fx2 = static_cast<float>(at.X);
  fy1 = fy2 = static_cast<float>(at.Y);
}

void TBaseDrawTool::SetDrawingQuality() {
  Gdiplus::Graphics* g = Canvas().Graphics();
  if (!g) return;
  g->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  g->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality);
  g->SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
}

void TBaseDrawTool::ReCreateLinear() {
  LinearBrush = std::make_unique<Gdiplus::LinearGradientBrush>(
      Gdiplus::Rect(0, 0, Width(), Height()), Gdiplus::Color(FColorFirstDraw),
      Gdiplus::Color(FColorSecondDraw), Gdiplus::LinearGradientModeVertical);
}

void TBaseDrawTool::DrawToPoints(int x1, int y1, int x2, int y2, int fullScreenDraw) {
  if (fullScreenDraw == 0) {
    SetBounds(std::min(x1, x2), std::min(y1, y2), std::abs(x1 - x2), std::abs(y1 - y2));
    return;
  }
  fx1 = static_cast<float>(x1);
  fy1 = static_cast<float>(y1);
  fx2 = static_cast<float>(x2);
  fy2 = static_cast<float>(y2);
  if (!IsFulledSize) {
    const TRect surface = DrawingSurfaceBounds(GetScreenW(), GetScreenH());
    SetBounds(surface.Left, surface.Top, surface.Width(), surface.Height());
    SetDrawingQuality();
    IsFulledSize = true;
  }
  Invalidate();
}

bool TBaseDrawTool::CropToDrawnPixels() {
  UpdateSurface();
  Gdiplus::Bitmap* surface = Canvas().Bitmap();
  Bitmap = surface ? CropToOpaqueBounds(*surface, RSize) : nullptr;
  IsFulledSize = false;
  if (!Bitmap) {
    // An object without pixels cannot be seen or reached: it goes, but not from
    // inside the handler that is running.
    Hide();
    Release();
    return false;
  }
  RestoreGraph = true;
  SetBounds(Left() + RSize.x, Top() + RSize.y, RSize.w, RSize.h);
  return true;
}

void TBaseDrawTool::DrawCroppedBitmap() {
  if (Bitmap)
    Canvas().Graphics()->DrawImage(Bitmap.get(), 0, 0, Bitmap->GetWidth(), Bitmap->GetHeight());
}

void TBaseDrawTool::ChangeColorNodes(TNodeColorMode mode) {
  SizerObj->ChangeColorNodes(mode);
}

void TBaseDrawTool::MouseEnter() {
  TSizerAlphaControl::MouseEnter();
  Entered = true;
}

void TBaseDrawTool::MouseLeave() {
  TSizerAlphaControl::MouseLeave();
  Entered = false;
}

void TBaseDrawTool::DblClick() {
  TSizerAlphaControl::DblClick();
  ChangeColorNodes(TNodeColorMode::ncmSelected);
  if (OwnerAttachControl) OwnerAttachControl->SelectControl(this, BaseMode);
}

void TBaseDrawTool::OnMessage(TMsg& msg, bool&) {
  if (msg.Message != WM_MOUSEWHEEL || !Entered) return;
  const TPoint p = ScreenToClient({msg.PtX, msg.PtY});
  if (!IsOpaquePixel(*this, p.X, p.Y)) return;
  SetOpacity(WheelOpacity(Opacity(), static_cast<int16_t>(HIWORD(msg.WParam))));
}

}  // namespace qv
