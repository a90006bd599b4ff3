#include "recording/engine/dda_screen_grabber_win.h"

#include <cstring>
#include <stdexcept>

#include "recording/engine/dxgcapture_loader_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"

namespace qv {

namespace {

class TGrabberLock {
 public:
  explicit TGrabberLock(TCustomGrabber& grabber) : FGrabber(grabber) { FGrabber.Lock(); }
  ~TGrabberLock() { FGrabber.UnLock(); }

 private:
  TCustomGrabber& FGrabber;
};

void CopyPixels(const TFrameBitmap& source, TFrameBitmap& target) {
  std::memcpy(target.Bits(), source.Bits(),
              static_cast<size_t>(source.Stride()) * static_cast<size_t>(source.Height()));
}

}  // namespace

TCustomDDAScreenGrabber::~TCustomDDAScreenGrabber() {
  if (DXGIManager && DXGCapture.delete_dxgi_manager) DXGCapture.delete_dxgi_manager(DXGIManager);
  DXGIManager = nullptr;
}

void TCustomDDAScreenGrabber::InitializeDDA() {
  if (DXGCaptureLoaded() && !DXGIManager) DXGIManager = DXGCapture.create_dxgi_manager();
  if (!DXGIManager) throw std::runtime_error("DXGI Manager cannot create");
  DXGCapture.set_timeout(DXGIManager, 0);
}

// Under the lock: the library must never be called for this manager during a grab.
bool TCustomDDAScreenGrabber::DuplicatesOutput() {
  TGrabberLock lock(*this);
  int32_t width = 0, height = 0;
  if (DXGIManager) DXGCapture.get_output_dimensions(DXGIManager, &width, &height);
  return width > 0 && height > 0;
}

uint8_t TCustomDDAScreenGrabber::MonitorIndex() {
  TGrabberLock lock(*this);
  if (DXGIManager && DXGCapture.get_capture_source(DXGIManager) != FMonitorIndex)
    DXGCapture.set_capture_source(DXGIManager, FMonitorIndex);
  return FMonitorIndex;
}

void TCustomDDAScreenGrabber::SetMonitorIndex(uint8_t value) {
  if (value == FMonitorIndex) return;
  TGrabberLock lock(*this);
  FMonitorIndex = value;
  FOldHasPicture = false;
  if (DXGIManager) DXGCapture.set_capture_source(DXGIManager, value);
}

TPoint TCustomDDAScreenGrabber::MonitorOrigin() {
  TGrabberLock lock(*this);
  return FMonitorOrigin;
}

void TCustomDDAScreenGrabber::SetMonitorOrigin(TPoint value) {
  TGrabberLock lock(*this);
  FMonitorOrigin = value;
}

bool TCustomDDAScreenGrabber::FellBackToGDI() {
  TGrabberLock lock(*this);
  return FGDI != nullptr;
}

void TCustomDDAScreenGrabber::UpdateBufferBitmapSize() {
  TCustomScreenGrabber::UpdateBufferBitmapSize();
  const TRect area = SyncClientArea();
  OldBufferBitmap.SetSize(std::max(0, area.Width()), std::max(0, area.Height()));
  FOldHasPicture = false;
}

// `target` is the frame itself when the area is grabbed at its own size, else the buffer.
// Its real size and layout are checked before its pixels go to the library, which writes
// width x height x 4 bytes without knowing the buffer.
void TCustomDDAScreenGrabber::CopyScreen(int left, int top, TFrameBitmap& target, bool withCursor) {
  if (FGDI) {
    FGDI->CopyScreen(FMonitorOrigin.X + left, FMonitorOrigin.Y + top, target, withCursor);
    return;
  }
  const int width = target.Width(), height = target.Height();
  if (!DXGIManager) throw std::runtime_error("DXGI Manager is not initialized");
  if (target.BitsPerPixel() != 32 || !target.Bits() || width <= 0 || height <= 0 ||
      target.Stride() != ptrdiff_t{width} * 4)
    throw std::runtime_error("Frame buffer is not a 32-bit picture of the area's size");
  int32_t outputWidth = 0, outputHeight = 0;
  DXGCapture.get_output_dimensions(DXGIManager, &outputWidth, &outputHeight);
  // Only the frame itself, of the monitor's size, takes the whole picture: a buffer is always
  // filled by rectangle.
  const bool wholeMonitor = &target != &BufferBitmap && left == 0 && top == 0 &&
                            width == outputWidth && height == outputHeight;
  const uint8_t code = wholeMonitor
                           ? DXGCapture.fill_frame_bytes(DXGIManager, target.Bits())
                           : DXGCapture.fill_frame_bytes_with_rect(DXGIManager, target.Bits(), left,
                                                                   top, left + width, top + height);
  if (code == dxgcapture::kCodeFailed || code == dxgcapture::kCodeBadRequest) {
    // A mode change, a lost device or a desktop the library cannot duplicate: asking again
    // would set up the device at every frame and freeze the picture. GDI reads on.
    OutputDebugStringW(L"Quenvarlix: desktop duplication lost, recording through GDI\n");
    FGDI = std::make_unique<TGDIScreenGrabber>();
    FGDI->CopyScreen(FMonitorOrigin.X + left, FMonitorOrigin.Y + top, target, withCursor);
    return;
  }
  if (OldBufferBitmap.Width() != width || OldBufferBitmap.Height() != height) {
    OldBufferBitmap.SetSize(width, height);
    FOldHasPicture = false;
  }
  // The kept copy never holds a cursor, so a reused picture gets the current one.
  if (code == dxgcapture::kCodeNewFrame) {
    CopyPixels(target, OldBufferBitmap);
    FOldHasPicture = true;
  } else if (FOldHasPicture) {
    CopyPixels(OldBufferBitmap, target);
  } else {
    // Nothing has come yet: the frame is as black as the kept copy, not what a reused
    // bitmap last showed.
    std::memset(target.Bits(), 0,
                static_cast<size_t>(target.Stride()) * static_cast<size_t>(height));
  }
  if (withCursor) FCursor.Draw(target, {FMonitorOrigin.X + left, FMonitorOrigin.Y + top});
}

std::unique_ptr<TCustomScreenGrabber> CreateScreenGrabber(bool windows8OrGreater,
                                                          uint8_t monitorIndex,
                                                          TPoint monitorOrigin) {
  if (windows8OrGreater) {
    auto dda = std::make_unique<TDDAScreenGrabber>();
    if (!DXGCaptureLoaded()) dda->InitializeDDA();  // throws: the library is missing
    try {
      dda->InitializeDDA();
      dda->SetMonitorIndex(monitorIndex);
      dda->SetMonitorOrigin(monitorOrigin);
      if (dda->DuplicatesOutput()) return dda;
    } catch (const std::runtime_error&) {
      // Duplication cannot start here: the desktop is read through GDI instead.
    }
  }
  return std::make_unique<TGDIScreenGrabber>();
}

}  // namespace qv
