/*
 * Draws a control's picture into an offscreen bitmap and blends it onto a device context. A paint
 * request clears the surface, runs PaintProc and OnPaint over it, flushes GDI+ and then blends by
 * one of two routes with the same opacity. The surface follows the control's size, though a resize
 * during a paint is put off; a control without area has no surface and paints nothing.
 */
#include "widgets/alpha_control_win.h"

#include "platform/graphics/gdiplus_win.h"

namespace qv {

// --- TCanvasEx

TCanvasEx::TCanvasEx(int width, int height) : FWidth(width), FHeight(height) {
  Allocate();
}

TCanvasEx::~TCanvasEx() {
  Release();
}

// DoAllocate runs for an empty size too, so an OnAllocate handler may find Bitmap() null. The
// constructor's own call comes before OnAllocate can be assigned.
void TCanvasEx::Allocate() {
  // GDI+ refuses empty bitmaps: a control without a size has no surface.
  if (FWidth > 0 && FHeight > 0) {
    FSurface = TDibSection(FWidth, FHeight);
    FBitmap = FSurface.GdiPlusBitmap();
    FGraphics = std::make_unique<Gdiplus::Graphics>(FBitmap);
    CheckGdiPlus(FGraphics->GetLastStatus(), "Graphics on a control surface");
  }
  DoAllocate();
}

void TCanvasEx::Release() {
  // The Graphics goes first because it draws on the bitmap, which belongs to FSurface and dies
  // with it.
  FGraphics.reset();
  FBitmap = nullptr;
  FSurface = TDibSection();
}

bool TCanvasEx::Resize(int width, int height) {
  if (width == FWidth && height == FHeight) return false;
  Release();
  FWidth = width;
  FHeight = height;
  Allocate();
  return true;
}

void TCanvasEx::Clear() {
  // GDI+ may still hold queued drawing; unflushed, it could land on the pixels after the fill.
  if (FGraphics) FGraphics->Flush(Gdiplus::FlushIntentionSync);
  FSurface.View().Fill(0);
}

void TCanvasEx::DoAllocate() {
  if (OnAllocate) OnAllocate(this);
}

// --- TAlphaControl

TAlphaControl::TAlphaControl(TComponent* owner) : TControl(owner) {
  FCanvas = std::make_unique<TCanvasEx>(Width(), Height());
  FCanvas->OnAllocate = [this](TObject* sender) { CanvasAllocated(sender); };
  SetBlendAlpha(255);
}

TAlphaControl::~TAlphaControl() = default;

void TAlphaControl::SetOpacity(uint8_t value) {
  if (value == FOpacity) return;
  FOpacity = value;
  SetBlendAlpha(value);
  Repaint();
}

void TAlphaControl::SetRenderType(TRenderType value) {
  if (value == FRenderType) return;
  FRenderType = value;
  Repaint();
}

void TAlphaControl::SetBlendAlpha(uint8_t value) {
  FAlphaBlendFunc = {AC_SRC_OVER, 0, value, AC_SRC_ALPHA};
}

void TAlphaControl::Paint() {
  if (PaintProc) PaintProc(this);
  if (OnPaint) OnPaint(this);
}

void TAlphaControl::MouseEnter() {
  if (OnEnter) OnEnter(this);
  TControl::MouseEnter();
}

void TAlphaControl::MouseLeave() {
  if (OnLeave) OnLeave(this);
  TControl::MouseLeave();
}

void TAlphaControl::BoundsChanged() {
  // A size change from inside a paint (an OnPaint handler, say) must not free the
  // surface that paint is drawing on: it waits until the paint is over.
  if (FPainting)
    FResizeAfterPaint = true;
  else
    ResizeCanvas();
}

void TAlphaControl::ResizeCanvas() {
  FCanvas->Resize(Width(), Height());
}

// Callers check Bitmap() first, since Graphics() is null without a surface. FPainting drops on an
// exception too, or later size changes would stay postponed.
void TAlphaControl::DrawSurface() {
  FCanvas->Clear();
  FPainting = true;
  try {
    Paint();
  } catch (...) {
    FPainting = false;
    throw;
  }
  FPainting = false;
  // The blend reads the pixels directly, so queued GDI+ drawing has to be in them by now.
  FCanvas->Graphics()->Flush(Gdiplus::FlushIntentionSync);
}

void TAlphaControl::UpdateSurface() {
  if (FCanvas->Bitmap()) DrawSurface();
}

void TAlphaControl::PaintControl(HDC dc) {
  if (!FCanvas->Bitmap()) return;
  if (FRenderType == TRenderType::rtAlphaBlend)
    RenderAlphaBlend(dc);
  else
    RenderCanvas(dc);
  if (FResizeAfterPaint) {
    FResizeAfterPaint = false;
    ResizeCanvas();
    Invalidate();
  }
}

void TAlphaControl::RenderAlphaBlend(HDC dc) {
  DrawSurface();
  const TDibSection& surface = FCanvas->Surface();
  TMemoryDC source(dc);
  TSelectObject select(source.Get(), surface.Handle());
  // Uses the surface's own size, not Width() and Height(), which a paint handler may have just
  // changed.
  AlphaBlend(dc, 0, 0, surface.Width(), surface.Height(), source.Get(), 0, 0, surface.Width(),
             surface.Height(), FAlphaBlendFunc);
}

void TAlphaControl::RenderCanvas(HDC dc) {
  // The platform canvas's draw-with-opacity of a premultiplied bitmap is the same
  // blend with the constant alpha taken from Opacity.
  DrawSurface();
  FCanvas->Surface().AlphaBlendTo(dc, 0, 0, FOpacity);
}

}  // namespace qv
