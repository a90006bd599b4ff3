/*
 * Recolours and underlines the label's font when the mouse enters and undoes both when it leaves.
 * During a hover the font holds the hover colour, so OldNormalColor is then the only record of the
 * normal one. The property methods add three names to those of the base label.
 */
#include "widgets/qz_link_label_win.h"

namespace qv {

TQzLinkLabel::TQzLinkLabel(TComponent* owner) : TLabel(owner), OldNormalColor(Font().Color()) {}

TColor TQzLinkLabel::NormalColor() const {
  return FHovered ? OldNormalColor : Font().Color();
}

void TQzLinkLabel::SetNormalColor(TColor color) {
  // Both copies are set, so a change made during a hover survives the next MouseLeave.
  OldNormalColor = color;
  Font().SetColor(color);
}

void TQzLinkLabel::MouseEnter() {
  TLabel::MouseEnter();
  // The form may have changed the font colour since: take it now, unless we are
  // already showing the hover colour.
  if (!FHovered) OldNormalColor = Font().Color();
  FHovered = true;
  Font().SetColor(FOverColor);
  // Only the underline bit is added, so a bold or italic style stays.
  Font().SetStyle(Font().Style() | fsUnderline);
}

void TQzLinkLabel::MouseLeave() {
  TLabel::MouseLeave();
  FHovered = false;
  Font().SetColor(OldNormalColor);
  Font().SetStyle(Font().Style() & ~fsUnderline);
}

TPropertyInfo TQzLinkLabel::PropertyInfo(std::string_view property) const {
  if (SamePropertyName(property, "Name2")) return {TPropertyKind::pkString, true, true};
  // Known by name but not as strings: the string getter and setter below pass these two on to
  // TLabel.
  if (SamePropertyName(property, "NormalColor") || SamePropertyName(property, "OverColor"))
    return {TPropertyKind::pkOther, true, true};
  return TLabel::PropertyInfo(property);
}

std::string TQzLinkLabel::GetStringProperty(std::string_view property) const {
  if (SamePropertyName(property, "Name2")) return Name2;
  return TLabel::GetStringProperty(property);
}

void TQzLinkLabel::SetStringProperty(std::string_view property, const std::string& value) {
  if (SamePropertyName(property, "Name2"))
    Name2 = value;
  else
    TLabel::SetStringProperty(property, value);
}

}  // namespace qv
