#pragma once
// The windowless control that paints into a 32-bit surface of its own size and
// puts it on its parent with per-pixel alpha and an overall Opacity. The surface
// is a premultiplied (PARGB) DIB section: GDI+ draws on it, AlphaBlend reads it.

#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <memory>

#include "platform/graphics/dib_section_win.h"
#include "platform/ui/controls_win.h"

namespace qv {

enum class TRenderType { rtAlphaBlend, rtCanvas };

// A GDI+ drawing surface of a fixed size.
class TCanvasEx : public TObject {
 public:
  TCanvasEx(int width, int height);
  ~TCanvasEx() override;

  // Null while the size is 0: there is no surface then.
  Gdiplus::Bitmap* Bitmap() const { return FBitmap; }
  Gdiplus::Graphics* Graphics() const { return FGraphics.get(); }
  // The same pixels, for GDI and for reading them.
  const TDibSection& Surface() const { return FSurface; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  void Allocate();
  void Release();
  // Reallocates when the size differs; the drawing on the old surface is lost.
  bool Resize(int width, int height);
  // Transparent black.
  void Clear();

  // Fired after each (re)allocation.
  TNotifyEvent OnAllocate;

 protected:
  virtual void DoAllocate();

 private:
  int FWidth;
  int FHeight;
  TDibSection FSurface;
  Gdiplus::Bitmap* FBitmap = nullptr;  // owned by FSurface
  std::unique_ptr<Gdiplus::Graphics> FGraphics;
};

class TAlphaControl : public TControl {
 public:
  explicit TAlphaControl(TComponent* owner);
  ~TAlphaControl() override;
  std::string ClassName() const override { return "TAlphaControl"; }

  uint8_t Opacity() const { return FOpacity; }
  void SetOpacity(uint8_t value);
  TRenderType RenderType() const { return FRenderType; }
  void SetRenderType(TRenderType value);
  TCanvasEx& Canvas() { return *FCanvas; }
  const TCanvasEx& Canvas() const { return *FCanvas; }
  // Paints the picture onto the surface now, without putting it anywhere (for
  // readers of the surface: hit tests, flattening).
  void UpdateSurface();

  TNotifyEvent OnPaint;
  TNotifyEvent OnEnter;
  TNotifyEvent OnLeave;
  // The subclasses' paint callback, called before OnPaint.
  TNotifyEvent PaintProc;

  // OnEnter / OnLeave, then the inherited OnMouseEnter / OnMouseLeave.
  void MouseEnter() override;
  void MouseLeave() override;

 protected:
  // Draws the picture on Canvas().Graphics(), which is cleared before every paint.
  virtual void Paint();
  virtual void SetBlendAlpha(uint8_t value);
  // Each time the canvas has a new surface (not for the first one).
  virtual void CanvasAllocated(TObject* sender) { (void)sender; }
  void PaintControl(HDC dc) override;
  void BoundsChanged() override;
  const BLENDFUNCTION& AlphaBlendFunc() const { return FAlphaBlendFunc; }

 private:
  void RenderAlphaBlend(HDC dc);
  void RenderCanvas(HDC dc);
  void DrawSurface();
  void ResizeCanvas();

  std::unique_ptr<TCanvasEx> FCanvas;
  uint8_t FOpacity = 255;
  TRenderType FRenderType = TRenderType::rtCanvas;
  BLENDFUNCTION FAlphaBlendFunc{};
  bool FPainting = false;
  bool FResizeAfterPaint = false;
};

}  // namespace qv
