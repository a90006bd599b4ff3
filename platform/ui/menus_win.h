#pragma once
// The popup menu: built afresh from its items each time it opens.

#include <windows.h>

#include "platform/ui/menus.h"

namespace qv {

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* owner = nullptr);
  std::string ClassName() const override { return "TPopupMenu"; }

  // Fires OnPopup, shows the menu at a screen point and runs the chosen item's
  // click after the menu has closed. Items that went away meanwhile are not run.
  void Popup(int x, int y);

  TNotifyEvent OnPopup;
  // The control that opened the menu by a right click.
  TComponent* PopupComponent = nullptr;
};

}  // namespace qv
