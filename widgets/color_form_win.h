#pragma once
// The modal colour picker: a colour panel with its value bar, red/green/blue and
// hexadecimal fields kept in step with it, a swatch of the new colour over the old
// one, and a button to the system's classic colour dialog.

#include <string>

#include "platform/ui/dialog_controls_win.h"
#include "widgets/color_form.h"
#include "widgets/full_color_panel_win.h"

namespace qv {

// Two colours one above the other in a lowered frame: the new one on top.
class TColorSwatch : public TControl {
 public:
  explicit TColorSwatch(TComponent* owner);
  std::string ClassName() const override { return "TColorSwatch"; }

  TColor NewColor() const { return FNewColor; }
  void SetNewColor(TColor color);
  TColor OldColor() const { return FOldColor; }
  void SetOldColor(TColor color);

 protected:
  void PaintControl(HDC dc) override;

 private:
  TColor FNewColor = clWhite;
  TColor FOldColor = clWhite;
};

// A field of the picker. Its whole text is selected when it takes the focus, by Tab
// or by a click, so that a full field is typed over rather than refusing the keys.
class TColorField : public TEdit {
 public:
  using TEdit::TEdit;

 protected:
  void WndProc(TMessage& message) override;

 private:
  bool FFocusedByClick = false;
};

class TColorForm : public TDialogForm {
 public:
  // The colour the panel opens on.
  static constexpr TColor StartColor = 0xD77800;

  explicit TColorForm(TComponent* owner);
  std::string ClassName() const override { return "TColorForm"; }

  TColor OldColor() const { return FOldColor; }
  void SetOldColor(TColor value);
  TColor SelectedColor() const { return FSelectedColor; }
  // Opens the panel and the fields on `color` instead of StartColor.
  void SetStartColor(TColor color);
  // Closed by OK.
  bool IsExecute() const { return FIsExecute; }

  TFullColorPanel* ColorBox;
  TFullColorTrackBar* JvFullColorTrackBar2;
  TLabel* LblNew;
  TLabel* LblOld;
  TColorSwatch* OldNewColor;
  TPanel* RgbPanel;
  TLabel* LblR;
  TLabel* LblG;
  TLabel* LblB;
  TLabel* LblHex;
  TEdit* R;
  TEdit* G;
  TEdit* B;
  TEdit* hexval;
  TButton* BtnOK;
  TButton* BtnCancel;
  TButton* BtnClassicSelector;

 private:
  void FormCreate();
  void UpdateColorEdits();
  void ColorBoxColorChange(TObject* sender);
  void ColorBoxMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void ColorBoxMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void ColorBoxMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void RGBChange(TObject* sender);
  void hexvalChange(TObject* sender);
  void BtnClassicSelectorClick(TObject* sender);
  void BtnOKClick(TObject* sender);
  void Button2Click(TObject* sender);
  // The fields follow the panel without feeding back into it.
  void UpdateColorEditsWhileDragging();

  bool IsDragColor = false;
  bool IsRgbCh = false;
  bool IsHexCh = false;
  TColor FOldColor = clBlack;
  TColor FSelectedColor = clBlack;
  bool FIsExecute = false;
};

}  // namespace qv
