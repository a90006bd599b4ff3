/*
 * Runs the picker form modally for one choice: it creates the form, sets its texts and colours,
 * shows it and takes the result back.
 */
#include "widgets/qz_color_selector_win.h"

#include <memory>

#include "platform/ui/application_win.h"
#include "widgets/color_form_win.h"

namespace qv {

TQzColorSelector::TQzColorSelector(TComponent* owner) : TComponent(owner) {}

bool TQzColorSelector::Execute() {
  auto picker = std::make_unique<TColorForm>(&Application());
  ColorSelector = picker.get();
  // Also when showing fails: the colour is taken and the picker freed.
  struct TFinally {
    // Declared after `picker` and so destroyed before it: the form still exists when its colour is
    // read.
    TQzColorSelector& Self;
    TColorForm& Picker;
    ~TFinally() {
      Self.FColor = Picker.SelectedColor();
      Self.ColorSelector = nullptr;
    }
  } finally{*this, *picker};
  if (!FNativeLang) {
    const auto use = [](TControl* control, const std::string& text) {
      // An empty text leaves the caption the picker already has.
      if (!text.empty()) control->SetCaption(text);
    };
    use(picker->BtnOK, FLangValues.BtnOK);
    use(picker->BtnCancel, FLangValues.BtnCancel);
    use(picker->BtnClassicSelector, FLangValues.BtnClassicSelector);
    use(picker->LblNew, FLangValues.LblNew);
    use(picker->LblOld, FLangValues.LblOld);
    use(picker.get(), FLangValues.FormCaption);
  }
  picker->CenterOnScreen();
  picker->SetOldColor(FOldColor);
  picker->SetStartColor(FOldColor);
  picker->ShowModal();
  // The result is read before the locals are destroyed, while the picker is still there.
  return picker->IsExecute();
}

}  // namespace qv
