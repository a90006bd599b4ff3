#include <windows.h>

#include <shlobj.h>

#include "app/program_main_win.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_globals.h"
#include "app/command_line_win.h"
#include "app/file_names.h"
#include "app/file_names_win.h"
#include "app/hotkeys_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/monitors_win.h"
#include "app/settings_store_win.h"
#include "app/silent_items.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/threading/dispatcher.h"
#include "platform/ui/application_win.h"
#include "platform/ui/forms_win.h"

namespace qv {

namespace {

class TMutexHandle {
 public:
  explicit TMutexHandle(HANDLE handle) : FHandle(handle) {}
  ~TMutexHandle() {
    if (FHandle) CloseHandle(FHandle);
  }
  TMutexHandle(const TMutexHandle&) = delete;
  TMutexHandle& operator=(const TMutexHandle&) = delete;
  HANDLE Get() const { return FHandle; }

 private:
  HANDLE FHandle;
};

// The start cannot go on without the folder; the message says which one to mend.
void ForceStartFolder(const std::string& folder) {
  if (DirectoryExists(folder)) return;
  try {
    ForceDirectories(folder);
  } catch (const std::exception& error) {
    throw std::runtime_error("Cannot create the folder \"" + folder + "\": " + error.what());
  }
}

// Per-user state goes to the user's own folder, writable also when the program's
// folder is not (a standard user's Program Files); the program's folder only when
// the system names none.
std::string UserSettingsFolder(const std::string& programFolder) {
  const std::string appData = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true);
  return appData.empty() ? programFolder + "Settings" : appData + "\\Qvarlix\\Settings";
}

// The layout an earlier start kept beside the program is taken over once, while the
// user's folder has none.
void TakeOverProgramFolderLayout(const std::string& programFolder) {
  const std::string old = programFolder + "Settings\\" + kMonitorLayoutFileName;
  const std::string now = IncludeTrailingPathDelimiter(SettingsFolder) + kMonitorLayoutFileName;
  if (SameTextAscii(old, now)) return;
  CopyFileW(ToWide(old).c_str(), ToWide(now).c_str(), TRUE);  // TRUE: never over the user's
}

// Warnings of the start, shown once the main form has loaded the user's texts.
bool StartSavePathReplaced = false;
bool StartLayoutNotSaved = false;

void ShowStartWarning(const std::string& text) {
  MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(WarningMsg).c_str(),
              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}

}  // namespace

void LoadSettings() {
  Monitors.reset();
  CreateRegistry(AppRegistry, HKEY_CURRENT_USER);
  AddHotkeyAtoms();
  UpgradeInfo = TUpgradeInfo{false,
                             CurrentVersion.Major,
                             CurrentVersion.Minor,
                             CurrentVersion.Build,
                             CurrentVersion.ReBuild,
                             {}};
  TRegistrySettingsSource source;
  ReadHotkeySettings(source);
  const std::string programFolder = IncludeTrailingPathDelimiter(GetProgramFolder());
  LangFilePath = programFolder + "Locales\\Langs.db3";
  ReadLangCodeSetting(source, GetDefaultLangCode());
  LangManager = std::make_unique<TLangManager>(LangFilePath, LangCode);
  StartSavePathReplaced = !ReadGeneralSettings(source, programFolder);
  // Without it only the saves fail: the program starts, and the settings can name another.
  try {
    ForceDirectories(SavePath);
  } catch (const EOSError&) {
  }
  SettingsFolder = UserSettingsFolder(programFolder);
  ForceStartFolder(SettingsFolder);
  TakeOverProgramFolderLayout(programFolder);
  MonitorScaleFactor = 0.1;
  RefreshMonitorList();
  StartLayoutNotSaved = false;
  CheckMonitorLayoutFile(SettingsFolder, [] { StartLayoutNotSaved = true; });
  CalcSelectedMonitorsBounds();
  GetPrimaryMonitorArea();
  ReadGIFSettings(source);
  ValidateGIFSettings();
}

int ProgramMain(const TProgramForms& forms) {
  TMutexHandle mutex(CreateMutexW(nullptr, FALSE, ToWide(InstanceMutexName).c_str()));
  if (mutex.Get() == nullptr) {
    MessageBoxW(nullptr, L"error mutex", L"Quenvarlix", MB_OK | MB_ICONERROR);
    return 1;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The running instance captures the screen; we are done once it has.
    const HWND running =
        FindWindowW(ToWide(MainFormClassName).c_str(), ToWide(MainWindowTitle).c_str());
    if (running != nullptr && !IsSilentStartParameter(FirstCommandLineParameter())) {
      SendMessageW(running, WM_CAPTURE_REQUEST, 0, 0);
    }
    return 0;
  }
  TApplication& app = Application();
  app.Title.clear();
  // Errors are titled as errors, in the language in force when they happen.
  app.ErrorTitle = [] { return GlobalErrorTitle; };
  if (forms.ShowSplash) {
    // Only a greeting: one that cannot draw itself is left out, the start goes on.
    try {
      forms.ShowSplash(&app);
    } catch (...) {
      OutputDebugStringW(
          ToWide("Splash left out: " + ExceptionMessage(std::current_exception())).c_str());
    }
  }
  TForm* mainForm = forms.CreateMainForm(&app);
  app.SetMainForm(mainForm);
  if (forms.CreateOtherForms) forms.CreateOtherForms(&app);
  mainForm->SetCaption(MainWindowTitle);
  // Once the loop runs: the tray icon is there and stays while a box is open, and the
  // texts are the user's language. One after the other, never one over another.
  std::vector<std::string> warnings;
  if (StartSavePathReplaced) {
    warnings.push_back(FormatText(SavePathInvalid, {SavePath}));
  } else if (!DirectoryExists(SavePath)) {
    warnings.push_back(FormatText(SaveFolderUnusable, {SavePath}));
  }
  if (StartLayoutNotSaved) warnings.push_back(MonitorSettingsSaveDiscError);
  if (!warnings.empty()) {
    MainThread().Queue(nullptr, [warnings] {
      for (const std::string& text : warnings) ShowStartWarning(text);
    });
  }
  app.Run();
  return 0;
}

void FinalizeMainUnit() {
  DeleteHotkeyAtoms();
  FreeMonitors();
  FreeSilentItems();
  AppRegistry.reset();
  LangFilePath.clear();
  SettingsFolder.clear();
  SavedMonRects.clear();
  BrowserName.clear();
  BrowserPath.clear();
  SavePath.clear();
  UpgradeInfo = TUpgradeInfo{};
  NotifyWindows.clear();
}

}  // namespace qv
