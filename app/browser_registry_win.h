#pragma once
// The registry's list of installed browsers (StartMenuInternet) for the settings
// dialog's browser combo.

#include "app/control_pnl.h"

namespace qv {

class TRegistryBrowserSource final : public IBrowserRegistry {
 public:
  std::optional<std::string> DefaultValue(bool localMachine, std::string_view key) override;
  std::optional<std::vector<std::string>> SubKeyNames(std::string_view key) override;
};

}  // namespace qv
