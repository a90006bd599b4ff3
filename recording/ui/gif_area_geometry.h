#pragma once
// The GIF area's geometry that needs no window: what a release without a drag
// leaves, the window rectangles offered for snapping in the capture screen's
// coordinates, and the area cut to its monitor.

#include "platform/ui/geometry.h"

namespace qv {

// What a left-button release on the background does to the area.
enum class TAreaRelease {
  arRemember,  // a drawn area: it becomes the remembered one
  arRestore,   // a click: the remembered area comes back
  arHide       // a click with nothing remembered: no area
};
TAreaRelease AreaAfterRelease(const TRect& area, const TRect& oldSize);

// A window's rectangle (screen) as the capture screen offers it for snapping: the
// part of it on the container (screen rectangle `container`), in the container's
// coordinates. A window partly off the left or top edge keeps its visible part;
// an empty result means nothing of it can be snapped.
TRect ContainerWindowRect(const TRect& window, const TRect& container);

// An area (monitor coordinates) cut to a monitor of the given size, so that a
// recording never reaches beyond it.
TRect ClampAreaToMonitor(const TRect& area, int monitorWidth, int monitorHeight);

// Where the button strip (`strip` wide and high) goes beside an area (monitor
// coordinates) on a monitor of `monitor`'s size, in monitor coordinates: right of the
// area, else left of it, else over its right edge; always whole on the monitor.
// `OverArea` says it covers part of the area (it must then stay above the mouse catcher).
struct TStripPlace {
  TPoint At;
  bool OverArea = false;
};
TStripPlace PlaceButtonStrip(const TRect& area, TSize monitor, TSize strip);

}  // namespace qv
