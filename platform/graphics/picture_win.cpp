/*
 * Replaces the shared section instead of writing into it, so other pictures keep theirs, then
 * calls OnChange.
 */
#include "platform/graphics/picture_win.h"

#include "platform/graphics/gdiplus_win.h"

namespace qv {

void TPicture::LoadFromBytes(std::span<const uint8_t> bytes) {
  // Decoding comes first: if it throws, the old picture stays.
  FImage = std::make_shared<TDibSection>(DecodeImage(bytes));
  Changed();
}

void TPicture::Assign(const TPicture& other) {
  if (&other == this) return;
  FImage = other.FImage;
  Changed();
}

void TPicture::Assign(TDibSection pixels) {
  FImage = std::make_shared<TDibSection>(std::move(pixels));
  Changed();
}

void TPicture::Clear() {
  FImage.reset();
  Changed();
}

}  // namespace qv
