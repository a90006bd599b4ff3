/*
 * Works out the tool box as plain rectangles, with no window involved. ToolboxLayout turns a
 * monitor height into one of three arrangements: full, compact in one column, or compact with
 * colours and line widths beside the tools. ToolButtons and the layout's ToolButton array share an
 * index, so entry i of both means the same button.
 */
#include "editor/draw_toolbox.h"

#include <algorithm>
#include <cmath>

namespace qv {

const std::array<TToolButtonSpec, 15>& ToolButtons() {
  using A = TToolAction;
  using T = TEnumDrawingControl;
  // The order counts: the layout gives index 14 the close button's lower height, so that entry
  // must stay last. Entries other than taTool carry edcSelective just to fill the field.
  static const std::array<TToolButtonSpec, 15> buttons{{
      {"MousePointer", "Seçici (E)", "tool_pointer", A::taTool, T::edcSelective},
      {"Marker", "Fosforlu Kalem (M)", "tool_marker", A::taTool, T::edcMarker},
      {"Draw", "Kalem (P)", "tool_pen", A::taTool, T::edcRandomLine},
      {"Line", "Düz Çizgi (L)", "tool_line", A::taTool, T::edcLine},
      {"ArrowLine", "Düz Ok (A)", "tool_arrow", A::taTool, T::edcArrowLine},
      {"TextDraw", "Metin (T)", "tool_text", A::taTool, T::edcText},
      {"RectangleNotFill", "Dolgusuz Kare (R)", "tool_rectangle", A::taTool, T::edcRectangle},
      {"RectangleFill", "Dolgulu Kare (Q)", "tool_fill_rectangle", A::taTool, T::edcFillRectangle},
      {"EllipseNotFill", "Dolgusuz Daire (C)", "tool_ellipse", A::taTool, T::edcEllipse},
      {"EllipseFill", "Dolgulu Daire (W)", "tool_fill_ellipse", A::taTool, T::edcFillEllipse},
      {"Numbers", "Numaralı Düğme", "tool_numbers", A::taTool, T::edcNumbers},
      {"SaveImage", "Tümüyle Kaydet", "tool_save", A::taSaveImage, T::edcSelective},
      {"Settings", "Ayarlar", "tool_settings", A::taSettings, T::edcSelective},
      {"UndoBtn", "Geri Al  Sil (Ctrl + Z)", "tool_undo", A::taUndo, T::edcSelective},
      {"CloseToolBox", "Araç Kutusunu Kapat (F12 / Ctrl)", "inf_close_normal", A::taCloseToolBox,
       T::edcSelective},
  }};
  return buttons;
}

// A side of 35 becomes 29, and 25 becomes 21.
int CompactSwatchSide(int side) {
  return static_cast<int>(std::lround(side * 0.83333336f));
}

namespace {

constexpr int kColorPanelHeight = 60, kCompactColorPanelHeight = 50, kLineRowHeight = 18;
constexpr int kLinePanelHeight = 5 * kLineRowHeight;
constexpr int kToolsHeight = 14 * kToolButtonHeight + kCloseToolBoxHeight;
// Below this a row no longer holds its 24-pixel icon with a margin.
constexpr int kMinToolRow = 26;

// l.Compact must be set before the call, since it decides the bar width.
void PlaceColorsAndLines(TToolboxLayout& l, TPoint at, int width, int colorHeight) {
  l.ColorPanel = TRect::Bounds(at.X, at.Y, width, colorHeight);
  l.PanelLine = TRect::Bounds(at.X, at.Y + colorHeight, width, kLinePanelHeight);
  const int barWidth = l.Compact ? 30 : 40;
  for (int i = 0; i < 5; ++i) {
    l.LineWidthPnl[i] = TRect::Bounds(0, i * kLineRowHeight, width, kLineRowHeight);
    // Bar i is i + 1 pixels thick and centred in its row, rounding down: the first starts 8 pixels
    // into its row, the fifth 6.
    l.LineWidth[i] =
        TRect::Bounds(10, i * kLineRowHeight + (kLineRowHeight - i - 1) / 2, barWidth, i + 1);
  }
}

}  // namespace

TToolboxLayout ToolboxLayout(int monitorHeight) {
  TToolboxLayout l;
  // The full heights make 589 + 60 + 90 = 739, and 100 more is 839, so 840 is the lowest monitor
  // that gets the full layout.
  l.Compact = NeedsCompactToolbox(kToolsHeight, kColorPanelHeight, kLinePanelHeight, monitorHeight);
  if (!l.Compact) {
    l.Width = kToolButtonWidth;
    for (int i = 0; i < 15; ++i)
      l.ToolButton[i] = TRect::Bounds(0, i * kToolButtonHeight, kToolButtonWidth,
                                      i == 14 ? kCloseToolBoxHeight : kToolButtonHeight);
    l.PanelTools = TRect::Bounds(0, 0, l.Width, kToolsHeight);
    l.FirstColor = TRect::Bounds(6, 6, 35, 25);
    l.SecondColor = TRect::Bounds(18, 26, 35, 25);
    l.ChangeColor = TRect::Bounds(43, 4, 16, 16);
    PlaceColorsAndLines(l, {0, kToolsHeight}, l.Width, kColorPanelHeight);
    return l;
  }
  const int below = kCompactColorPanelHeight + kLinePanelHeight;
  // At 768 the division gives 41, capped to 33. At 600 it gives 30, so everything takes 450 + 140
  // = 590.
  int row = std::min(kCompactToolButtonHeight, (monitorHeight - below) / 15);
  const bool beside = row < kMinToolRow;
  // Reached below a height of 530. The tools now have the whole height to themselves, so 480 gives
  // rows of 32; the floor of 1 keeps a row from vanishing.
  if (beside) row = std::max(1, std::min(kCompactToolButtonHeight, monitorHeight / 15));
  const int w = kCompactToolButtonWidth;
  l.Width = beside ? 2 * w : w;
  for (int i = 0; i < 15; ++i) l.ToolButton[i] = TRect::Bounds(0, i * row, w, row);
  l.PanelTools = TRect::Bounds(0, 0, w, 15 * row);
  l.FirstColor = TRect::Bounds(6, 6, CompactSwatchSide(35), CompactSwatchSide(25));
  l.SecondColor = TRect::Bounds(18, 26, CompactSwatchSide(35), CompactSwatchSide(25));
  l.ChangeColor = TRect::Bounds(33, 4, 16, 16);
  PlaceColorsAndLines(l, beside ? TPoint{w, 0} : TPoint{0, 15 * row}, w, kCompactColorPanelHeight);
  return l;
}

}  // namespace qv
