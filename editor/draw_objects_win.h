#pragma once
// The common behaviour of the annotation objects: TSizerAlphaControl makes an
// alpha-blended control movable and resizable by its handles and hit-tests it by
// its drawn pixels; TBaseDrawTool adds the pen, brush, gradient and arrow cap,
// colours, width, draw mode, wheel opacity, selection, the context menu and the
// surface a stroke is drawn on.

#include <memory>

#include "editor/draw_objects.h"
#include "editor/overlay_input.h"
#include "platform/ui/message.h"
#include "widgets/alpha_control_win.h"
#include "widgets/drawing_routines.h"
#include "widgets/sizer_comp_win.h"

namespace qv {

class TAttachControl;
class TControlPopupMenu;

// The pixel of the control's surface is not 0: it belongs to the object.
bool IsOpaquePixel(const TAlphaControl& control, int x, int y);

class TSizerAlphaControl : public TAlphaControl {
 public:
  explicit TSizerAlphaControl(TComponent* owner);
  ~TSizerAlphaControl() override;
  std::string ClassName() const override { return "TSizerAlphaControl"; }

  TNotifyEvent OnDestroy, OnConstructor;
  TNotifyEvent OnStartSizing, OnEndSizing, OnStartMoving, OnEndMoving;
  // Transparent pixels let the mouse through to what lies below.
  bool RegionMove = true;
  // The control's own press, release and hover handling is active.
  bool VirtualEnable = true;
  // The eight handles are used.
  bool UsePoints = true;
  std::unique_ptr<TSizerComp> SizerObj;

  bool HitTest(TPoint p) const override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetParent(TWinControl* parent) override;
  void SetVisible(bool visible) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 protected:
  virtual void DoPointLeave(TSizerElement* node);
  virtual void DoPointEnter(TSizerElement* node);
  virtual void DoPointClick(TSizerElement* node) { (void)node; }
  virtual void DoPointDown(TSizerElement* node, TMouseButton button, TShiftState shift, int x,
                           int y) {
    (void)node, (void)button, (void)shift, (void)x, (void)y;
  }
  virtual void DoStartSizing();
  virtual void DoEndSizing();
  virtual void DoStartMoving();
  virtual void DoEndMoving();
  void ShowPoints();
  void HidePoints();
  // The pointer is on the object or on one of its own handles.
  bool PointerOnObject() const;
  bool StartSize = false;
};

// What every tool implements: how it draws (PaintProc), whether the handles
// resize it, and how a move or a resize changes what it stores.
class TBaseDrawTool : public TSizerAlphaControl, public IDrawObject {
 public:
  explicit TBaseDrawTool(TComponent* owner);
  ~TBaseDrawTool() override;
  std::string ClassName() const override { return "TBaseDrawTool"; }

  Gdiplus::ARGB ColorDraw() const { return FColorDraw; }
  void SetColorDraw(Gdiplus::ARGB value);
  // What the pen and the brush draw with now (a text's brush has its own colour).
  Gdiplus::ARGB PenColor() const;
  Gdiplus::ARGB BrushColor() const;
  int WidthDraw() const { return FWidthDraw; }
  void SetWidthDraw(int value);
  TDrawMode DrawMode() const { return FDrawMode; }
  void SetDrawMode(TDrawMode value);
  uint8_t OpacityDraw() const { return Opacity(); }
  void SetOpacityDraw(uint8_t value) { SetOpacity(value); }
  // The numbered circle's gradient, top and bottom; stored only.
  Gdiplus::ARGB ColorFirstDraw() const { return FColorFirstDraw; }
  void SetColorFirstDraw(Gdiplus::ARGB value) { FColorFirstDraw = value; }
  Gdiplus::ARGB ColorSecondDraw() const { return FColorSecondDraw; }
  void SetColorSecondDraw(Gdiplus::ARGB value) { FColorSecondDraw = value; }
  TBaseMode BaseMode = TBaseMode::bmAll;
  std::function<void(TDrawMode value)> OnChangedDrawMode;
  TControlPopupMenu& PopupControl() { return *FPopupControl; }
  // The menu's text command; only the text object has one.
  virtual void EditText() {}

  // Sizes the object for a drag from (x1, y1) to (x2, y2) in the overlay's client
  // coordinates: the spanned rectangle, or with fullScreenDraw the whole drawing
  // surface (set up once per drag) with the points kept for the paint.
  void DrawToPoints(int x1, int y1, int x2, int y2, int fullScreenDraw);
  // The press that starts drawing the object.
  void StartFreeHand(TPoint at) override;
  // The release that ends it; a stroke or line is cropped to its drawn pixels then.
  void EndFreeHand() override {}
  // The overlay's drag: the rectangle from the press to the cursor.
  void DragTo(TPoint press, TPoint cursor) override {
    DrawToPoints(press.X, press.Y, cursor.X, cursor.Y, FullScreenDraw_);
  }
  void StartSizing() override {
    if (OnStartSizing) OnStartSizing(this);
  }
  void EndSizing() override {
    if (OnEndSizing) OnEndSizing(this);
  }
  void GetText() override {}
  void FreeObject() override { delete this; }
  TRect ControlBounds() const override { return BoundsRect(); }
  void SetControlBounds(const TRect& r) override {
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
  }
  void SetControlVisible(bool visible) override { SetVisible(visible); }
  // The size of the surface a stroke is drawn on: the overlay's client area.
  int GetScreenW() const;
  int GetScreenH() const;
  // Moves the object by its body, as a drag or the arrow keys do.
  void MoveBy(int dx, int dy) { SetBounds(Left() + dx, Top() + dy, Width(), Height()); }
  virtual bool Resizable() const { return UsePoints; }
  void ChangeColorNodes(TNodeColorMode mode) override;

  TAttachControl* OwnerAttachControl = nullptr;
  int FullScreenDraw_ = 0;
  bool IsFulledSize = false;
  TPoint StartPoint;
  bool FreeHand = false;
  bool Entered = false;
  bool RestoreGraph = false;

  void MouseEnter() override;
  void MouseLeave() override;
  void DblClick() override;

 protected:
  // After the colour or the width changed: the pen and the brush have them already.
  virtual void PenChanged() { Repaint(); }
  // A stroke's or line's surface cut to its drawn pixels, which become its bounds;
  // false (and the object released) when nothing was drawn.
  bool CropToDrawnPixels();
  void DrawCroppedBitmap();
  void SetDrawingQuality();
  // The vertical gradient over the whole object from ColorFirstDraw to ColorSecondDraw.
  void ReCreateLinear();

  Gdiplus::Pen Pen{Gdiplus::Color(0xFF000000), 1.0f};
  Gdiplus::SolidBrush Brush{Gdiplus::Color(0xFF000000)};
  Gdiplus::AdjustableArrowCap Cap{1.0f, 1.0f, TRUE};
  int CapW = 1, CapH = 1;
  int PenWidth = 1;
  std::unique_ptr<Gdiplus::LinearGradientBrush> LinearBrush;
  std::unique_ptr<Gdiplus::Bitmap> Bitmap;
  TRealSize RSize;
  float fx1 = 0, fy1 = 0, fx2 = 0, fy2 = 0;

 private:
  void OnMessage(TMsg& msg, bool& handled);

  Gdiplus::ARGB FColorDraw = 0xFF000000;
  Gdiplus::ARGB FColorFirstDraw = 0, FColorSecondDraw = 0;
  int FWidthDraw = 1;
  TDrawMode FDrawMode = TDrawMode::dmDraw;
  std::unique_ptr<TControlPopupMenu> FPopupControl;
};

}  // namespace qv
