#include "recording/ui/recorder_frame_win.h"

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <algorithm>

#include "app/settings_store.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/application_win.h"
#include "recording/ui/recorder_frame.h"
#include "widgets/drawing_routines_win.h"

namespace qv {

TRecorderFrame* RecorderFrame = nullptr;

namespace {

constexpr int kDigitMs = 1000;

// White Tahoma centred both ways in `rect`, em size in pixels.
void DrawCenteredText(Gdiplus::Graphics& g, const wchar_t* text, const Gdiplus::RectF& rect,
                      float size) {
  Gdiplus::SolidBrush brush(Gdiplus::Color(0xFF, 0xFF, 0xFF, 0xFF));
  Gdiplus::FontFamily family(L"Tahoma");
  Gdiplus::Font font(&family, size, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  // A digit's line is higher than its glyph: unclipped, the glyph shows whole.
  format.SetFormatFlags(Gdiplus::StringFormatFlagsNoClip);
  g.DrawString(text, -1, &font, rect, &format, &brush);
}

// The digit drawn at `size` on a cleared bitmap; its opaque box.
TRealSize DrawDigit(Gdiplus::Bitmap& bitmap, int digit, int size) {
  {
    Gdiplus::Graphics g(&bitmap);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const wchar_t text[2] = {static_cast<wchar_t>(L'0' + digit), 0};
    DrawCenteredText(g, text,
                     Gdiplus::RectF(0, 0, static_cast<float>(bitmap.GetWidth()),
                                    static_cast<float>(bitmap.GetHeight())),
                     static_cast<float>(size));
  }
  TRealSize bounds;
  GetOpaqueBounds(bitmap, bounds);
  return bounds;
}

}  // namespace

TRecorderFrame::TRecorderFrame(TComponent* owner) : TForm(owner) {
  BorderStyle = TFormBorderStyle::bsNone;
  FVisible = false;
  SetColor(clWindowText);
  SetAlphaBlend(true, 190);
}

TRecorderFrame::~TRecorderFrame() {
  if (RecorderFrame == this) RecorderFrame = nullptr;
}

void TRecorderFrame::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  params.Parent = GetDesktopWindow();
}

void TRecorderFrame::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_WINDOWPOSCHANGING:
      // Nothing moves or sizes the frame once it is shown.
      if (NoChange) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(message.LParam);
        pos->x = BRect.Left;
        pos->y = BRect.Top;
        pos->cx = BRect.Width();
        pos->cy = BRect.Height();
      }
      break;
    case WM_PAINT:
      if (FDrawAnimation) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Handle(), &ps);
        PaintCountDown(dc);
        EndPaint(Handle(), &ps);
        DropHotkeysOfTheCountDown();
        StartCapture();
        return;
      }
      break;
    case WM_ERASEBKGND:
      if (FDrawAnimation) {
        message.Result = 1;
        return;
      }
      break;
  }
  TForm::WndProc(message);
}

void TRecorderFrame::SetFrameSize(int x, int y, int w, int h, const TRect& monitor) {
  const TRect area = TRect::Bounds(x, y, w, h);
  BRect = FrameBoundsFor(area);
  NewW = BRect.Width();
  NewH = BRect.Height();
  NoChange = false;
  SetBounds(BRect.Left, BRect.Top, NewW, NewH);
  CreateControlBar(area, monitor);
}

void TRecorderFrame::CreateControlBar(const TRect& area, const TRect& monitor) {
  if (FHeaderRecorderController) {
    if (HeaderRecorderController == FHeaderRecorderController) HeaderRecorderController = nullptr;
    FHeaderRecorderController->Hide();
    FHeaderRecorderController->Release();
    FHeaderRecorderController = nullptr;
  }
  const std::optional<TRect> bounds = ControlBarBounds(BRect, monitor);
  if (!bounds) return;  // no room above or below: this recording has no bar
  auto* bar = new THeaderRecorderController(this);
  bar->SetRecorder(FRecorder);
  bar->SetBounds(bounds->Left, bounds->Top, bounds->Width(), bounds->Height());
  bar->SetCapturingArea(area);
  FHeaderRecorderController = bar;
  HeaderRecorderController = bar;
}

void TRecorderFrame::Initialize() {
  NoChange = Showing();
  ClientR = ClientRect();
  FInflateVal = InflateValFor(ClientR.Width(), ClientR.Height());
  FDrawAnimation = CheckUseCountDown;
  if (FDrawAnimation)
    InvalidateRect(Handle(), nullptr, FALSE);
  else
    StartCapture();
}

// The GIF keys pressed while the digits ran wait in the queue; they were meant for no
// recording yet, and would stop or pause this one as it starts.
void TRecorderFrame::DropHotkeysOfTheCountDown() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) {
  }
}

void TRecorderFrame::PaintCountDown(HDC dc) {
  FDrawAnimation = false;
  const int w = ClientR.Width(), h = ClientR.Height();
  if (w <= 0 || h <= 0) return;
  Gdiplus::Bitmap digitBitmap(w, h, PixelFormat32bppARGB);
  TMemoryDC memory(dc);
  TBitmapHandle surface(CreateCompatibleBitmap(dc, w, h));
  TSelectObject select(memory.Get(), surface.Get());
  for (int digit = 3; digit >= 1; --digit) AnimateDigit(digit, dc, memory.Get(), digitBitmap);
  FCountDownDigit = 0;
}

void TRecorderFrame::AnimateDigit(int digit, HDC windowDC, HDC memoryDC,
                                  Gdiplus::Bitmap& digitBitmap) {
  FCountDownDigit = digit;
  const int w = ClientR.Width(), h = ClientR.Height();
  const int limit = std::min(w, h);
  TRect grow = ClientR;
  TBrushHandle background(CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT)));
  const RECT whole{0, 0, w, h};
  const DWORD start = GetTickCount();
  while (GetTickCount() - start <= kDigitMs) {
    const int size = FontSizeFor(grow);
    if (size < limit) {
      FillRect(memoryDC, &whole, background.Get());
      const TRealSize box = DrawDigit(digitBitmap, digit, size);
      if (box.w > 0 && box.h > 0) {
        Gdiplus::Graphics g(memoryDC);
        g.DrawImage(&digitBitmap, Gdiplus::Rect((w - box.w) / 2, (h - box.h) / 2, box.w, box.h),
                    box.x, box.y, box.w, box.h, Gdiplus::UnitPixel);
      }
      grow.Right += FInflateVal;
      grow.Bottom += FInflateVal;
      BitBlt(windowDC, 0, 0, w, h, memoryDC, 0, 0, SRCCOPY);
      GdiFlush();
    } else {
      Sleep(5);  // the last picture stays until the second is over
    }
  }
}

void TRecorderFrame::StartCapture() {
  SetColor(static_cast<TColor>(GIFFrameColor));
  // Only the 3-pixel frame stays: the screen and the mouse pass through the middle.
  HRGN outer = CreateRectRgn(0, 0, NewW, NewH);
  TRegionHandle inner(CreateRectRgn(FrameBorderWidth, FrameBorderWidth, NewW - FrameBorderWidth,
                                    NewH - FrameBorderWidth));
  CombineRgn(outer, outer, inner.Get(), RGN_DIFF);
  SetWindowRgn(Handle(), outer, TRUE);  // the window owns the region now
  Invalidate();
  try {
    if (!FRecorder) throw std::runtime_error("Recorder not assigned!");
    FRecorder->CaptureScreen();
  } catch (...) {
    // A frame without a recording would stay on screen with the capture screen hidden.
    if (TApplication* app = TApplication::Instance())
      app->HandleException(std::current_exception());
    if (RecorderFrame == this) RecorderFrame = nullptr;
    if (FHeaderRecorderController) {
      if (HeaderRecorderController == FHeaderRecorderController) HeaderRecorderController = nullptr;
      FHeaderRecorderController->Hide();
    }
    Hide();
    Release();  // this call may be inside the frame's own paint
    if (OnCaptureFailed) OnCaptureFailed(this);
    return;
  }
  if (FHeaderRecorderController) FHeaderRecorderController->Show();
}

void ReleaseRecordingForms() {
  TRecorderFrame* frame = RecorderFrame;
  THeaderRecorderController* bar = HeaderRecorderController;
  RecorderFrame = nullptr;
  HeaderRecorderController = nullptr;
  if (bar) bar->Hide();
  if (frame) {
    frame->Hide();
    frame->Release();  // takes its bar with it
  } else if (bar) {
    bar->Release();
  }
}

}  // namespace qv
