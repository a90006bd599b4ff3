#pragma once
// Grabbers copy one rectangle of the screen, the client area, into a frame bitmap of the
// output size. Grabbing reads only copies of the area and the size that change under the
// grabber's lock, so a frame is always made with one consistent area, size, buffer and
// resizer. A grab never raises: a failure returns nullptr and keeps its reason for the
// recorder, which decides when failures are worth a report.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/ui/geometry.h"
#include "recording/engine/client_area.h"
#include "recording/engine/error_manager_support.h"
#include "recording/engine/frame_bitmap.h"
#include "recording/engine/ippi_resizer.h"
#include "recording/engine/output_size.h"

namespace qv {

struct TFrameHookExtraInfo {
  const void* MouseInfo = nullptr;  // never filled
  TRect FrameRect;
};
using TOnFrameHook =
    std::function<void(TObject* sender, TFrameBitmap* frame, TFrameHookExtraInfo* extraInfo)>;

class TCustomGrabber : public TErrorManagerSupportBase,
                       public ISyncLock,
                       public INotifierRecipient {
 public:
  explicit TCustomGrabber(TComponent* owner = nullptr);
  ~TCustomGrabber() override;

  std::string ClassName() const override { return "TCustomGrabber"; }

  TClientArea& ClientArea() { return FClientArea; }
  void SetClientArea(const TClientArea& value) { FClientArea.Assign(value); }
  TOutputSize& OutputSize() { return FOutputSize; }
  void SetOutputSize(const TOutputSize& value) { FOutputSize.Assign(value); }
  TIPPIFilter FilterType() const { return FFilterType; }
  void SetFilterType(TIPPIFilter value);

  // The copies grabbing reads; hold the lock for a consistent pair.
  TRect SyncClientArea() const { return FSyncClientArea; }
  TSize SyncOutputSize() const { return FSyncOutputSize; }

  void Lock() override { SyncLock.lock(); }
  void UnLock() override { SyncLock.unlock(); }

  // The recorder the grabber belongs to.
  TObject* SimpleRelationObject() const { return FSimpleRelationObject; }
  void SetSimpleRelationObject(TObject* value) { FSimpleRelationObject = value; }

  // Fills `toBitmap` (of the output size) and returns it, or nullptr after a failure.
  virtual TFrameBitmap* Grab(TFrameBitmap* toBitmap) = 0;
  // Why the last grab failed; empty after a good one. Read it under the lock.
  const std::string& LastGrabError() const { return FLastGrabError; }

  void ReceiveNotification(TObject* sender, TNotificationType type) override;

  bool FrameHook = false;
  TOnFrameHook OnFrameHook;

 protected:
  virtual void UpdateBufferBitmapSize();
  void UpdateResizer();
  void GrabFailed(const std::exception& e) { FLastGrabError = e.what(); }
  void GrabSucceeded() { FLastGrabError.clear(); }

  TFrameBitmap BufferBitmap{32};
  TIPPIResizer IPPIResizer;

 private:
  TClientArea FClientArea;
  TOutputSize FOutputSize;
  TIPPIFilter FFilterType = fLinear;
  TRect FSyncClientArea;
  TSize FSyncOutputSize;
  std::recursive_mutex SyncLock;
  TObject* FSimpleRelationObject = nullptr;
  std::string FLastGrabError;
};

class TCustomScreenGrabber : public TCustomGrabber {
 public:
  using TCustomGrabber::TCustomGrabber;

  std::string ClassName() const override { return "TCustomScreenGrabber"; }

  bool ShowMouse() const { return FShowMouse; }
  void SetShowMouse(bool value) { FShowMouse = value; }

  // 32-bit frames are filled directly; 24-bit frames through the 32-bit buffer; other
  // formats are refused (nullptr), because the resize works on 4 channels.
  TFrameBitmap* Grab(TFrameBitmap* toBitmap) override;

 protected:
  // Copies the screen rectangle at (left, top) of the target's size into `target`
  // (32 bits per pixel), with the cursor when asked. Throws on failure.
  virtual void CopyScreen(int left, int top, TFrameBitmap& target, bool withCursor) = 0;

 private:
  TFrameBitmap* GrabFrame(TFrameBitmap& toBitmap);

  bool FShowMouse = false;
  TFrameBitmap FResized{32};  // a 24-bit frame's resized picture
};

}  // namespace qv
