/*
 * Keeps a tree of menu items whose links run both ways: Insert and Remove change the parent's list
 * and the child's parent pointer together. Destruction relies on that pairing. An item first
 * deletes its sub-items, then takes itself out of its parent's list, so the list keeps no pointer
 * to a deleted item.
 */
#include "platform/ui/menus.h"

#include <algorithm>

namespace qv {

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  Clear();
  if (FParent) FParent->Remove(this);
}

void TMenuItem::Click() {
  if (Enabled && OnClick) OnClick(this);
}

void TMenuItem::Insert(size_t index, TMenuItem* item) {
  if (!item || item == this) return;
  // Leaving the old parent comes before the index is clamped, so a move within one parent counts
  // positions without the item: in A, B, C, Insert(2, A) gives B, C, A.
  if (item->FParent) item->FParent->Remove(item);
  FItems.insert(FItems.begin() + static_cast<ptrdiff_t>(std::min(index, FItems.size())), item);
  item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  // An item of another parent is left alone, its parent pointer included.
  if (it == FItems.end()) return;
  FItems.erase(it);
  item->FParent = nullptr;
}

void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();  // each leaves the list itself
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  auto it = std::find(FItems.begin(), FItems.end(), item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TPropertyInfo TMenuItem::PropertyInfo(std::string_view property) const {
  if (SamePropertyName(property, "Caption") || SamePropertyName(property, "Hint"))
    return {TPropertyKind::pkString, true, true};
  for (const char* other : {"Enabled", "Visible", "Checked", "Default"})
    if (SamePropertyName(property, other)) return {TPropertyKind::pkOther, true, true};
  return TComponent::PropertyInfo(property);
}

std::string TMenuItem::GetStringProperty(std::string_view property) const {
  if (SamePropertyName(property, "Caption")) return Caption;
  if (SamePropertyName(property, "Hint")) return Hint;
  return TComponent::GetStringProperty(property);
}

void TMenuItem::SetStringProperty(std::string_view property, const std::string& value) {
  if (SamePropertyName(property, "Caption"))
    Caption = value;
  else if (SamePropertyName(property, "Hint"))
    Hint = value;
  else
    TComponent::SetStringProperty(property, value);
}

TMenu::TMenu(TComponent* owner) : TComponent(owner) {}

}  // namespace qv
