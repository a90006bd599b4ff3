/*
 * Holds a frame size in two atomics and announces changes: equal values return before the lock,
 * others are stored and notified under a recursive mutex, which the notified thread may take
 * again.
 */
#include "recording/engine/output_size.h"

#include <stdexcept>

#include "platform/text/format.h"

namespace qv {

void TOutputSize::SetSize(int width, int height) {
  if (Equal(width, height)) return;
  std::lock_guard lock(SyncLock);
  FWidth.store(width);
  FHeight.store(height);
  // Sent once after both stores, so it announces a complete pair.
  Notify(ntOutputSizeChanged);
}

void TOutputSize::SetDimension(std::atomic<int>& field, int value) {
  if (field.load() == value) return;
  std::lock_guard lock(SyncLock);
  field.store(value);
  Notify(ntOutputSizeChanged);
}

void TOutputSize::Assign(const TNotifierPersistent& source) {
  const auto* size = dynamic_cast<const TOutputSize*>(&source);
  if (!size)
    throw std::runtime_error(FormatText("%s is not %s", {source.ClassName(), ClassName()}));
  SetSize(size->Width(), size->Height());
}

}  // namespace qv
