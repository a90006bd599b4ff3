#pragma once
// The flat icon buttons of the recording bars: a white icon drawn from its outline at the
// size it is shown, on a button that changes to a hover colour under the mouse.

#include <functional>

#include "platform/graphics/picture_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

// Signed distance in pixels (positive inside) from (x, y), taken from the icon's middle, to
// its outline; r is the icon's radius.
using TIconOutline = std::function<double(double x, double y, double r)>;

// A size x size icon, white and premultiplied, its edge softened over a pixel.
TPicture IconPicture(int size, const TIconOutline& outline);

// A button that shows the picture on its leave colour, and on the hover colour under the
// mouse or pressed, with the hand cursor.
TExAlphaControls* IconButton(TComponent* owner, TWinControl* parent, const char* name,
                             const TRect& bounds, TColor leave, TColor hover,
                             const TPicture& picture);

}  // namespace qv
