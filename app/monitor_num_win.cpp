/*
 * Draws a number once in the constructor, crops the picture to its visible pixels and shows it
 * through a layered window centred on a monitor. The constructor leaves the release timer off;
 * ShowMonitorNumber places the window, hands over the picture and only then starts the timer.
 */
#include "app/monitor_num_win.h"

#include <cstring>
#include <stdexcept>

#include "platform/graphics/gdi_objects_win.h"
#include "widgets/drawing_routines_win.h"

namespace qv {

namespace {

constexpr int kEmSize = 800;

}  // namespace

TMonitorNum::TMonitorNum(TComponent* owner, const std::string& monitorNumber) : TForm(owner) {
  SetName("MonitorNum");
  BorderStyle = TFormBorderStyle::bsNone;
  SetCaption("MonitorNum");
  SetBounds(0, 0, 206, 108);
  // A close request is answered with caNone, so the window stays until TimerFree releases it.
  OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caNone; };

  TimerFree = new TTimer(this);
  TimerFree->SetName("TimerFree");
  TimerFree->SetEnabled(false);
  TimerFree->SetInterval(2750);
  TimerFree->SetOnTimer([this](TObject*) {
    // Switched off first so that a further tick cannot call Release again.
    TimerFree->SetEnabled(false);
    Release();
  });
  tmrBring = new TTimer(this);
  tmrBring->SetName("tmrBring");
  tmrBring->SetInterval(10);
  tmrBring->SetOnTimer([this](TObject*) {
    if (HandleAllocated()) SetForegroundWindow(Handle());
  });

  // The digits are drawn on a surface of the screen's size, then only the box of
  // their visible pixels is kept.
  int width = 0, height = 0;
  {
    TWindowDC desktop(GetDesktopWindow());
    width = GetDeviceCaps(desktop.Get(), HORZRES);
    height = GetDeviceCaps(desktop.Get(), VERTRES);
  }
  TDibSection work(width, height);
  if (work.Empty()) return;
  {
    Gdiplus::Graphics g(work.GdiPlusBitmap());
    g.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
    DrawTextPath(g, monitorNumber, "Tahoma", kEmSize, 2.0f, 0xFF000000, 0xFFFFFFFF);
    // Drawing must be finished before the code below reads the pixels directly from memory.
    g.Flush(Gdiplus::FlushIntentionSync);
  }
  TRealSize box;
  // Without a visible pixel the bitmap stays empty and the size 0, which UpdateLayeredImage checks
  // for.
  if (!GetOpaqueBounds(work.View(), box)) return;
  GPSrcBitmap = TDibSection(box.w, box.h);
  // Copied row by row because the box is narrower than the surface; each pixel takes 4 bytes.
  for (int y = 0; y < box.h; ++y)
    std::memcpy(GPSrcBitmap.View().Row(y), work.View().Row(box.y + y) + box.x,
                static_cast<size_t>(box.w) * 4);
  FWidth = box.w;
  FHeight = box.h;
}

void TMonitorNum::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // The window takes no activation when clicked and is not forced onto the taskbar.
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
}

void TMonitorNum::HandleCreated() {
  TForm::HandleCreated();
  // Per-pixel alpha through UpdateLayeredWindow, which the form's own layering
  // (constant alpha, colour key) does not cover.
  HWND hwnd = Handle();
  SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
}

void TMonitorNum::ShowMonitorNumber() {
  if (!MonitorInfoEx) throw std::runtime_error("MonitorInfo not found.");
  Show();
  const RECT& m = MonitorInfoEx->rcMonitor;
  // On a monitor from 1920 to 3840, a picture 500 wide starts at 1920 + (1920 - 500) / 2 = 2630.
  SetBounds(m.left + (m.right - m.left - FWidth) / 2, m.top + (m.bottom - m.top - FHeight) / 2,
            FWidth, FHeight);
  UpdateLayeredImage();
  TimerFree->SetEnabled(true);
}

void TMonitorNum::UpdateLayeredImage() {
  if (GPSrcBitmap.Empty()) return;
  TWindowDC screen;
  TMemoryDC memory(screen.Get());
  TSelectObject select(memory.Get(), GPSrcBitmap.Handle());
  SIZE size{FWidth, FHeight};
  POINT source{0, 0};
  // A constant alpha of 255 leaves transparency to the pixels alone; AC_SRC_ALPHA requires them to
  // be premultiplied.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(Handle(), nullptr, nullptr, &size, memory.Get(), &source, 0, &blend,
                      ULW_ALPHA);
}

}  // namespace qv
