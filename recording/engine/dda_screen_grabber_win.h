#pragma once
// The desktop-duplication grabber: frames come from DXGCapture.dll, the whole monitor straight
// into the frame bitmap, a part of it through the buffer. The client area is in the
// coordinates of the duplicated monitor.

#include <memory>

#include "recording/engine/cursor_painter_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "recording/engine/grabber.h"

namespace qv {

class TCustomDDAScreenGrabber : public TCustomScreenGrabber {
 public:
  using TCustomScreenGrabber::TCustomScreenGrabber;
  ~TCustomDDAScreenGrabber() override;

  std::string ClassName() const override { return "TCustomDDAScreenGrabber"; }

  // Throws "DXGI Manager cannot create" without the library or without duplication.
  void InitializeDDA();
  bool IsInitializedDDA() const { return DXGIManager != nullptr; }
  // The library reports a monitor of some size: the chosen monitor is being duplicated.
  bool DuplicatesOutput();

  // The monitor list's Index of the duplicated monitor (from 1; 0 until set).
  uint8_t MonitorIndex();
  void SetMonitorIndex(uint8_t value);
  // That monitor's top-left in virtual-screen coordinates, for placing the cursor.
  TPoint MonitorOrigin();
  void SetMonitorOrigin(TPoint value);
  // Duplication was lost (the library answered 1 or 2): the screen is read through GDI from
  // then on, for the rest of this grabber's recordings.
  bool FellBackToGDI();

 protected:
  void UpdateBufferBitmapSize() override;
  void CopyScreen(int left, int top, TFrameBitmap& target, bool withCursor) override;

 private:
  uint8_t FMonitorIndex = 0;
  void* DXGIManager = nullptr;
  // The last new picture, without cursor, for requests that bring nothing new.
  TFrameBitmap OldBufferBitmap{32};
  bool FOldHasPicture = false;
  TPoint FMonitorOrigin;
  TCursorPainter FCursor;
  std::unique_ptr<TCustomGDIScreenGrabber> FGDI;
};

class TDDAScreenGrabber : public TCustomDDAScreenGrabber {
 public:
  using TCustomDDAScreenGrabber::TCustomDDAScreenGrabber;
  std::string ClassName() const override { return "TDDAScreenGrabber"; }
};

// The GIF capture's grabber: desktop duplication of monitor `monitorIndex` from Windows 8 on,
// GDI before, and GDI when the library is there but duplication cannot start (a remote
// session, a driver without it). Without the library on Windows 8 or later it throws
// "DXGI Manager cannot create". The client area set afterwards is monitor-relative for the
// duplication grabber and in virtual-screen coordinates for the GDI one.
std::unique_ptr<TCustomScreenGrabber> CreateScreenGrabber(bool windows8OrGreater,
                                                          uint8_t monitorIndex,
                                                          TPoint monitorOrigin);

}  // namespace qv
