#pragma once
// A picture as forms hold one: decoded, premultiplied pixels shared by every copy
// (Assign shares them; nothing changes the pixels once loaded).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/graphics/dib_section_win.h"

namespace qv {

class TPicture {
 public:
  bool Empty() const { return !FImage || FImage->Empty(); }
  int Width() const { return FImage ? FImage->Width() : 0; }
  int Height() const { return FImage ? FImage->Height() : 0; }
  // The pixels, null when empty.
  TDibSection* Graphic() const { return Empty() ? nullptr : FImage.get(); }

  // Decodes a PNG, BMP, ... file image; throws when it cannot be decoded.
  void LoadFromBytes(std::span<const uint8_t> bytes);
  void Assign(const TPicture& other);
  void Assign(TDibSection pixels);
  void Clear();

  // Told after every change.
  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::shared_ptr<TDibSection> FImage;
};

}  // namespace qv
