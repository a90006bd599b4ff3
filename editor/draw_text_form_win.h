#pragma once
// The modal text dialog of the text object: the text in a plain-text rich edit,
// its font name, size and style, its colour, and a transparent or opaque
// background of a chosen colour. A blank text is refused.

#include <string>

#include "platform/ui/dialog_controls_win.h"
#include "platform/ui/menus_win.h"
#include "widgets/ex_alpha_controls_win.h"
#include "widgets/qz_color_selector_win.h"

namespace qv {

class TAlphaControl;

class TDrawTextForm : public TDialogForm {
 public:
  // onCancelFree: the dialog is the first of a new text object, which a cancel discards.
  TDrawTextForm(TComponent* owner, bool onCancelFree);
  std::string ClassName() const override { return "TDrawTextForm"; }

  // The rich edit's font; its size is what the size box stands for.
  TFont GetFont() const;
  void SetFont(const TFont& value);
  std::string GetText() const { return Rich->Text(); }
  void SetText(const std::string& value) { Rich->SetText(value); }
  // Closed by OK with a text that is not blank.
  bool IsSuccessed() const { return FIsSuccessed; }
  bool GetTransparentBase() const { return transparent->Checked; }
  void SetTransparentBase(bool value);
  TColor BackgroundColor() const { return FBackGroundColor; }
  void SetBackgroundColor(TColor value);
  // The text object being edited.
  TAlphaControl* Control = nullptr;

  TPanel* PanelTop;
  TImage* ImgIcon;
  TLabel* LblTextEntry;
  TPanel* Panel1;
  TExAlphaControls* ExAlphaControls1;
  TComboBox* cbfontname;
  TComboBox* cbfontsize;
  TExAlphaControls *bold, *italic, *underline, *strikeout;
  TExAlphaControls* ColorSel;
  TImage* ColorImg;
  TExAlphaControls* background;
  TImage* ColorBase;
  TRichEdit* Rich;
  TButton* BtnOK;
  TButton* BtnCancel;
  TQzColorSelector* ColorSelector;
  TPopupMenu* PopupMenu1;
  TMenuItem *transparent, *opaque, *selbasecolor;

 private:
  void FormCreate();
  void FormShow();
  void cbfontnameChange();
  void cbfontsizeChange();
  void cbfontsizeKeyPress(wchar_t& key);
  void StyleClick(TExAlphaControls* button, TFontStyle style);
  void ShowStyle(TExAlphaControls* button, bool on);
  void ColorSelClick();
  void backgroundMouseDown();
  void selbasecolorClick();
  void BtnOKClick();
  void BtnCancelClick();
  // The picker with the texts of the language in force; false when cancelled.
  bool RunColorSelector();

  bool FOnCancelFree;
  bool FIsSuccessed = false;
  TColor FBackGroundColor = clBlack;
};

}  // namespace qv
