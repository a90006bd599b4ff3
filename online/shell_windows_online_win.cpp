#include "online/shell_windows_online_win.h"

#include "app/control_pnl_win.h"
#include "online/link_history_win.h"

namespace qv {

void TOnlineShellWindows::OpenLink(const std::string& link) {
  qv::OpenLink(link);  // a refused link is dropped without a word, as a failed open is
}

bool TOnlineShellWindows::SettingsOpen() const {
  return ControlPnlOpen();
}

void TOnlineShellWindows::ShowSettings(uint8_t page) {
  ShowControlPnl(page, FLinks);
}

}  // namespace qv
