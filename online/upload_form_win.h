#pragma once
// The small top-most window that uploads one screenshot or GIF: progress, retries,
// the link with buttons to open, copy or delete it, and the after-upload settings.
// Closing it at any moment cancels the request that runs and never waits on it.

#include <functional>
#include <memory>
#include <string>

#include "online/image_uploader.h"
#include "online/upload_form.h"
#include "online/upload_session.h"
#include "platform/ui/custom_edit_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/std_controls_win.h"
#include "platform/ui/timer_win.h"
#include "widgets/loading_animation_win.h"

namespace qv {

// The file the upload window sends: emptied when one is made, taken from its
// UploadFile on the first attempt, deleted when the upload has ended.
extern std::string UploadTempFile;

class TUploadForm : public TForm {
 public:
  explicit TUploadForm(TComponent* owner);
  ~TUploadForm() override;
  std::string ClassName() const override { return "TUploadForm"; }

  const std::string& UploadFile() const { return FUploadFile; }
  void SetUploadFile(const std::string& file) { FUploadFile = file; }
  // The upload goes as "image/gif" (WM_SET_GIF_TYPE does the same).
  void SetGIFImageType();
  // The MIME type the upload goes as (the upload format's until set).
  void SetImageType(const std::string& mimeType);

  // Uploads, retries and registers; true when a link was obtained (also stored
  // through receivedLink). Throws when the file to upload does not exist.
  bool StartUploadImage(std::string* receivedLink = nullptr);
  // Shows the window busy until `ready` holds, with the message loop running: true
  // then, false when the window was closed meanwhile (it is gone: nothing may use it
  // any more) or the program is ending. The commands that an upload holds back wait
  // from here on.
  bool WaitUntilReady(const std::function<bool()>& ready);

  TUploadFormState State() const { return FState; }
  const std::string& GettedLinks() const { return FGettedLinks; }
  const TUploadProgress& Progress() const { return FProgress; }

  // The picture exists nowhere else (a screenshot): a failed upload keeps its file
  // (KeepPicture) instead of deleting it.
  bool KeepPictureOnFailure = false;

  // Shows a message box (empty title, the icon given); tests record them instead.
  std::function<void(const std::string& text, const std::string& caption, UINT icon)> OnMessageBox;

  TProgressBar* ProgressBar;
  TCustomEdit* edtLink;
  TLabel* lblConErr;
  TLoadingAnimation* loadGif;
  TPanel* PnlFoot;
  TPanel* Bevel1;
  TButton* BtnCancel;
  TPanel* PnlSuccBtn;
  TButton* BtnOpenLink;
  TButton* BtnCopy;
  TButton* BtnDeleteLink;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void WndProc(TMessage& message) override;

 private:
  void ShowState(TUploadFormState state);
  void ShowProgress();
  void ShowMessage(const std::string& text, UINT icon);
  void LinkObtained(const std::string& link);
  // The attempts ended without a link: the session's box, then the window closes.
  void UploadFailed();
  // The picture that was not uploaded goes to the save folder, or else stays where it
  // is, so that it can be uploaded later: where it is, as the box says it.
  std::string KeepPicture();
  void AfterGetLink(const std::string& link);
  // The outermost waiting call has returned: a window closed meanwhile goes now.
  void EndWaiting();
  void DeleteTempFile();

  void BtnCopyClick(TObject* sender);
  void BtnOpenLinkClick(TObject* sender);
  void BtnCancelClick(TObject* sender);
  void BtnDeleteLinkClick(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);

  std::unique_ptr<TImageUploader> UploadObject;
  std::unique_ptr<TUploadSession> FSession;
  TUploadFormState FState = TUploadFormState::ufsUploading;
  TUploadProgress FProgress;
  bool ClearMem = false;
  bool CancelUpload = false;
  std::string FHistoryError;  // the link is online, its history line failed
  std::string FGettedLinks;
  std::string FUploadFile;
  int FWaiting = 0;  // nested calls waiting on the uploader
  bool FFreeWhenIdle = false;
};

}  // namespace qv
