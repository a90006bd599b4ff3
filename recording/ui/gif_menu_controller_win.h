#pragma once
// The GIF capture screen's button strip beside the selection: the command menu, record
// and save, record with the predefined settings, record and upload, hide the
// selection, and close. It takes no focus and shows in no taskbar.

#include "platform/ui/forms_win.h"
#include "platform/ui/std_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class TGIFMenuController : public TForm {
 public:
  explicit TGIFMenuController(TComponent* owner);
  ~TGIFMenuController() override;
  std::string ClassName() const override { return "TGIFMenuController"; }

  TPanel* Panel1;
  TExAlphaControls* btnPopupMenu;
  TExAlphaControls* btnRecordAndSave;
  TExAlphaControls* btnRecordWithPredefinedSettings;
  TExAlphaControls* btnRecordAndUpload;
  TExAlphaControls* btnCloseSelector;
  TExAlphaControls* ExDivider;
  TExAlphaControls* btnClose;

 protected:
  void CreateParams(TCreateParams& params) override;
};

// The strip of the open capture screen, null when none.
extern TGIFMenuController* GIFMenuController;

}  // namespace qv
