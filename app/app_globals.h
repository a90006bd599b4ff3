#pragma once
// What the program's start-up makes for everyone: the language manager, the
// paths beside the program, the version and the running instance's identity.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace qv {

class TLangManager;

extern std::unique_ptr<TLangManager> LangManager;
// The program's folder + "Locales\Langs.db3".
extern std::string LangFilePath;
// The program's folder + "Settings", without a trailing separator.
extern std::string SettingsFolder;

struct TProgramVersion {
  int Major, Minor, Build, ReBuild;
};
inline constexpr TProgramVersion CurrentVersion{2, 0, 1, 1};

struct TUpgradeInfo {
  bool NewUpgrade = false;
  int Major = 0, Minor = 0, Build = 0, ReBuild = 0;
  std::string Link;
};
extern TUpgradeInfo UpgradeInfo;

// An upload runs: the screenshot commands and the settings wait.
extern bool UploadInProgress;

// A second instance finds the running one by its main window's class and title.
inline constexpr char MainFormClassName[] = "TMainForm";
inline constexpr char MainWindowTitle[] = "Quenvarlix-Brisquell";
inline constexpr char InstanceMutexName[] = "QuenvarlixCreateMutex0102";

// Sent by a second instance: capture the screen.
inline constexpr uint32_t WM_CAPTURE_REQUEST = 101;
// Posted to every form after a display change, with the change's wParam and lParam.
inline constexpr uint32_t WM_DISPLAY_CHANGED_APP = 0x8001;

// The first parameter marks a silent start when, trimmed of blanks, it is exactly "s".
bool IsSilentStartParameter(std::string_view firstParameter);

}  // namespace qv
