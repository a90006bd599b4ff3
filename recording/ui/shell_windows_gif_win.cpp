#include "recording/ui/shell_windows_gif_win.h"

#include <filesystem>

#include "app/file_names_win.h"
#include "app/shell_operations_win.h"
#include "platform/text/paths.h"
#include "platform/ui/application_win.h"
#include "recording/ui/gif_capture_main_win.h"
#include "recording/ui/gif_record_process_form_win.h"

namespace qv {

namespace {

// A run that ended without closing its capture screen leaves screen contents in its frames
// folder; nothing here may stop the start.
void RemoveStaleFramesFolders() {
  try {
    const std::string root = GetGIFFramesFolder();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(root), error)) {
      const std::string name = Utf8FromPath(entry.path().filename());
      if (!entry.is_directory(error) || name.rfind("Frames_", 0) != 0) continue;
      const std::string folder = JoinPath(root, name);
      if (IsRecordingFramesFolder(folder, root)) DeleteFileOrFolder(folder);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

TGIFShellWindows::TGIFShellWindows(IShellWindows& inner) : FInner(inner) {
  RemoveStaleFramesFolders();
}

IGIFCaptureScreen* TGIFShellWindows::GIFCaptureScreen() {
  return GIFCaptureMain;
}

void TGIFShellWindows::OpenGIFCaptureScreen(TMonitorsData& monitor) {
  if (GIFCaptureMain) return;  // one at a time: it may still be finishing its job
  GIFCaptureMain = new TGIFCaptureMain(TApplication::Instance());
  GIFCaptureMain->SetSelectedMon(monitor);
  GIFCaptureMain->Show();
  GIFCaptureMain->BringToFront();
}

void TGIFShellWindows::ChangeLang() {
  if (GIFRecordProcessForm) GIFRecordProcessForm->ChangeLang();
  FInner.ChangeLang();
}

}  // namespace qv
