#pragma once
// The GDI screen grabber: one BitBlt of the desktop (layered windows included) into a
// DIB section of the client area's size, the cursor drawn on it when asked, then the
// pixels into the frame.

#include <windows.h>

#include <memory>

#include "platform/graphics/dib_section_win.h"
#include "platform/graphics/shown_cursor_win.h"
#include "recording/engine/grabber.h"

namespace qv {

class TCustomGDIScreenGrabber : public TCustomScreenGrabber {
 public:
  using TCustomScreenGrabber::TCustomScreenGrabber;

  std::string ClassName() const override { return "TCustomGDIScreenGrabber"; }

 protected:
  void CopyScreen(int left, int top, TFrameBitmap& target, bool withCursor) override;

 private:
  friend class TCustomDDAScreenGrabber;  // reads through GDI once duplication is lost

  void DrawCursor(HDC dc, int left, int top);

  TDibSection FSection;  // on the frame clock's thread only, under the grabber's lock
  TShownCursor FCursor;
};

class TGDIScreenGrabber : public TCustomGDIScreenGrabber {
 public:
  using TCustomGDIScreenGrabber::TCustomGDIScreenGrabber;
  std::string ClassName() const override { return "TGDIScreenGrabber"; }
};

}  // namespace qv
