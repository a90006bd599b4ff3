#pragma once
// The editor's tool box on the main form: the tool buttons with the current tool's
// mark and their hints beside them, the two colour swatches, the five line widths, the marker
// widths that a right click on the marker opens and the numbering menu of the numbers button.

#include <array>
#include <cstddef>
#include <functional>

#include "editor/draw_toolbox.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/hint_window_win.h"
#include "platform/ui/menus_win.h"
#include "platform/ui/message.h"
#include "platform/ui/std_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class TDrawToolbox {
 public:
  // Made on the form, at (-1, 0) and `height` high, laid out for a monitor that high.
  TDrawToolbox(TForm& form, int height);
  ~TDrawToolbox();

  // Shows the tool buttons' hints beside them.
  THintWindow* ToolHint;
  TPanel* DrawToolbox;
  TPanel* PanelTools;
  TPanel* ColorPanel;
  TPanel* PanelLine;
  TPanel* MarkerSelect;
  std::array<TExAlphaControls*, 15> ToolButton{};
  TExAlphaControls* ActiveSymbol;
  // The marks on Marker's and Numbers' corners that their right-click offers more.
  TExAlphaControls *CornerMarker, *CornerNumbers;
  TExAlphaControls *FirstColor, *SecondColor, *ChangeColor;
  std::array<TExAlphaControls*, 5> LineWidthPnl{};
  std::array<TExAlphaControls*, 5> LineWidth{};
  TExAlphaControls* SelectedColor;
  std::array<TExAlphaControls*, 6> MarkerWidths{};  // M13 to M25
  TExAlphaControls* ActiveSymbolPen;
  TPopupMenu* PopupNumbers;

  std::function<void(const TToolButtonSpec& button)> OnButton;
  std::function<void(int width)> OnLineWidth, OnMarkerWidth;
  std::function<void()> OnResetSequence;

  // Moves the mark to the tool's button.
  void MarkTool(TEnumDrawingControl tool);
  void SelectLineWidth(int width);
  void SelectMarkerWidth(int width);
  void FillColorSwatch(TExAlphaControls* swatch, uint32_t color);
  uint32_t SwatchColor(const TExAlphaControls* swatch) const;
  // The colour picker on the swatch's colour; OK fills the swatch with the choice.
  void PickSwatchColor(TExAlphaControls* swatch);
  // Every control in its place for the monitor the box is on, full or compact: the
  // same height always gives the same places.
  void ArrangeToolbox(int monitorHeight);

 private:
  static constexpr size_t kMarkerButton = 1, kNumbersButton = 10;
  // A corner mark on the button: its clicks and hovering are the button's.
  TExAlphaControls* NewCorner(TForm& form, const char* name, size_t button,
                              std::function<void()> rightClick);
  void ShowMarkerWidths();
  void ShowNumbersMenu();
  void OnMessage(TMsg& msg, bool& handled);
  int FLineWidth = 1;
  TEnumDrawingControl FTool = TEnumDrawingControl::edcSelective;
};

}  // namespace qv
