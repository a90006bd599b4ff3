#pragma once
// The context menu every annotation object owns: z-order, delete, colours, width
// and, for text, editing. Its captions are translated from section "MainForm" when
// it is made and again when it opens after the language changed.

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "editor/control_popup_menu.h"
#include "platform/ui/menus_win.h"
#include "widgets/qz_color_selector_win.h"

namespace qv {

class TBaseDrawTool;

class TControlPopupMenu : public TObject {
 public:
  explicit TControlPopupMenu(TBaseDrawTool* control);
  ~TControlPopupMenu() override;
  TControlPopupMenu(const TControlPopupMenu&) = delete;
  TControlPopupMenu& operator=(const TControlPopupMenu&) = delete;

  // The object the commands act on; null once it is being deleted.
  TBaseDrawTool* Control() const { return FControl; }
  void SetControl(TBaseDrawTool* control) { FControl = control; }
  TEnumDrawingControl ControlMode = TEnumDrawingControl::edcSelective;
  // It opens only when the object's right click asks for it.
  TPopupMenu& Menu() { return *Popup; }
  TMenuItem& Item(TEnumMenuItem item) { return *Menus[static_cast<size_t>(item)]; }
  void SetItems(std::initializer_list<TEnumMenuItem> items, bool value);
  // Shows exactly the items the tool offers.
  void SetItems(const TMenuItemSet& visible);

 private:
  using TMenuProc = void (TControlPopupMenu::*)();
  // The command of each item, in item order.
  static const std::array<TMenuProc, kMenuItemCount> MenuProcList;
  void Translate();
  void BringToFrontClick();
  void SendToBackClick();
  void DeleteDrawClick();
  void UseColorsClick();
  void SetNewColorClick();
  void SetBorderColorClick();
  void SetThickClick();
  void EditTextClick();
  void ZOrderChanged();
  // Runs the colour picker from `old` (ARGB); the chosen colour as opaque ARGB.
  std::optional<uint32_t> PickColor(uint32_t old);

  TBaseDrawTool* FControl;
  std::unique_ptr<TPopupMenu> Popup;
  std::unique_ptr<TQzColorSelector> ColorSel_;
  std::array<TMenuItem*, kMenuItemCount> Menus{};
  std::string CtrLangModule;
};

}  // namespace qv
