#pragma once
// A label that looks like a hyperlink: another colour and underlined while the
// mouse is over it.

#include <string>

#include "platform/ui/std_controls_win.h"

namespace qv {

class TQzLinkLabel : public TLabel {
 public:
  explicit TQzLinkLabel(TComponent* owner);
  std::string ClassName() const override { return "TQzLinkLabel"; }

  // The colour when not hovered. Reading it changes nothing; setting it takes
  // effect at once, also while hovered, and is what the next leave restores.
  TColor NormalColor() const;
  void SetNormalColor(TColor color);
  TColor OverColor() const { return FOverColor; }
  void SetOverColor(TColor color) { FOverColor = color; }
  bool Hovered() const { return FHovered; }
  // A free tag for the owner (e.g. the command of a silent-mode row).
  std::string Name2;

  void MouseEnter() override;
  void MouseLeave() override;

  TPropertyInfo PropertyInfo(std::string_view property) const override;
  std::string GetStringProperty(std::string_view property) const override;
  void SetStringProperty(std::string_view property, const std::string& value) override;

 private:
  TColor FOverColor = clBlue;
  TColor OldNormalColor;
  bool FHovered = false;
};

}  // namespace qv
