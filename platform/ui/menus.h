#pragma once
// Menu items as a tree of components. The popup menu that shows them is in
// menus_win.h; the tree is portable so that the translator's view of it is tested
// natively.

#include <string>
#include <vector>

#include "platform/ui/component.h"

namespace qv {

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner = nullptr);
  ~TMenuItem() override;
  std::string ClassName() const override { return "TMenuItem"; }

  // "-" makes a separator.
  std::string Caption;
  std::string Hint;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  bool Default = false;  // shown in bold; the item a double-click on the tray would run
  TNotifyEvent OnClick;

  bool IsSeparator() const { return Caption == "-"; }
  virtual void Click();

  // Sub-items. An item goes with its parent item or with its owner (usually the
  // form), whichever is destroyed first, and leaves the other's list.
  size_t Count() const { return FItems.size(); }
  TMenuItem* Items(size_t index) const { return FItems.at(index); }
  TMenuItem* Parent() const { return FParent; }
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void Insert(size_t index, TMenuItem* item);
  void Remove(TMenuItem* item);
  // Destroys the sub-items.
  void Clear();
  int IndexOf(const TMenuItem* item) const;

  TPropertyInfo PropertyInfo(std::string_view property) const override;
  std::string GetStringProperty(std::string_view property) const override;
  void SetStringProperty(std::string_view property, const std::string& value) override;

 private:
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
};

// A menu: its top-level items are the translator's children.
class TMenu : public TComponent, public ITranslationContainer {
 public:
  explicit TMenu(TComponent* owner = nullptr);
  std::string ClassName() const override { return "TMenu"; }
  // The root whose sub-items are the menu's top-level items.
  TMenuItem& Items() { return FItems; }
  const TMenuItem& Items() const { return FItems; }

  TContainerKind ContainerKind() const override { return TContainerKind::ckMenu; }
  size_t ChildCount() const override { return FItems.Count(); }
  ITranslatable* Child(size_t index) override { return FItems.Items(index); }

 private:
  TMenuItem FItems;
};

}  // namespace qv
