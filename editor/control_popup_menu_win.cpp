#include "editor/control_popup_menu_win.h"

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/main_form_run_time_values.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "editor/attach_control_win.h"
#include "editor/draw_objects_win.h"
#include "platform/text/ascii.h"
#include "platform/ui/colors.h"

namespace qv {

const std::array<TControlPopupMenu::TMenuProc, kMenuItemCount> TControlPopupMenu::MenuProcList{
    &TControlPopupMenu::BringToFrontClick,
    &TControlPopupMenu::SendToBackClick,
    &TControlPopupMenu::DeleteDrawClick,
    nullptr,  // opacity: the wheel does it
    &TControlPopupMenu::UseColorsClick,
    &TControlPopupMenu::SetNewColorClick,
    &TControlPopupMenu::SetBorderColorClick,
    &TControlPopupMenu::SetThickClick,
    &TControlPopupMenu::EditTextClick,
};

TControlPopupMenu::TControlPopupMenu(TBaseDrawTool* control)
    : FControl(control),
      Popup(std::make_unique<TPopupMenu>()),
      ColorSel_(std::make_unique<TQzColorSelector>()),
      CtrLangModule(LangCode) {
  ColorSel_->SetNativeLang(false);
  Popup->OnPopup = [this](TObject*) {
    // A menu made before a language change shows the new language.
    if (!IsBlank(LangCode) && !SameTextAscii(LangCode, CtrLangModule)) {
      CtrLangModule = LangCode;
      Translate();
    }
  };
  for (size_t i = 0; i < kMenuItemCount; ++i) {
    auto* item = new TMenuItem(Popup.get());
    item->SetName(std::string(ControlMenuItems[i].Name));
    // A caption is shown as it is: never a pattern for formatting.
    item->Caption = ControlMenuItems[i].Caption;
    if (const TMenuProc proc = MenuProcList[i])
      item->OnClick = [this, proc](TObject*) { (this->*proc)(); };
    Popup->Items().Add(item);
    Menus[i] = item;
  }
  if (!IsBlank(LangCode)) Translate();
}

TControlPopupMenu::~TControlPopupMenu() = default;

void TControlPopupMenu::SetItems(std::initializer_list<TEnumMenuItem> items, bool value) {
  for (const TEnumMenuItem item : items) Item(item).Visible = value;
}

void TControlPopupMenu::SetItems(const TMenuItemSet& visible) {
  for (size_t i = 0; i < kMenuItemCount; ++i) Menus[i]->Visible = visible[i];
}

void TControlPopupMenu::Translate() {
  if (LangManager) LangManager->AssignTranslationsToControls("MainForm", Popup.get());
}

void TControlPopupMenu::ZOrderChanged() {
  if (auto* overlay = dynamic_cast<TAttachControl*>(FControl->Parent())) {
    overlay->SelectionZOrder(0);
    overlay->ZOrderChanged();
  }
}

void TControlPopupMenu::BringToFrontClick() {
  if (!FControl) return;
  FControl->BringToFront();
  FControl->SizerObj->NodeBringToFront();
  ZOrderChanged();
}

void TControlPopupMenu::SendToBackClick() {
  if (!FControl) return;
  FControl->SendToBack();
  FControl->SizerObj->NodeSendToBack();
  ZOrderChanged();
}

void TControlPopupMenu::DeleteDrawClick() {
  if (!FControl) return;
  TBaseDrawTool* control = FControl;
  FControl = nullptr;
  // This menu goes with the object: not while its command is still running.
  control->Release();
}

void TControlPopupMenu::UseColorsClick() {
  if (!FControl) return;
  const Gdiplus::ARGB first = ColorToArgb(TMainFormRunTimeValues::GetFirstColor());
  if (FControl->ClassName() == "TNumberCircle") {
    FControl->SetColorFirstDraw(first);
    FControl->SetColorSecondDraw(ColorToArgb(TMainFormRunTimeValues::GetSecondColor()));
    FControl->Repaint();
  } else {
    FControl->SetColorDraw(first);
  }
}

std::optional<uint32_t> TControlPopupMenu::PickColor(uint32_t old) {
  ColorSel_->SetOldColor(ColorFromArgb(old));
  // The texts of the language in force now.
  ColorSel_->SetLangValues(ColorLangTexts);
  if (!ColorSel_->Execute()) return std::nullopt;
  return ColorToArgb(ColorSel_->Color());
}

void TControlPopupMenu::SetNewColorClick() {
  if (!FControl) return;
  if (const std::optional<uint32_t> color = PickColor(FControl->BrushColor()))
    FControl->SetColorDraw(*color);
}

void TControlPopupMenu::SetBorderColorClick() {
  if (!FControl) return;
  // The numbered circle's outline: the only object that offers it.
  if (const std::optional<uint32_t> color = PickColor(FControl->PenColor()))
    FControl->SetColorDraw(*color);
}

void TControlPopupMenu::SetThickClick() {
  if (FControl) FControl->SetWidthDraw(TMainFormRunTimeValues::LineWidth);
}

void TControlPopupMenu::EditTextClick() {
  if (FControl) FControl->EditText();
}

}  // namespace qv
