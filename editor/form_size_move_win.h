#pragma once
// The modal dialog in which the user types the selection's exact position and/or
// size. The caller picks the panels, fills in the values, shows it and applies
// ResultForm when SizeMoveApplied is set.

#include <string>

#include "editor/form_size_move.h"
#include "platform/ui/dialog_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class TFormSizeMove : public TDialogForm {
 public:
  explicit TFormSizeMove(TComponent* owner);
  std::string ClassName() const override { return "TFormSizeMove"; }

  TFormShowMode ShowMode() const { return FShowMode; }
  void SetShowMode(TFormShowMode mode);
  void SetValues(int x, int y, int w, int h);
  // The accepted values; all 0 unless Apply succeeded.
  const TResultForm& ResultForm() const { return FResultForm; }
  void SetResultForm(const TResultForm& value) { FResultForm = value; }

  TPanel* PanelTop;
  TImage* Image1;
  TLabel* LblCaption;
  TPanel* PanelXY;
  TLabel* LeftPos;
  TLabel* TopPos;
  TEdit* EditX;
  TEdit* EditY;
  TPanel* PanelSize;
  TLabel* WSize;
  TLabel* HSize;
  TEdit* EditW;
  TEdit* EditH;
  TPanel* PanelBtn;
  TButton* CancelBtn;
  TButton* ApplyBtn;

 private:
  void FormCreate();
  void FormShow();
  void CancelBtnClick();
  void ApplyBtnClick();

  TResultForm FResultForm;
  TFormShowMode FShowMode = TFormShowMode::fsmFull;
};

// The screen cursor index of the drag-copy cursor that this module registers.
inline constexpr int kDragCopyCursorIndex = -23;
// The module's start: the program's cursor resource "CAT_DRAG_COPY" becomes the
// screen cursor kDragCopyCursorIndex (nothing when the program has no such
// resource). Its end removes the cursor and destroys it. Both run by themselves.
void InstallDragCopyCursor();
void FreeDragCopyCursor();

}  // namespace qv
