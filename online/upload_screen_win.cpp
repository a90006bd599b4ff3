/*
 * Carries a picture through an upload window, either in one call that has the bytes ready, or in
 * two, where the window opens first and gets its file later. Both ways check the host settings
 * before creating a form, and both end in RunUpload. Until the upload starts, a caught failure
 * deletes the form here; after that the form is closed instead, since it frees itself. Caught
 * exceptions become an error box and a false or null result.
 */
#include "online/upload_screen_win.h"

#include <windows.h>

#include "app/image_encoding.h"
#include "app/image_encoding_win.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "app/shell_operations_win.h"
#include "online/upload_form_win.h"
#include "platform/http/http_client.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"

namespace qv {

namespace {

void PlaceUploadWindow(TUploadForm& form) {
  std::optional<TTaskbarInfo> taskbar;
  APPBARDATA data{};
  // When the query fails, the optional stays empty and the placement makes no allowance for a
  // taskbar.
  if (GetTaskbarPos(data))
    taskbar = TTaskbarInfo{data.uEdge, static_cast<int>(data.rc.right - data.rc.left),
                           static_cast<int>(data.rc.bottom - data.rc.top)};
  const TPoint at = UploadWindowPlacement(taskbar, PrimaryMonitorWidth, PrimaryMonitorHeight,
                                          form.Width(), form.Height());
  form.SetLeft(at.X);
  form.SetTop(at.Y);
}

// Takes an exception_ptr because the callers catch everything, whatever its type. The box has no
// owner window, so it does not depend on a form already closed or deleted.
void ShowUploadFailure(std::exception_ptr error) {
  MessageBoxW(nullptr, ToWide(ExceptionMessage(error)).c_str(), ToWide(GlobalErrorTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_TOPMOST);
}

// Said before a file is written or a window opens: no attempt could succeed.
bool UploadServiceRefused() {
  const std::string problem = UploadServiceProblem();
  if (problem.empty()) return false;
  MessageBoxW(nullptr, ToWide(problem).c_str(), ToWide(GlobalErrorTitle).c_str(),
              MB_OK | MB_ICONERROR | MB_TOPMOST);
  return true;
}

// Named and typed as what is sent, whatever the upload format says.
void GiveUploadFile(TUploadForm& form, const std::vector<uint8_t>& mem, TUploadType uploadType) {
  // Extension and MIME type come from one record, so the file's name and the type sent agree.
  const TGuidExt type =
      uploadType == TUploadType::utGIF ? TGuidExt{".gif", "image/gif"} : UploadTypeOfPicture(mem);
  form.SetUploadFile(SaveStreamToTempFile(mem, type.Ext));
  form.SetImageType(type.ExtGuid);
}

void ShowUploadWindow(TUploadForm& form, const std::function<void()>& hideEditor) {
  // Positioned while still hidden, so the window does not appear elsewhere and jump.
  PlaceUploadWindow(form);
  if (hideEditor) hideEditor();
  form.Show();
  form.BringToFront();
}

bool RunUpload(TUploadForm* form, std::string* receivedLink) {
  try {
    // The window reports the upload's own failures and frees itself when it closes.
    return form->StartUploadImage(receivedLink);
  } catch (...) {
    form->Close();  // gone before the box
    ShowUploadFailure(std::current_exception());
    return false;
  }
}

}  // namespace

std::string UploadServiceProblem() {
  // One invalid host is enough to refuse, as an upload needs both.
  return IsValidHostSetting(UploadServerHost) && IsValidHostSetting(ServiceSiteHost)
             ? std::string()
             : NoUploadService;
}

bool UploadScreen(TComponent* owner, const std::vector<uint8_t>& mem, TUploadType uploadType,
                  std::string* receivedLink, const std::function<void()>& hideEditor) {
  if (UploadServiceRefused()) return false;
  TUploadForm* form = nullptr;
  try {
    form = new TUploadForm(owner);
    // A screenshot exists nowhere else; a file chosen or a GIF's row keeps its own.
    form->KeepPictureOnFailure = uploadType == TUploadType::utPreDefined;
    GiveUploadFile(*form, mem, uploadType);
    ShowUploadWindow(*form, hideEditor);
  } catch (...) {
    // Still null when the constructor threw, and deleting null does nothing.
    delete form;
    ShowUploadFailure(std::current_exception());
    return false;
  }
  // Kept outside the try: once the upload runs, the delete above could free the form a second
  // time.
  return RunUpload(form, receivedLink);
}

TUploadForm* OpenUploadWindow(TComponent* owner, const std::function<void()>& hideEditor) {
  if (UploadServiceRefused()) return nullptr;
  TUploadForm* form = nullptr;
  try {
    form = new TUploadForm(owner);
    ShowUploadWindow(*form, hideEditor);
  } catch (...) {
    delete form;
    ShowUploadFailure(std::current_exception());
    return nullptr;
  }
  return form;
}

bool UploadFileToWindow(TUploadForm* form, const std::string& file, const std::string& mimeType,
                        std::string* receivedLink) {
  // File and type must be set before RunUpload, which starts the upload at once.
  form->SetUploadFile(file);
  form->SetImageType(mimeType);
  return RunUpload(form, receivedLink);
}

}  // namespace qv
