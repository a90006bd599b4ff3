#pragma once
// The small top-most notice at the taskbar that lists the hotkeys other programs
// hold. It stands in as the application's main form while it is shown, so that
// closing it gives that role back instead of ending the program.

#include <string>

#include "platform/ui/forms_win.h"
#include "platform/ui/scroll_box_win.h"
#include "platform/ui/std_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class TInfForm : public TForm {
 public:
  explicit TInfForm(TComponent* owner);
  ~TInfForm() override;
  std::string ClassName() const override { return "TInfForm"; }

  // One more line, 7 pixels below the lowest one, with its bullet.
  void AddItem(const std::string& str);

  TPanel* Pnl_MainContainer;
  TPanel* Pnl_Caption;
  TImage* Img_CaptionIcon;
  TLabel* Label_Caption;
  TExAlphaControls* BtnClose;
  TExAlphaControls* Border_LeftCaption;
  TExAlphaControls* Border_RightCaption;
  TExAlphaControls* Border_Top;
  TExAlphaControls* Border_Left;
  TExAlphaControls* Border_Right;
  TExAlphaControls* Border_Bottom;
  TScrollBox* ItemBox;
  TImage* CircleImg;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  void FormShow(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void BtnCloseClick(TObject* sender);
};

// The latest notice; null once it is closed.
extern TInfForm* InfForm;

}  // namespace qv
