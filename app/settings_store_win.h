#pragma once
// The settings store's registry side.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/settings_store.h"
#include "app/variant.h"
#include "platform/registry/registry_win.h"

namespace qv {

// KEY_READ | KEY_WRITE | KEY_WOW64_64KEY.
inline constexpr REGSAM kSettingsAccess = KEY_READ | KEY_WRITE | KEY_WOW64_64KEY;

extern std::unique_ptr<TRegistry> AppRegistry;

// Throws std::runtime_error with the underlying message when it fails.
bool CreateRegistry(std::unique_ptr<TRegistry>& reg, HKEY rootKey);

// The value converted to `varType` (see ConvertRegistryData), or `def` when Reg,
// the key or the value is missing. A value that exists but cannot be read throws.
TVariant ReadRegistryValue(std::unique_ptr<TRegistry>& reg, std::string_view key,
                           std::string_view valueName, TVarType varType, const TVariant& def,
                           bool canCreate, bool freeReg);

// Writes `value` by its own kind; false (and nothing reported) when it was not written.
bool WriteRegistryValue(std::unique_ptr<TRegistry>& reg, std::string_view key,
                        std::string_view valueName, const TVariant& value, bool canCreate,
                        bool freeReg);

// Reads the settings of the program's key through AppRegistry.
class TRegistrySettingsSource : public ISettingsSource {
 public:
  TVariant Read(std::string_view name, TVarType type, const TVariant& def) override;
};

// The user's interface language as one of ours, else "EN".
std::string GetDefaultLangCode();

// Start with Windows: the Run value holds the program's full path, quoted so
// that a path with spaces cannot start another program. False when it failed.
bool SetStartWithWindows(bool enabled, std::string_view programPath);

// Sends WM_LANGUAGE_CHANGED to every registered window, in registration order.
void NotifyRegisteredWindows();

}  // namespace qv
