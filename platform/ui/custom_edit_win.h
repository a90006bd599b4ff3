#pragma once
// A single-line edit: the system's EDIT control under a window class of our own,
// so that subclasses see every message first and hand the rest to the system's
// edit procedure.

#include <windows.h>

#include <string>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/controls_win.h"
#include "platform/ui/font.h"
#include "platform/ui/std_controls_win.h"

namespace qv {

class TCustomEdit : public TSystemControl {
 public:
  explicit TCustomEdit(TComponent* owner);
  std::string ClassName() const override { return "TCustomEdit"; }

  // What the edit shows now (also what the user typed).
  std::string Text() const;
  void SetText(const std::string& text);

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);

 protected:
  void CreateParams(TCreateParams& params) override;
  void TextChanged() override;

 private:
  bool FReadOnly = false;
};

}  // namespace qv
