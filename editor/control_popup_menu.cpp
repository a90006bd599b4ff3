/*
 * Holds the texts of the annotation objects' popup menu and decides by drawing tool which of its
 * items are shown.
 */
#include "editor/control_popup_menu.h"

namespace qv {

const std::array<TMenuItemText, kMenuItemCount> ControlMenuItems{{
    {"BringToFront", "Öne Al"},
    {"SendToBack", "Arkaya Al"},
    {"DeleteDraw", "Çizimi Sil"},
    {"SetAlpha", "Şeffaflığı Ayarla"},
    {"UseColors", "Seçili Renk(leri) Kullan"},
    {"SetNewColor", "Yeni Renk Ayarla"},
    {"SetBorderColor", "Kenarlık Rengini Ayarla"},
    {"SetThick", "Kalınlığı Ayarla"},
    {"EditText", "Metni Düzenle"},
}};

TMenuItemSet VisibleMenuItems(TEnumDrawingControl tool) {
  // Z-order and delete for all; the opacity item for none (the wheel does it).
  TMenuItemSet on{true, true, true, false, false, false, false, false, false};
  // The switch only adds to the common items, so a tool without a case keeps just those three.
  auto show = [&on](TEnumMenuItem item) { on[static_cast<size_t>(item)] = true; };
  switch (tool) {
    case TEnumDrawingControl::edcLine:
    case TEnumDrawingControl::edcArrowLine:
    case TEnumDrawingControl::edcRectangle:
    case TEnumDrawingControl::edcEllipse:
      show(TEnumMenuItem::emiSetLineWidth);
      // Outlines have a width as well as a colour: edcRectangle gets the width item and then both
      // colour items, while edcFillRectangle enters below and gets the colours alone.
      [[fallthrough]];
    case TEnumDrawingControl::edcFillRectangle:
    case TEnumDrawingControl::edcFillEllipse:
      show(TEnumMenuItem::emiUseDefaultColor);
      show(TEnumMenuItem::emiSetNewColor);
      break;
    case TEnumDrawingControl::edcText:
      show(TEnumMenuItem::emiUseDefaultColor);
      show(TEnumMenuItem::emiSetNewColor);
      show(TEnumMenuItem::emiEditText);
      break;
    case TEnumDrawingControl::edcNumbers:
      show(TEnumMenuItem::emiUseDefaultColor);
      // Numbers get the border colour item in place of the new colour item.
      show(TEnumMenuItem::emiSetBorderColor);
      break;
    default:  // the strokes keep their pixels; the selection has no such menu
      break;
  }
  return on;
}

}  // namespace qv
