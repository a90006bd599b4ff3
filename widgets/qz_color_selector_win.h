#pragma once
// The colour picker as the rest of the program uses it: set the old colour and the
// texts, Execute, and read Color when it returned true.

#include <string>

#include "platform/ui/component.h"
#include "widgets/color_form.h"

namespace qv {

class TColorForm;

class TQzColorSelector : public TComponent {
 public:
  explicit TQzColorSelector(TComponent* owner = nullptr);
  std::string ClassName() const override { return "TQzColorSelector"; }

  // Runs the picker modally, opened on OldColor so that OK untouched keeps it; true
  // when it was closed by OK. Color is the picker's last colour either way.
  bool Execute();

  TColor Color() const { return FColor; }
  void SetColor(TColor color) { FColor = color; }
  TColor OldColor() const { return FOldColor; }
  void SetOldColor(TColor color) { FOldColor = color; }
  // Keeps the picker's own (Turkish) texts instead of LangValues.
  bool NativeLang() const { return FNativeLang; }
  void SetNativeLang(bool value) { FNativeLang = value; }
  const TColorLang& LangValues() const { return FLangValues; }
  void SetLangValues(const TColorLang& values) { FLangValues = values; }

  // The picker while Execute runs, else null.
  TColorForm* ColorSelector = nullptr;

 private:
  TColor FColor = clBlack;
  TColor FOldColor = clBlack;
  bool FNativeLang = false;
  TColorLang FLangValues;
};

}  // namespace qv
