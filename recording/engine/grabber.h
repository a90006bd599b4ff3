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
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "recording/engine/client_area.h"
#include "recording/engine/error_manager_support.h"
#include "recording/engine/frame_bitmap.h"
#include "recording/engine/ippi_resizer.h"
#include "recording/engine/output_size.h"

namespace qv {

class TCustomGrabber;
class TGrabberOverlay;
class TGrabberOverlayItem;

// The object a grabber belongs to: the recorder that grabs through it, or the overlay item
// that draws its picture into another grabber's frames.
class ISimpleRelationObject {
 public:
  virtual std::string RelationClassName() const = 0;
  // A recorder ends the climb to the master grabber.
  virtual bool IsRecorderRelation() const { return false; }

 protected:
  ~ISimpleRelationObject() = default;
};

// The grabber whose frames the recorder adds: at the end of a chain of overlay items.
class IQueryMasterGrabber {
 public:
  virtual TCustomGrabber* GetMasterGrabber() = 0;

 protected:
  ~IQueryMasterGrabber() = default;
};

enum TOperation : uint8_t { opInsert, opRemove };

struct TFrameHookExtraInfo {
  const void* MouseInfo = nullptr;  // never filled
  TRect FrameRect;
};
using TOnFrameHook =
    std::function<void(TObject* sender, TFrameBitmap* frame, TFrameHookExtraInfo* extraInfo)>;

class TCustomGrabber : public TErrorManagerSupportBase,
                       public ISyncLock,
                       public INotifierRecipient,
                       public IQueryMasterGrabber {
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

  // The recorder or the overlay item the grabber belongs to.
  ISimpleRelationObject* SimpleRelationObject() const { return FSimpleRelationObject; }
  void SetSimpleRelationObject(ISimpleRelationObject* value) { FSimpleRelationObject = value; }
  // Itself when bound to a recorder, the master of its overlay item when bound to one,
  // nullptr when bound to nothing.
  TCustomGrabber* GetMasterGrabber() override;

  // Other grabbers' pictures drawn into this one's frames.
  TGrabberOverlay& Overlay() { return *FOverlay; }

  // Fills `toBitmap` (of the output size) and returns it, or nullptr after a failure.
  // With an item, draws the client area into the item's place of another grabber's frame.
  virtual TFrameBitmap* Grab(TFrameBitmap* toBitmap, TGrabberOverlayItem* item) = 0;
  TFrameBitmap* Grab(TFrameBitmap* toBitmap) { return Grab(toBitmap, nullptr); }

  // `other` hears of this grabber's destruction (its Notification with opRemove).
  void FreeNotification(TCustomGrabber* other);
  void RemoveFreeNotification(TCustomGrabber* other);
  // A grabber that goes leaves every overlay item that drew it without a grabber.
  virtual void Notification(TComponent* component, TOperation operation);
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
  // Every item of the overlay that has a grabber, in order, drawn into `toBitmap`.
  virtual void GrabOverlays(TFrameBitmap* toBitmap);

  TFrameBitmap BufferBitmap{32};
  TIPPIResizer IPPIResizer;

 private:
  TClientArea FClientArea;
  TOutputSize FOutputSize;
  TIPPIFilter FFilterType = fLinear;
  TRect FSyncClientArea;
  TSize FSyncOutputSize;
  std::recursive_mutex SyncLock;
  ISimpleRelationObject* FSimpleRelationObject = nullptr;
  std::string FLastGrabError;
  std::unique_ptr<TGrabberOverlay> FOverlay;
  std::vector<TCustomGrabber*> FFreeNotifies;  // once per item that draws this grabber
};

class TCustomScreenGrabber : public TCustomGrabber {
 public:
  using TCustomGrabber::TCustomGrabber;

  std::string ClassName() const override { return "TCustomScreenGrabber"; }

  bool ShowMouse() const { return FShowMouse; }
  void SetShowMouse(bool value) { FShowMouse = value; }

  using TCustomGrabber::Grab;
  // 32-bit frames are filled directly; 24-bit frames through the 32-bit buffer; other
  // formats are refused (nullptr), because the resize works on 4 channels. An item's place
  // is filled only in a 32-bit frame.
  TFrameBitmap* Grab(TFrameBitmap* toBitmap, TGrabberOverlayItem* item) override;

 protected:
  // Copies the screen rectangle at (left, top) of the target's size into `target`
  // (32 bits per pixel), with the cursor when asked. Throws on failure.
  virtual void CopyScreen(int left, int top, TFrameBitmap& target, bool withCursor) = 0;

 private:
  TFrameBitmap* GrabFrame(TFrameBitmap& toBitmap);
  TFrameBitmap* GrabItem(TFrameBitmap& toBitmap, TGrabberOverlayItem& item);

  bool FShowMouse = false;
  bool FGrabbing = false;     // under the lock: items that draw each other end here
  TFrameBitmap FResized{32};  // a 24-bit frame's resized picture
  TFrameBitmap FBlended{32};  // an item's stretched picture before it is blended
};

}  // namespace qv
