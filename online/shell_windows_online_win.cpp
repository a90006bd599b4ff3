#include "online/shell_windows_online_win.h"

#include "app/app_globals.h"
#include "app/control_pnl_win.h"
#include "online/link_history_win.h"
#include "online/update_routines_win.h"
#include "online/update_windows_win.h"

namespace qv {

void TOnlineShellWindows::OpenLink(const std::string& link) {
  qv::OpenLink(link);  // a refused link is dropped without a word, as a failed open is
}

bool TOnlineShellWindows::SettingsOpen() const {
  return ControlPnlOpen();
}

void TOnlineShellWindows::ShowSettings(uint8_t page) {
  ShowControlPnl(page, FLinks, &FUpdates);
}

void TOnlineShellWindows::CheckForUpdate() {
  qv::CheckForUpdate();
}

// The setup's address goes through the download window's checks, never to a browser.
void TOnlineShellWindows::ShowNewVersion() {
  if (!UpgradeInfo.NewUpgrade) return;
  TVersionControlInfo info =
      MakeVersionInfo(uint16_t(UpgradeInfo.Major), uint16_t(UpgradeInfo.Minor),
                      uint16_t(UpgradeInfo.Build), uint16_t(UpgradeInfo.ReBuild));
  info.Link = UpgradeInfo.Link;
  ShowUpdateNotification(info);
}

void TOnlineShellWindows::ChangeLang() {
  FInner.ChangeLang();
  if (UpdateNotification) UpdateNotification->ChangeLang();
  if (UpdateDownloadForm) UpdateDownloadForm->ChangeLang();
}

}  // namespace qv
