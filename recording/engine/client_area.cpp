/*
 * Stores changes to the rectangle under the area's lock and sends one notification per change, so
 * a move and resize through SetBounds arrive together.
 */
#include "recording/engine/client_area.h"

#include <stdexcept>

#include "platform/text/format.h"

namespace qv {

void TClientArea::SetBounds(int left, int top, int width, int height) {
  if (Equal(left, top, width, height)) return;
  // The mutex is recursive, so a recipient may change the area again on this thread while being
  // notified.
  std::lock_guard lock(SyncLock);
  FLeft.store(left);
  FTop.store(top);
  FWidth.store(width);
  FHeight.store(height);
  Notify(ntClientAreaChanged);
}

void TClientArea::SetDimension(std::atomic<int>& field, int value) {
  if (field.load() == value) return;
  std::lock_guard lock(SyncLock);
  field.store(value);
  Notify(ntClientAreaChanged);
}

void TClientArea::Assign(const TNotifierPersistent& source) {
  const auto* area = dynamic_cast<const TClientArea*>(&source);
  if (!area)
    throw std::runtime_error(FormatText("%s is not %s", {source.ClassName(), ClassName()}));
  SetBounds(area->Left(), area->Top(), area->Width(), area->Height());
}

}  // namespace qv
