#pragma once
// The settings dialog's update link as the online part serves it: the version check
// of the one update manager with the dialog's own reports, and the setup download.

#include "app/control_pnl.h"

namespace qv {

class TControlPnlUpdates final : public IControlPnlUpdates {
 public:
  bool CheckForUpdate(std::function<void(const TUpgradeInfo&)> newVersion,
                      std::function<void()> noUpdates,
                      std::function<void(const std::string&)> failed) override;
  bool DownloadUpdating(const std::string& link) override;
};

}  // namespace qv
