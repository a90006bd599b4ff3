#pragma once
// The window that identifies a monitor: its number in large outlined digits,
// centred on that monitor for 2.75 s, top-most, never activated and never closed
// by the user. It frees itself.

#include <windows.h>

#include <string>

#include "platform/graphics/dib_section_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/timer_win.h"

namespace qv {

class TMonitorNum : public TForm {
 public:
  // Draws the number's picture at once; the window shows only by ShowMonitorNumber.
  TMonitorNum(TComponent* owner, const std::string& monitorNumber);
  std::string ClassName() const override { return "TMonitorNum"; }

  // The monitor to centre on (not owned); must be set before showing.
  MONITORINFOEXW* MonitorInfoEx = nullptr;
  // Shows the window for 2,750 ms, after which it frees itself: the caller keeps
  // no pointer to it. Throws "MonitorInfo not found." without a monitor.
  void ShowMonitorNumber();

  TTimer* TimerFree;
  TTimer* tmrBring;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  void UpdateLayeredImage();

  TDibSection GPSrcBitmap;  // the digits' opaque box, premultiplied
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace qv
