#pragma once
// The 32-bit image control: a window that shows its bitmap unscaled at its top-left
// corner (the rest in Color) and hosts windowless controls painted over it.

#include <windows.h>

#include "platform/graphics/dib_section_win.h"
#include "platform/ui/controls_win.h"

namespace qv {

class TImage32 : public TWinControl {
 public:
  explicit TImage32(TComponent* owner);
  std::string ClassName() const override { return "TImage32"; }

  const TDibSection& Bitmap() const { return FBitmap; }
  // Takes the pixels and repaints.
  void SetBitmap(TDibSection bitmap);
  // Gives the pixels back (for reuse) and shows none until the next SetBitmap.
  TDibSection TakeBitmap();
  // After the pixels were changed in place: repaints that part (bitmap coordinates).
  void BitmapChanged(const TRect& area);

 protected:
  void PaintWindow(HDC dc, const RECT& area) override;

 private:
  TDibSection FBitmap;
};

}  // namespace qv
