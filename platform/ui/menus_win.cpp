#include "platform/ui/menus_win.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/controls_win.h"

namespace qv {

namespace {

struct TDestroyMenu {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using TMenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, TDestroyMenu>;

// Fills `menu` with the visible items; `ids` maps command id - 1 to the item.
void Build(HMENU menu, TMenuItem& parent, std::vector<TMenuItem*>& ids) {
  for (size_t i = 0; i < parent.Count(); ++i) {
    TMenuItem* item = parent.Items(i);
    if (!item->Visible) continue;
    if (item->IsSeparator()) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    UINT flags = MF_STRING | (item->Enabled ? 0 : MF_GRAYED) | (item->Checked ? MF_CHECKED : 0);
    const std::wstring caption = ToWide(item->Caption);
    if (item->Count() > 0) {
      HMENU sub = CreatePopupMenu();
      Build(sub, *item, ids);
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
    } else {
      ids.push_back(item);
      AppendMenuW(menu, flags, ids.size(), caption.c_str());
      if (item->Default) SetMenuDefaultItem(menu, static_cast<UINT>(ids.size()), FALSE);
    }
  }
}

bool StillInTree(const TMenuItem& root, const TMenuItem* wanted) {
  for (size_t i = 0; i < root.Count(); ++i)
    if (root.Items(i) == wanted || StillInTree(*root.Items(i), wanted)) return true;
  return false;
}

// The window the keyboard goes back to when the menu closes: the one whose control
// opened it, else our active window. Only a menu of no window of ours (the tray's)
// belongs to the hidden application window.
HWND MenuOwner(TComponent* popupComponent, HWND application) {
  if (auto* control = dynamic_cast<TControl*>(popupComponent)) {
    TWinControl* window =
        control->IsWindowed() ? static_cast<TWinControl*>(control) : control->Parent();
    if (window && window->HandleAllocated()) {
      HWND top = GetAncestor(window->Handle(), GA_ROOT);
      if (top && IsWindowVisible(top)) return top;
    }
  }
  HWND active = GetActiveWindow();
  return active && IsWindowVisible(active) ? active : application;
}

}  // namespace

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y) {
  if (OnPopup) OnPopup(this);
  TApplication* app = TApplication::Instance();
  if (!app) throw std::logic_error("A popup menu needs the application object");
  TMenuHandle menu(CreatePopupMenu());
  std::vector<TMenuItem*> ids;
  Build(menu.get(), Items(), ids);
  if (ids.empty() && GetMenuItemCount(menu.get()) == 0) return;
  // The owner must be the foreground window, or the menu does not close when the
  // user clicks elsewhere (notably for the tray); WM_NULL lets it close properly.
  HWND owner = MenuOwner(PopupComponent, app->Handle());
  SetForegroundWindow(owner);
  const UINT chosen = TrackPopupMenuEx(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                       x, y, owner, nullptr);
  PostMessageW(owner, WM_NULL, 0, 0);
  if (chosen == 0 || chosen > ids.size()) return;
  TMenuItem* item = ids[chosen - 1];
  // Handlers that ran while the menu was open may have removed items.
  if (StillInTree(Items(), item)) item->Click();
}

}  // namespace qv
