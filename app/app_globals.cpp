/*
 * Defines the state shared across the program, empty until other code fills it, and tests for a
 * silent start.
 */
#include "app/app_globals.h"

#include "app/lang_manager.h"
#include "platform/text/ascii.h"

namespace qv {

std::unique_ptr<TLangManager> LangManager;
std::string LangFilePath;
std::string SettingsFolder;
TUpgradeInfo UpgradeInfo;
bool UploadInProgress = false;

bool IsSilentStartParameter(std::string_view firstParameter) {
  return TrimBlank(firstParameter) == "s";
}

}  // namespace qv
