/*
 * Passes the settings dialog's update check and setup download on to the free functions of the
 * same names, fitting its callbacks to theirs.
 */
#include "online/control_pnl_updates_win.h"

#include "online/update_routines_win.h"

namespace qv {

bool TControlPnlUpdates::CheckForUpdate(std::function<void(const TUpgradeInfo&)> newVersion,
                                        std::function<void()> noUpdates,
                                        std::function<void(const std::string&)> failed) {
  // Each lambda owns its callback by move, because the parameters end with this call.
  return qv::CheckForUpdate(
      [newVersion = std::move(newVersion)](const TVersionControlInfo& v) {
        newVersion(TUpgradeInfo{true, v.Major, v.Minor, v.Build, v.ReBuild, v.Link});
      },
      [noUpdates = std::move(noUpdates)](TUpdateManager*) { noUpdates(); },
      [failed = std::move(failed)](TUpdateManager*, const std::string& reason) { failed(reason); });
}

bool TControlPnlUpdates::DownloadUpdating(const std::string& link) {
  return qv::DownloadUpdating(link);
}

}  // namespace qv
