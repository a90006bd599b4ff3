#include "editor/draw_toolbox.h"

#include <cmath>

namespace qv {

const std::array<TToolButtonSpec, 15>& ToolButtons() {
  using A = TToolAction;
  using T = TEnumDrawingControl;
  static const std::array<TToolButtonSpec, 15> buttons{{
      {"MousePointer", "Seçici (E)", "E", A::taTool, T::edcSelective},
      {"Marker", "Fosforlu Kalem (M)", "M", A::taTool, T::edcMarker},
      {"Draw", "Kalem (P)", "P", A::taTool, T::edcRandomLine},
      {"Line", "Düz Çizgi (L)", "L", A::taTool, T::edcLine},
      {"ArrowLine", "Düz Ok (A)", "A", A::taTool, T::edcArrowLine},
      {"TextDraw", "Metin (T)", "T", A::taTool, T::edcText},
      {"RectangleNotFill", "Dolgusuz Kare (R)", "R", A::taTool, T::edcRectangle},
      {"RectangleFill", "Dolgulu Kare (Q)", "Q", A::taTool, T::edcFillRectangle},
      {"EllipseNotFill", "Dolgusuz Daire (C)", "C", A::taTool, T::edcEllipse},
      {"EllipseFill", "Dolgulu Daire (W)", "W", A::taTool, T::edcFillEllipse},
      {"Numbers", "Numaralı Düğme", "N", A::taTool, T::edcNumbers},
      {"SaveImage", "Tümüyle Kaydet", "\xE2\x86\x93", A::taSaveImage, T::edcSelective},
      {"Settings", "Ayarlar", "\xE2\x89\xA1", A::taSettings, T::edcSelective},
      {"UndoBtn", "Geri Al  Sil (Ctrl + Z)", "\xE2\x86\x90", A::taUndo, T::edcSelective},
      {"CloseToolBox", "Araç Kutusunu Kapat (F12 / Ctrl)", "\xC3\x97", A::taCloseToolBox,
       T::edcSelective},
  }};
  return buttons;
}

int CompactSwatchSide(int side) {
  return static_cast<int>(std::lround(side * 0.83333336f));
}

}  // namespace qv
