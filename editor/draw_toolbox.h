#pragma once
// The editor's tool box without a window: its fifteen buttons (tool, hint, key),
// when it goes compact, the sizes it takes then, and where the current tool's mark
// sits.

#include <array>

#include "editor/attach_control.h"
#include "platform/ui/geometry.h"

namespace qv {

enum class TToolAction { taTool, taSaveImage, taSettings, taUndo, taCloseToolBox };

struct TToolButtonSpec {
  const char* Name;
  const char* Hint;
  const char* Icon;  // the picture it shows, by its name among the shared icons
  TToolAction Action;
  TEnumDrawingControl Tool;  // for taTool
};

inline constexpr int kToolButtonWidth = 60, kToolButtonHeight = 40, kCloseToolBoxHeight = 29;
inline constexpr int kCompactToolButtonWidth = 50, kCompactToolButtonHeight = 33;

// Top to bottom.
const std::array<TToolButtonSpec, 15>& ToolButtons();

// The panels' heights and 100 pixels more reach the monitor's height.
inline bool NeedsCompactToolbox(int panelTools, int colorPanel, int panelLine,
                                int originMonitorHeight) {
  return panelTools + colorPanel + panelLine + 100 >= originMonitorHeight;
}
// A colour swatch's side in the compact tool box: five sixths, rounded.
int CompactSwatchSide(int side);

// Where each control of the tool box sits on a monitor of that height: the panels
// in the box, the buttons in the tools panel, the swatches in the colour panel, the
// rows and bars in the line panel. The full layout while it fits with 100 pixels to
// spare; else the compact one, whose rows shrink so that every control stays on
// the monitor, with the colours and widths beside the tools when the tools alone
// take its height.
struct TToolboxLayout {
  bool Compact = false;
  int Width = 0;  // the box's
  TRect PanelTools, ColorPanel, PanelLine;
  std::array<TRect, 15> ToolButton;
  TRect FirstColor, SecondColor, ChangeColor;
  std::array<TRect, 5> LineWidthPnl, LineWidth;
};
TToolboxLayout ToolboxLayout(int monitorHeight);
// A tool button's hint beside it: at its right edge, vertically centred for a hint
// 20 pixels high (the halving rounds toward zero).
inline constexpr int kToolHintHeight = 20;
inline TRect ToolHintBounds(const TRect& button, int hintWidth) {
  return TRect::Bounds(button.Right, button.Top + (button.Height() - kToolHintHeight) / 2,
                       hintWidth, kToolHintHeight);
}
// The current tool's mark at the button's top right.
inline TPoint ActiveSymbolPos(const TRect& button, int markWidth) {
  return {button.Left + button.Width() - markWidth - 2, button.Top + 2};
}
// A corner mark at the button's bottom right, as far in as the current tool's mark.
inline TPoint CornerMarkPos(const TRect& button, int markWidth, int markHeight) {
  return {button.Left + button.Width() - markWidth - 2,
          button.Top + button.Height() - markHeight - 2};
}

}  // namespace qv
