#pragma once
// Picture in picture: a grabber's overlay holds items, each drawing another grabber's client
// area into a place of this grabber's frames, as it is, stretched or alpha-blended. Change
// the items only while no recording grabs through their grabbers.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "recording/engine/grabber.h"

namespace qv {

class TGrabberOverlays;

class TGrabberOverlayItem : public TObject,
                            public ISimpleRelationObject,
                            public IQueryMasterGrabber,
                            public ISyncLock,
                            public INotifierRecipient {
 public:
  // Made by TGrabberOverlays::AddOverlay; standing alone it belongs to no grabber.
  TGrabberOverlayItem() = default;
  // Leaves its grabber, its registrations and the master's.
  ~TGrabberOverlayItem() override;
  TGrabberOverlayItem(const TGrabberOverlayItem&) = delete;
  TGrabberOverlayItem& operator=(const TGrabberOverlayItem&) = delete;

  virtual std::string ClassName() const { return "TGrabberOverlayItem"; }
  std::string RelationClassName() const override { return ClassName(); }

  // The place in the parent grabber's frames (output coordinates).
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value) { SetDimension(FLeft, value); }
  void SetTop(int value) { SetDimension(FTop, value); }
  void SetWidth(int value) { SetDimension(FWidth, value); }
  void SetHeight(int value) { SetDimension(FHeight, value); }
  TRect AsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
  TPoint AsPoint() const { return {FLeft, FTop}; }

  // Stretched to Width x Height; otherwise drawn at its own size from (Left, Top).
  bool Stretch = false;
  // Blended over the frame with the constant opacity Alpha, stretched to Width x Height;
  // the grabbed picture counts as opaque (a screen's fourth byte means nothing).
  bool AlphaBlend = false;
  uint8_t Alpha = 255;
  TIPPIFilter FilterType() const { return FFilterType; }
  void SetFilterType(TIPPIFilter value);

  // The grabber whose picture is drawn (not owned); never the parent grabber itself, which
  // raises "Seçilen Grabber nesnesi owner Grabber olamaz!".
  TCustomGrabber* Grabber() const { return FGrabber; }
  void SetGrabber(TCustomGrabber* value);
  // The grabber into whose frames the item is drawn.
  TCustomGrabber* ParentGrabber() const { return FParentGrabber; }
  TIPPIResizer& Resizer() { return FResizer; }

  // A parent grabber and a grabber of its own, with a master grabber to size it for.
  bool IsActive();
  // Sets the resizer from the grabber's client area to the item's place in the master
  // grabber's output. Throws "FGrabber not assigned" without a grabber, "Assertion failure"
  // without a master grabber and "IPPI cannot initialization" when the sizes do not fit.
  void UpdateResizer();
  // The same for a frame of `host`'s size; the grab calls it under the item's lock.
  void PrepareResizer(TSize host);

  // Left, Top, Width, Height, Stretch and Grabber of another item; anything else raises
  // "Source is not TGrabberOverlayItem".
  void Assign(const TObject& source);

  TCustomGrabber* GetMasterGrabber() override;
  void Lock() override { SyncLock.lock(); }
  void UnLock() override { SyncLock.unlock(); }
  void ReceiveNotification(TObject* sender, TNotificationType type) override;

 private:
  friend class TGrabberOverlays;
  void SetDimension(int& field, int value);
  void UpdateResizerIfActive();

  int FTop = 0, FLeft = 0, FWidth = 0, FHeight = 0;
  TCustomGrabber* FGrabber = nullptr;
  TCustomGrabber* FParentGrabber = nullptr;
  TIPPIResizer FResizer;
  std::recursive_mutex SyncLock;
  TIPPIFilter FFilterType = fNearest;
};

class TGrabberOverlays {
 public:
  explicit TGrabberOverlays(TCustomGrabber* parentGrabber) : FParentGrabber(parentGrabber) {}
  TGrabberOverlays(const TGrabberOverlays&) = delete;
  TGrabberOverlays& operator=(const TGrabberOverlays&) = delete;

  // A new item of the parent grabber, last in the order of drawing.
  TGrabberOverlayItem& AddOverlay();
  // Takes an item made elsewhere; anything but an item raises
  // "Item is not Owner: TCustomGrabber".
  TGrabberOverlayItem& Add(std::unique_ptr<TObject> item);
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  TGrabberOverlayItem& Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  // Assigns `source` into the item there.
  void SetItems(int index, const TObject& source) { Items(index).Assign(source); }
  TCustomGrabber* ParentGrabber() const { return FParentGrabber; }

 private:
  TCustomGrabber* FParentGrabber;
  std::vector<std::unique_ptr<TGrabberOverlayItem>> FItems;
};

class TGrabberOverlay {
 public:
  explicit TGrabberOverlay(TCustomGrabber* parentGrabber)
      : FParentGrabber(parentGrabber), FOverlays(parentGrabber) {}

  TGrabberOverlays& Overlays() { return FOverlays; }
  // The items are drawn only while it is on.
  bool Enabled() const { return FEnabled.load(); }
  void SetEnabled(bool value) { FEnabled.store(value); }
  TCustomGrabber* ParentGrabber() const { return FParentGrabber; }

 private:
  TCustomGrabber* FParentGrabber;
  TGrabberOverlays FOverlays;
  std::atomic<bool> FEnabled{false};  // read by the grabbing thread
};

}  // namespace qv
