// The entry: the modules start in their fixed order, then the settings; a failure
// there, or in making the forms, stops the program with its message and exit code 1.
#include <windows.h>

#include <memory>

#include "app/main_form_run_time_values.h"
#include "app/main_form_win.h"
#include "app/platform_helper_win.h"
#include "app/program_main_win.h"
#include "app/splash_form_win.h"
#include "editor/shell_windows_editor_win.h"
#include "online/shell_windows_online_win.h"
#include "online/shell_windows_silent_win.h"
#include "online/silent_win.h"
#include "online/update_routines_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "recording/engine/dxgcapture_loader_win.h"
#include "recording/engine/recorder_misc.h"
#include "recording/gif/gif_image_win.h"
#include "recording/ui/gif_record_process_form_win.h"
#include "recording/ui/shell_windows_gif_win.h"
#include "widgets/image_source_form_win.h"

namespace {

void StartModules() {
  qv::GIFImageModuleStart();
  qv::CreateUpdateManager();
  qv::TMainFormRunTimeValues::FirstColorObj = nullptr;
  qv::TMainFormRunTimeValues::SecondColorObj = nullptr;
  qv::TPerformanceCalculator::RefreshFrequency();
  qv::InitPlatformHelper();
  qv::DXGCaptureModuleStart(qv::TPlatformHelper::IsWindows8OrGreater());
  qv::LoadSettings();
}

// A failed start ends with its reason in a box: without one a Windows user only sees the
// program vanish.
int StopStart(const std::exception_ptr& error) {
  const std::string message = qv::ExceptionMessage(error);
  MessageBoxW(nullptr, qv::ToWide(message).c_str(), L"Quenvarlix", MB_OK | MB_ICONERROR);
  return 1;
}

int Run() {
  qv::TApplication app;
  int code = 1;
  try {
    StartModules();
    qv::TProgramForms forms;
    forms.ShowSplash = [](qv::TComponent* owner) {
      // Gone on every way out: a splash that fails while shown must not stay on the screen.
      const std::unique_ptr<qv::TSplashForm> splash(new qv::TSplashForm(owner));
      splash->ShowModal();
    };
    static qv::TSilentShellWindows silent;
    static qv::TGIFShellWindows gif(silent);
    static qv::TEditorShellWindows editor(gif);
    static qv::TOnlineShellWindows windows(editor);
    forms.CreateMainForm = [](qv::TComponent* owner) -> qv::TForm* {
      auto* form = new qv::TMainForm(owner, windows);
      editor.Attach(*form, [form] { form->SetToTrayClick(); });
      editor.OnShowSettings = [form](uint8_t page) { form->ShowSettings(page); };
      return form;
    };
    forms.CreateOtherForms = [](qv::TComponent* owner) {
      qv::ImageSourceForm = new qv::TImageSourceForm(owner);
      qv::ShowKeptGIFs();  // once the rows' icons are there
      silent.CreateSilentList(owner).OnEdit = [](qv::TSilentRec& rec) { editor.ShowSilent(rec); };
    };
    // The forms' creation fails too when the language file lacks the current language.
    code = qv::ProgramMain(forms);
  } catch (...) {
    code = StopStart(std::current_exception());
  }
  // The reverse of the start, after a failed one too (the hotkey atoms outlive the
  // process): the forms first (a recording ends, an encoding GIF is saved while the
  // settings still stand), then the modules, the capture library last, so that no grab
  // runs through an unloaded library.
  app.DestroyForms();
  qv::FinalizeMainUnit();
  qv::FreeUpdateManager();
  qv::UnloadDXGCapture();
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
