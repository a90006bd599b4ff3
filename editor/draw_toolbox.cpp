#include "editor/draw_toolbox.h"

#include <cmath>

namespace qv {

const std::array<TToolButtonSpec, 15>& ToolButtons() {
  using A = TToolAction;
  using T = TEnumDrawingControl;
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

int CompactSwatchSide(int side) {
  return static_cast<int>(std::lround(side * 0.83333336f));
}

}  // namespace qv
