/*
 * Makes frames by copying the client area from the screen, scaling it to the output size when the
 * two differ, and drawing the overlay items' grabbers on top. Changes of area, size or filter are
 * applied under the grabber's lock to the copies, the buffer and the resizer, and a grab holds the
 * same lock from start to end. An item's grabber runs through the same Grab, but paints into the
 * frame it was handed. The lower part of the class climbs from grabber to grabber to find the
 * master and tells others when a grabber is destroyed.
 */
#include "recording/engine/grabber.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "recording/engine/grabber_overlay.h"

namespace qv {

namespace {

// Both bitmaps must have the same size, since the source alone sets the bounds. The fourth byte of
// each pixel is dropped: a row of 100 pixels reads 400 bytes and writes 300.
void Copy32To24(const TFrameBitmap& source, TFrameBitmap& target) {
  for (int y = 0; y < source.Height(); ++y) {
    const uint8_t* s = source.ScanLine(y);
    uint8_t* t = target.ScanLine(y);
    for (int x = 0; x < source.Width(); ++x, s += 4, t += 3) std::memcpy(t, s, 3);
  }
}

// Each of B, G, R of `source` over `target` with the opacity `alpha`; the result is opaque.
void BlendRect(const TFrameBitmap& source, TFrameBitmap& target, const TRect& rect, uint8_t alpha) {
  // The rectangle is cut to `target` only, and `source` is read at the same coordinates, so it
  // must be at least as large as the target.
  const int left = std::max(0, rect.Left), right = std::min(target.Width(), rect.Right);
  const int top = std::max(0, rect.Top), bottom = std::min(target.Height(), rect.Bottom);
  const unsigned a = alpha, rest = 255u - alpha;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* s = source.ScanLine(y) + ptrdiff_t{left} * 4;
    uint8_t* t = target.ScanLine(y) + ptrdiff_t{left} * 4;
    for (int x = left; x < right; ++x, s += 4, t += 4) {
      // Adding 127 rounds to the nearest value. With source 201, target 100 and alpha 128:
      // (201*128 + 100*127 + 127) / 255 gives 151, where plain truncation would give 150.
      for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>((s[c] * a + t[c] * rest + 127) / 255);
      t[3] = 255;
    }
  }
}

// `source` at its own size with its top-left at `at` of `target`, cut to `target`.
void CopyAt(const TFrameBitmap& source, TFrameBitmap& target, TPoint at) {
  // With at.X = -10, a source 100 wide and a target 640 wide, left is 0 and right is 90: 90 pixels
  // are copied, starting at source column 10.
  const int left = std::max(0, at.X), right = std::min(target.Width(), at.X + source.Width());
  const int top = std::max(0, at.Y), bottom = std::min(target.Height(), at.Y + source.Height());
  // Without this a negative width would become a huge size_t in the memcpy. Rows need no such
  // test, as their loop simply does not run.
  if (left >= right) return;
  for (int y = top; y < bottom; ++y)
    std::memcpy(target.ScanLine(y) + ptrdiff_t{left} * 4,
                source.ScanLine(y - at.Y) + ptrdiff_t{left - at.X} * 4,
                static_cast<size_t>(right - left) * 4);
}

}  // namespace

TCustomGrabber::TCustomGrabber(TComponent* owner)
    : TErrorManagerSupportBase(owner), FOverlay(std::make_unique<TGrabberOverlay>(this)) {
  IPPIResizer.SetDebugName("TCustomGrabber");
  const TNotificationRecipient me = AsRecipient();
  FClientArea.RegisterNotification(ntClientAreaChanged, me);
  FOutputSize.RegisterNotification(ntOutputSizeChanged, me);
}

TCustomGrabber::~TCustomGrabber() {
  const TNotificationRecipient me = AsRecipient();
  FClientArea.DeleteNotification(ntClientAreaChanged, me);
  FOutputSize.DeleteNotification(ntOutputSizeChanged, me);
  FOverlay.reset();  // its items leave the grabbers they draw
  // Those whose items still draw this one hear that it goes.
  while (!FFreeNotifies.empty()) {
    // The entry is popped before the call because Notification leads through SetGrabber(nullptr)
    // to RemoveFreeNotification, which erases from this same list. If `other` draws this grabber
    // with two items, the first call clears both and takes out the second entry too.
    TCustomGrabber* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    other->Notification(this, opRemove);
  }
}

// Climbs from item to parent grabber until a recorder; a ring of items has no master.
TCustomGrabber* TCustomGrabber::GetMasterGrabber() {
  std::vector<const TCustomGrabber*> seen;
  for (TCustomGrabber* grabber = this; grabber;) {
    // If A has an item drawing B and B has one drawing A, the climb comes back to A and ends here
    // instead of looping forever.
    if (std::find(seen.begin(), seen.end(), grabber) != seen.end()) return nullptr;
    seen.push_back(grabber);
    ISimpleRelationObject* relation = grabber->FSimpleRelationObject;
    if (!relation) return nullptr;
    if (relation->IsRecorderRelation()) return grabber;
    if (auto* item = dynamic_cast<TGrabberOverlayItem*>(relation)) {
      // An item that is in no list yet has no parent, so the loop ends and the result is nullptr.
      grabber = item->ParentGrabber();
      continue;
    }
    auto* query = dynamic_cast<IQueryMasterGrabber*>(relation);
    if (!query)
      throw std::logic_error(relation->RelationClassName() +
                             " is not supported IQueryMasterGrabber interface");
    return query->GetMasterGrabber();
  }
  return nullptr;
}

// Duplicates are kept: each removal erases one entry, so a grabber with two items on this one
// still hears of its end after dropping the first.
void TCustomGrabber::FreeNotification(TCustomGrabber* other) {
  if (other && other != this) FFreeNotifies.push_back(other);
}

void TCustomGrabber::RemoveFreeNotification(TCustomGrabber* other) {
  const auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), other);
  if (it != FFreeNotifies.end()) FFreeNotifies.erase(it);
}

void TCustomGrabber::Notification(TComponent* component, TOperation operation) {
  if (operation != opRemove || !component) return;
  TGrabberOverlays& items = FOverlay->Overlays();
  // SetGrabber(nullptr) still calls into the grabber that goes. That works because its destructor
  // body is running and its members are still alive.
  for (int i = 0; i < items.Count(); ++i)
    if (items.Items(i).Grabber() == component) items.Items(i).SetGrabber(nullptr);
}

void TCustomGrabber::GrabOverlays(TFrameBitmap* toBitmap) {
  TGrabberOverlays& items = FOverlay->Overlays();
  // Later items cover earlier ones. An item's grabber draws its own overlays into this same
  // bitmap, and its failure stays in its own LastGrabError without failing this frame.
  for (int i = 0; i < items.Count(); ++i) {
    TGrabberOverlayItem& item = items.Items(i);
    if (TCustomGrabber* grabber = item.Grabber()) grabber->Grab(toBitmap, &item);
  }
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
    // The copy changes before Notify, so that listeners which read it back, as overlay items do
    // for their resizers, get the new value.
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
  // An area with right before left has a negative width, which becomes an empty buffer.
  BufferBitmap.SetSize(std::max(0, FSyncClientArea.Width()), std::max(0, FSyncClientArea.Height()));
}

void TCustomGrabber::UpdateResizer() {
  const TSize source{FSyncClientArea.Width(), FSyncClientArea.Height()};
  // Until both sizes are set there is nothing to resize; a grab then fails.
  if (source.cx <= 0 || source.cy <= 0 || FSyncOutputSize.cx <= 0 || FSyncOutputSize.cy <= 0)
    return;
  // Set-up is skipped when nothing it depends on has changed, as when the client area moves but
  // keeps its size.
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

TFrameBitmap* TCustomScreenGrabber::Grab(TFrameBitmap* toBitmap, TGrabberOverlayItem* item) {
  if (!toBitmap) return nullptr;
  // The lock is recursive, so a grabber reached again through its overlays on the same thread gets
  // past it; FGrabbing is what stops that second entry.
  Lock();
  struct TUnlock {
    TCustomGrabber& G;
    ~TUnlock() { G.UnLock(); }
  } unlock{*this};
  if (FGrabbing) {
    GrabFailed(std::runtime_error("Overlay items draw each other"));
    return nullptr;
  }
  FGrabbing = true;
  struct TDone {
    bool& Flag;
    // Locals are destroyed in reverse order, so the flag is cleared while the lock is still held.
    ~TDone() { Flag = false; }
  } done{FGrabbing};
  TFrameBitmap* result = nullptr;
  try {
    result = item ? GrabItem(*toBitmap, *item) : GrabFrame(*toBitmap);
    GrabSucceeded();
  } catch (const std::exception& e) {
    GrabFailed(e);
  }
  // This runs after a failed grab as well, and the hook below then receives a null frame, so a
  // hook must test it. An exception from the hook is kept as the error, but the result is still
  // returned.
  if (Overlay().Enabled()) GrabOverlays(toBitmap);
  if (FrameHook && OnFrameHook) {
    TFrameHookExtraInfo info;
    const TSize output = SyncOutputSize();
    if (!item) {
      info.FrameRect = TRect::Bounds(0, 0, output.cx, output.cy);
    } else if (item->Stretch) {
      info.FrameRect = item->AsRect();
    } else {
      info.FrameRect = TRect::Bounds(item->Left(), item->Top(), output.cx, output.cy);
    }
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
  // The shortest of four routes: the screen goes straight into the frame. Equal sizes at 24 bits
  // go through BufferBitmap, different sizes at 32 bits add the resizer, and different sizes at 24
  // bits also add FResized.
  if (sameSize && bits == 32) {
    CopyScreen(area.Left, area.Top, toBitmap, FShowMouse);
    return &toBitmap;
  }
  // CopyScreen takes its rectangle's size from the target bitmap, so a buffer of another size
  // would grab the wrong area.
  if (BufferBitmap.Width() != area.Width() || BufferBitmap.Height() != area.Height() ||
      !BufferBitmap.Bits())
    throw std::runtime_error("BufferBitmap not assigned!");
  CopyScreen(area.Left, area.Top, BufferBitmap, FShowMouse);
  if (sameSize) {
    Copy32To24(BufferBitmap, toBitmap);
    return &toBitmap;
  }
  TFrameBitmap* resized = &toBitmap;
  // The resizer writes four bytes per pixel and cannot write into a 24-bit frame.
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

// The client area through the buffer (with the cursor when asked), then into the item's
// place: at its own size, stretched by the item's resizer, or stretched and blended.
TFrameBitmap* TCustomScreenGrabber::GrabItem(TFrameBitmap& toBitmap, TGrabberOverlayItem& item) {
  // CopyAt and BlendRect step four bytes per pixel in the host frame.
  if (toBitmap.BitsPerPixel() != 32 || !toBitmap.Bits())
    throw std::runtime_error("Unsupported frame pixel format");
  const TRect area = SyncClientArea();
  if (BufferBitmap.Width() != area.Width() || BufferBitmap.Height() != area.Height() ||
      !BufferBitmap.Bits())
    throw std::runtime_error("BufferBitmap not assigned!");
  // Held to the end, so that the resizer prepared below and the rectangle used for blending belong
  // to the same place and size.
  item.Lock();
  struct TUnlock {
    TGrabberOverlayItem& I;
    ~TUnlock() { I.UnLock(); }
  } unlock{item};
  CopyScreen(area.Left, area.Top, BufferBitmap, FShowMouse);
  if (!item.Stretch && !item.AlphaBlend) {
    CopyAt(BufferBitmap, toBitmap, item.AsPoint());
    return &toBitmap;
  }
  const TSize host{toBitmap.Width(), toBitmap.Height()};
  // The host is the bitmap actually handed in. When nothing has changed since the last frame this
  // returns at once.
  item.PrepareResizer(host);
  TFrameBitmap* target = &toBitmap;
  // Blending needs the old pixels of the frame, so the picture is first stretched into a separate
  // bitmap of the host's size, where BlendRect finds it at the same coordinates.
  if (item.AlphaBlend) {
    if (FBlended.Width() != host.cx || FBlended.Height() != host.cy)
      FBlended.SetSize(host.cx, host.cy);
    target = &FBlended;
  }
  TIPPIResizer& resizer = item.Resizer();
  resizer.Lock();
  const bool done = resizer.Resize(BufferBitmap.View(), target->View());
  resizer.UnLock();
  if (!done) throw std::runtime_error("Frame cannot be resized");
  if (item.AlphaBlend) BlendRect(FBlended, toBitmap, item.AsRect(), item.Alpha);
  return &toBitmap;
}

}  // namespace qv
