#include "recording/engine/grabber.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qv {

namespace {

void Copy32To24(const TFrameBitmap& source, TFrameBitmap& target) {
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* s = source.ScanLine(y);
    uint8_t* t = target.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x, s += 4, t += 3) std::memcpy(t, s, 3);
  }
}

}  // namespace

TCustomGrabber::TCustomGrabber(TComponent* owner) : TErrorManagerSupportBase(owner) {
  IPPIResizer.SetDebugName("TCustomGrabber");
  const TNotificationRecipient me = AsRecipient();
  FClientArea.RegisterNotification(ntClientAreaChanged, me);
  FOutputSize.RegisterNotification(ntOutputSizeChanged, me);
}

TCustomGrabber::~TCustomGrabber() {
  const TNotificationRecipient me = AsRecipient();
  FClientArea.DeleteNotification(ntClientAreaChanged, me);
  FOutputSize.DeleteNotification(ntOutputSizeChanged, me);
}

void TCustomGrabber::SetFilterType(TIPPIFilter value) {
  if (value == FFilterType) return;
  std::lock_guard lock(SyncLock);
  FFilterType = value;
  UpdateResizer();
}

void TCustomGrabber::ReceiveNotification(TObject* sender, TNotificationType type) {
  if (!IsRunTime()) return;
  std::lock_guard lock(SyncLock);
  if (type == ntOutputSizeChanged && sender == &FOutputSize) {
    FSyncOutputSize = {FOutputSize.Width(), FOutputSize.Height()};
    Notify(ntOutputSizeChanged);
    UpdateResizer();
  } else if (type == ntClientAreaChanged && sender == &FClientArea) {
    FSyncClientArea = FClientArea.AsRect();
    Notify(ntClientAreaChanged);
    UpdateBufferBitmapSize();
    UpdateResizer();
  }
}

void TCustomGrabber::UpdateBufferBitmapSize() {
  BufferBitmap.SetSize(std::max(0, FSyncClientArea.Width()), std::max(0, FSyncClientArea.Height()));
}

void TCustomGrabber::UpdateResizer() {
  const TSize source{FSyncClientArea.Width(), FSyncClientArea.Height()};
  // Until both sizes are set there is nothing to resize; a grab then fails.
  if (source.cx <= 0 || source.cy <= 0 || FSyncOutputSize.cx <= 0 || FSyncOutputSize.cy <= 0)
    return;
  if (IPPIResizer.Initialized() && IPPIResizer.SrcSize() == source &&
      IPPIResizer.DstSize() == FSyncOutputSize && IPPIResizer.Filter() == FFilterType)
    return;
  IPPIResizer.Lock();
  struct TUnlock {
    TIPPIResizer& R;
    ~TUnlock() { R.UnLock(); }
  } unlock{IPPIResizer};
  IPPIResizer.SetFilter(FFilterType);
  IPPIResizer.SetInitParameter(source, TPoint{0, 0}, FSyncOutputSize, TPoint{0, 0}, 4);
  if (!IPPIResizer.Init()) throw std::runtime_error("IPPI cannot initialization");
}

TFrameBitmap* TCustomScreenGrabber::Grab(TFrameBitmap* toBitmap) {
  if (!toBitmap) return nullptr;
  Lock();
  struct TUnlock {
    TCustomGrabber& G;
    ~TUnlock() { G.UnLock(); }
  } unlock{*this};
  TFrameBitmap* result = nullptr;
  try {
    result = GrabFrame(*toBitmap);
    GrabSucceeded();
  } catch (const std::exception& e) {
    GrabFailed(e);
  }
  if (FrameHook && OnFrameHook) {
    TFrameHookExtraInfo info;
    info.FrameRect = TRect::Bounds(0, 0, SyncOutputSize().cx, SyncOutputSize().cy);
    try {
      OnFrameHook(this, result, &info);
    } catch (const std::exception& e) {
      GrabFailed(e);
    }
  }
  return result;
}

TFrameBitmap* TCustomScreenGrabber::GrabFrame(TFrameBitmap& toBitmap) {
  const TRect area = SyncClientArea();
  const TSize output = SyncOutputSize();
  const int bits = toBitmap.BitsPerPixel();
  if (toBitmap.Width() != output.cx || toBitmap.Height() != output.cy || !toBitmap.Bits())
    throw std::runtime_error("Frame bitmap is not of the output size");
  if (bits != 32 && bits != 24) throw std::runtime_error("Unsupported frame pixel format");
  const bool sameSize = area.Width() == output.cx && area.Height() == output.cy;
  if (sameSize && bits == 32) {
    CopyScreen(area.Left, area.Top, toBitmap, FShowMouse);
    return &toBitmap;
  }
  if (BufferBitmap.Width() != area.Width() || BufferBitmap.Height() != area.Height() ||
      !BufferBitmap.Bits())
    throw std::runtime_error("BufferBitmap not assigned!");
  CopyScreen(area.Left, area.Top, BufferBitmap, FShowMouse);
  if (sameSize) {
    Copy32To24(BufferBitmap, toBitmap);
    return &toBitmap;
  }
  TFrameBitmap* resized = &toBitmap;
  if (bits != 32) {
    if (FResized.Width() != output.cx || FResized.Height() != output.cy)
      FResized.SetSize(output.cx, output.cy);
    resized = &FResized;
  }
  IPPIResizer.Lock();
  const bool done = IPPIResizer.Resize(BufferBitmap.View(), resized->View());
  IPPIResizer.UnLock();
  if (!done) throw std::runtime_error("Frame cannot be resized");
  if (resized != &toBitmap) Copy32To24(*resized, toBitmap);
  return &toBitmap;
}

}  // namespace qv
