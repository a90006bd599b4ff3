/*
 * Links each overlay item to two grabbers, the one it draws and the parent whose list holds it,
 * and keeps a resizer that fits the picture into the master's frame. Setters and notifications
 * rebuild that resizer once the item can reach a master; before that, the grab prepares it.
 * SetGrabber makes and undoes the links to the drawn grabber, and Add supplies the part that needs
 * a parent.
 */
#include "recording/engine/grabber_overlay.h"

#include <stdexcept>

namespace qv {

namespace {

const TNotificationType kItemTypes[] = {ntClientAreaChanged, ntComponentLoaded};

}  // namespace

TGrabberOverlayItem::~TGrabberOverlayItem() {
  try {
    if (TCustomGrabber* master = GetMasterGrabber())
      master->DeleteNotification(ntOutputSizeChanged, AsRecipient());
  } catch (const std::exception&) {
    // A chain that cannot be climbed holds no registration of ours.
  }
  // The drawn grabber must still exist here; one destroyed earlier has set FGrabber to null
  // through the parent's Notification.
  if (FGrabber) {
    if (FParentGrabber) FGrabber->RemoveFreeNotification(FParentGrabber);
    for (TNotificationType type : kItemTypes) FGrabber->DeleteNotification(type, AsRecipient());
    if (FGrabber->SimpleRelationObject() == this) FGrabber->SetSimpleRelationObject(nullptr);
  }
}

// `field` is one of the item's own members. An unchanged value returns early and spares the
// resizer.
void TGrabberOverlayItem::SetDimension(int& field, int value) {
  if (field == value) return;
  std::lock_guard lock(SyncLock);
  field = value;
  UpdateResizerIfActive();
}

void TGrabberOverlayItem::SetFilterType(TIPPIFilter value) {
  if (FFilterType == value) return;
  std::lock_guard lock(SyncLock);
  FFilterType = value;
  UpdateResizerIfActive();
}

void TGrabberOverlayItem::SetGrabber(TCustomGrabber* value) {
  if (value == FGrabber) return;
  // Tested before anything changes, so a refused grabber leaves the item as it was.
  if (value && value == FParentGrabber)
    throw std::invalid_argument("Seçilen Grabber nesnesi owner Grabber olamaz!");
  const TNotificationRecipient me = AsRecipient();
  if (FGrabber) {
    if (FParentGrabber) FGrabber->RemoveFreeNotification(FParentGrabber);
    for (TNotificationType type : kItemTypes) FGrabber->DeleteNotification(type, me);
    // Another item may have taken the same grabber since and become its relation; that link must
    // stay.
    if (FGrabber->SimpleRelationObject() == this) FGrabber->SetSimpleRelationObject(nullptr);
  }
  FGrabber = value;
  if (!FGrabber) return;
  // An item not yet in a list has no parent to register; Add does it then.
  if (FParentGrabber) FGrabber->FreeNotification(FParentGrabber);
  for (TNotificationType type : kItemTypes) FGrabber->RegisterNotification(type, me);
  // The last item to take a grabber becomes its relation, and GetMasterGrabber climbs through that
  // one.
  FGrabber->SetSimpleRelationObject(this);
  std::lock_guard lock(SyncLock);
  UpdateResizerIfActive();
}

bool TGrabberOverlayItem::IsActive() {
  if (!FParentGrabber || !FParentGrabber->IsRunTime() || !FGrabber) return false;
  try {
    // A chain that ends in an unsupported relation throws, which counts as inactive here, so that
    // setters do not fail because of it.
    return GetMasterGrabber() != nullptr;
  } catch (const std::exception&) {
    return false;
  }
}

// Until the item has somewhere to go (a grabber, a master) the grab itself sets the resizer.
void TGrabberOverlayItem::UpdateResizerIfActive() {
  if (IsActive()) UpdateResizer();
}

void TGrabberOverlayItem::ReceiveNotification(TObject*, TNotificationType type) {
  if (type != ntClientAreaChanged && type != ntOutputSizeChanged && type != ntComponentLoaded)
    return;
  std::lock_guard lock(SyncLock);
  UpdateResizerIfActive();
}

void TGrabberOverlayItem::UpdateResizer() {
  if (!FGrabber) throw std::logic_error("FGrabber not assigned");
  TCustomGrabber* master = GetMasterGrabber();
  if (!master) throw std::logic_error("Assertion failure");
  // The host size is the master's, not the parent's: nested items are all drawn into the master's
  // bitmap. With a 1280x720 master, an item two levels down is also placed in 1280x720.
  PrepareResizer(master->SyncOutputSize());
}

void TGrabberOverlayItem::PrepareResizer(TSize host) {
  if (!FGrabber) throw std::logic_error("FGrabber not assigned");
  // Callers such as SetDimension already hold this lock, so it must be one that the same thread
  // can take again.
  std::lock_guard lock(SyncLock);
  const TRect area = FGrabber->SyncClientArea();
  const TSize source{area.Width(), area.Height()};
  const TSize size{FWidth, FHeight};
  const TPoint at{FLeft, FTop};
  // Every value given to the set-up is compared, because this runs for each stretched or blended
  // grab. Moving FLeft from 10 to 20 changes only the point, yet needs a new Init.
  if (FResizer.Initialized() && FResizer.SrcSize() == source && FResizer.DstSize() == size &&
      FResizer.DstPoint() == at && FResizer.Filter() == FFilterType &&
      FResizer.DstHostSize() == host)
    return;
  FResizer.Lock();
  struct TUnlock {
    TIPPIResizer& R;
    ~TUnlock() { R.UnLock(); }
  } unlock{FResizer};
  FResizer.SetFilter(FFilterType);
  const bool placed = FResizer.SetInitParameter(source.cx, source.cy, source, TPoint{0, 0}, host.cx,
                                                host.cy, size, at, 4);
  if (!placed || !FResizer.Init()) {
    // The early return above relies on Initialized(), so a failed set-up is released before the
    // throw.
    FResizer.ReleaseInit();
    throw std::runtime_error("IPPI cannot initialization");
  }
}

void TGrabberOverlayItem::Assign(const TObject& source) {
  const auto* item = dynamic_cast<const TGrabberOverlayItem*>(&source);
  if (!item) throw std::invalid_argument("Source is not TGrabberOverlayItem");
  if (item == this) return;
  SetLeft(item->FLeft);
  SetTop(item->FTop);
  SetWidth(item->FWidth);
  SetHeight(item->FHeight);
  Stretch = item->Stretch;
  // Comes last, when the place and size are already copied. Unless this item had that grabber
  // before, it also becomes the grabber's relation in place of the source.
  SetGrabber(item->FGrabber);
}

TCustomGrabber* TGrabberOverlayItem::GetMasterGrabber() {
  return FParentGrabber ? FParentGrabber->GetMasterGrabber() : nullptr;
}

TGrabberOverlayItem& TGrabberOverlays::AddOverlay() {
  return Add(std::make_unique<TGrabberOverlayItem>());
}

TGrabberOverlayItem& TGrabberOverlays::Add(std::unique_ptr<TObject> item) {
  auto* overlayItem = dynamic_cast<TGrabberOverlayItem*>(item.get());
  if (!overlayItem) throw std::invalid_argument("Item is not Owner: TCustomGrabber");
  // Ownership passes to the list only after the cast; an object of another type is still deleted
  // by `item` when the throw leaves.
  item.release();
  FItems.emplace_back(overlayItem);
  overlayItem->FParentGrabber = FParentGrabber;
  overlayItem->FResizer.SetDebugName(overlayItem->ClassName());
  if (overlayItem->FGrabber && FParentGrabber) {
    if (overlayItem->FGrabber == FParentGrabber) {
      // Removing the entry destroys the item, so a refused item is gone for the caller too.
      FItems.pop_back();
      throw std::invalid_argument("Seçilen Grabber nesnesi owner Grabber olamaz!");
    }
    // Makes up for the registration SetGrabber left out while the item had no parent.
    overlayItem->FGrabber->FreeNotification(FParentGrabber);
  }
  return *overlayItem;
}

void TGrabberOverlays::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  // Erasing destroys the item, which unlinks itself from its grabber; later items move down one
  // index.
  FItems.erase(FItems.begin() + index);
}

}  // namespace qv
