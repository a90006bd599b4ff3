#include "recording/ui/shell_windows_gif_win.h"

#include "platform/ui/application_win.h"
#include "recording/ui/gif_capture_main_win.h"
#include "recording/ui/gif_record_process_form_win.h"

namespace qv {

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
