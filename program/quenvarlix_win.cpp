// The entry: the modules start in their fixed order, then the settings; a failure
// there stops the program with its message and exit code 1.
#include <windows.h>

#include "app/main_form_run_time_values.h"
#include "app/main_form_win.h"
#include "app/platform_helper_win.h"
#include "app/program_main_win.h"
#include "app/shell_windows_win.h"
#include "app/splash_form_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "recording/engine/recorder_misc.h"
#include "recording/gif/gif_image_win.h"
#include "widgets/image_source_form_win.h"

namespace {

void StartModules() {
  qv::GIFImageModuleStart();
  qv::TMainFormRunTimeValues::FirstColorObj = nullptr;
  qv::TMainFormRunTimeValues::SecondColorObj = nullptr;
  qv::TPerformanceCalculator::RefreshFrequency();
  qv::InitPlatformHelper();
  qv::LoadSettings();
}

int Run() {
  qv::TApplication app;
  try {
    StartModules();
  } catch (...) {
    const std::string message = qv::ExceptionMessage(std::current_exception());
    MessageBoxW(nullptr, qv::ToWide(message).c_str(), L"Quenvarlix", MB_OK | MB_ICONERROR);
    return 1;
  }
  qv::TProgramForms forms;
  forms.ShowSplash = [](qv::TComponent* owner) {
    auto* splash = new qv::TSplashForm(owner);
    splash->ShowModal();
    delete splash;
  };
  forms.CreateMainForm = [](qv::TComponent* owner) -> qv::TForm* {
    return new qv::TMainForm(owner, qv::NotConnectedShellWindows());
  };
  forms.CreateOtherForms = [](qv::TComponent* owner) { new qv::TImageSourceForm(owner); };
  const int code = qv::ProgramMain(forms);
  qv::FinalizeMainUnit();
  return code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return Run();
  } catch (...) {
    qv::HandleCallbackException();
    return 1;
  }
}
