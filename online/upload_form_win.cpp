/*
 * Sends one file from a small window and drives that window from what the upload reports. The
 * uploader's counts go into FProgress and on to the bar, while the session's events switch the
 * states and deliver a link or a failure. StartUploadImage waits inside the message loop, so
 * button clicks and closing can run before it has returned. FWaiting counts such waits: while one
 * runs, FormClose only hides the form, and the last EndWaiting releases it. CancelUpload tells the
 * calls that then unwind to show nothing more.
 */
#include "online/upload_form_win.h"

#include <filesystem>
#include <stdexcept>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/image_encoding.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "online/host_delete_win.h"
#include "online/link_history_win.h"
#include "platform/http/http_client_win.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/clipboard_win.h"

namespace qv {

std::string UploadTempFile;

namespace {

constexpr int kClientWidth = 362;
// The foot takes the lowest 32 of these pixels, which leaves 67 for the bar, the link and the
// retry notice.
constexpr int kClientHeight = 99;
constexpr TColor kFormFootColor = 0xF0F0F0;
constexpr TColor kFormBevelColor = 0xA0A0A0;
constexpr TColor kNoticeColor = clRed;

// The form is passed as owner whichever panel is the parent; left and top count from that panel's
// corner.
TButton* Button(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                int left, int top) {
  auto* button = new TButton(owner);
  button->SetName(name);
  button->SetParent(parent);
  button->SetBounds(left, top, 75, 25);
  button->SetCaption(caption);
  return button;
}

}  // namespace

// --- TUploadForm

TUploadForm::TUploadForm(TComponent* owner) : TForm(owner) {
  SetName("UploadForm");
  BorderStyle = TFormBorderStyle::bsSingle;
  SetColor(clWhite);
  SetClientSize(kClientWidth, kClientHeight);
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

  ProgressBar = new TProgressBar(this);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetParent(this);
  ProgressBar->SetBounds(15, 14, 331, 22);

  // Lies over the progress bar: no state of UploadFormView shows both.
  edtLink = new TCustomEdit(this);
  edtLink->SetName("edtLink");
  edtLink->SetVisible(false);
  edtLink->SetReadOnly(true);
  edtLink->SetParent(this);
  edtLink->SetBounds(15, 14, 331, 21);

  lblConErr = new TLabel(this);
  lblConErr->SetName("lblConErr");
  lblConErr->SetVisible(false);
  lblConErr->Font().SetColor(kNoticeColor);
  lblConErr->SetParent(this);
  // This left is provisional; OnRetry centres the label anew for each notice.
  lblConErr->SetBounds(79, 43, 0, 0);
  lblConErr->SetCaption("Bağlantı hatası oluştu tekrar deneniyor");

  loadGif = new TLoadingAnimation(this);
  loadGif->SetName("loadGif");
  loadGif->SetVisible(false);
  loadGif->SetParent(this);

  PnlFoot = new TPanel(this);
  PnlFoot->SetName("PnlFoot");
  PnlFoot->SetParent(this);
  PnlFoot->SetBounds(0, kClientHeight - 32, kClientWidth, 32);
  PnlFoot->SetColor(kFormFootColor);

  Bevel1 = new TPanel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(PnlFoot);
  Bevel1->SetBounds(0, 0, kClientWidth, 1);
  Bevel1->SetColor(kFormBevelColor);

  BtnCancel = Button(this, PnlFoot, "BtnCancel", "İptal", 15, 5);
  BtnCancel->OnClick = [this](TObject* sender) { BtnCancelClick(sender); };

  PnlSuccBtn = new TPanel(this);
  PnlSuccBtn->SetName("PnlSuccBtn");
  PnlSuccBtn->SetVisible(false);
  PnlSuccBtn->SetParent(PnlFoot);
  // Centred at (362 - 249) / 2 = 56. Top 1 and height 31 leave the one-pixel line of Bevel1
  // uncovered.
  PnlSuccBtn->SetBounds(CentredIn(kClientWidth, 249), 1, 249, 31);
  PnlSuccBtn->SetColor(kFormFootColor);
  BtnOpenLink = Button(this, PnlSuccBtn, "BtnOpenLink", "Linki Aç", 11, 4);
  BtnOpenLink->OnClick = [this](TObject* sender) { BtnOpenLinkClick(sender); };
  BtnCopy = Button(this, PnlSuccBtn, "BtnCopy", "Kopyala", 90, 4);
  BtnCopy->OnClick = [this](TObject* sender) { BtnCopyClick(sender); };
  BtnDeleteLink = Button(this, PnlSuccBtn, "BtnDeleteLink", "Linki Sil", 170, 4);
  BtnDeleteLink->OnClick = [this](TObject* sender) { BtnDeleteLinkClick(sender); };

  SetCaption(UploadCaption);
  // Comes after the controls are made, so that their captions can be replaced; without a language
  // the texts given above stay.
  if (LangManager && !IsBlank(LangCode)) {
    ITranslationContainer* const containers[] = {this, PnlFoot, PnlSuccBtn};
    LangManager->AssignTranslationsToControls("UploadForm", containers);
  }

  // StartUploadImage takes FUploadFile only while this is empty, so a name left by an earlier
  // window has to go.
  UploadTempFile.clear();
  // The last argument lets the uploader wait with the application's messages running, which keeps
  // Cancel working during a request.
  UploadObject = std::make_unique<TImageUploader>(
      std::make_shared<THttpClientWin>(kUserAgent),
      TUploadEndpoints{UploadServerHost, ServiceSiteHost, ImageHostAPIHost}, MainThread(),
      [](const std::function<bool()>& done) { Application().WaitUntil(done); });
  UploadObject->ImageGUID = GetUploadMimeType();
  UploadObject->OnUploadBegin = [this](TWorkMode mode, int64_t countMax) {
    FProgress.WorkBegin(mode, countMax);
    ShowProgress();
  };
  UploadObject->OnUploading = [this](TWorkMode mode, int64_t count) {
    FProgress.Work(mode, count);
    ShowProgress();
  };

  TUploadSessionEvents events;
  events.OnRetry = [this](int attempt, int attemptMax) {
    // FSession is assigned further down, before any attempt can be reported. The caption is set
    // before the centring, which reads the label's width.
    lblConErr->SetCaption(FSession->RetryNotice(attempt, attemptMax));
    lblConErr->SetLeft(CentredIn(ClientWidth(), lblConErr->Width()));
    ShowState(TUploadFormState::ufsRetrying);
    FProgress.Retry();
    ShowProgress();
  };
  events.AddLink = [](const std::string& link, const std::string& deleteHash) {
    AddLinkToFile(link, deleteHash, "", LinkDateText());
  };
  // Kept for later: StartUploadImage shows it once the session has returned, and the link still
  // counts as obtained.
  events.OnHistoryError = [this](const std::string& message) { FHistoryError = message; };
  events.OnLink = [this](const std::string& link) { LinkObtained(link); };
  events.OnFinalError = [this](const std::string&, bool) { UploadFailed(); };
  events.OnRefused = [this](const std::string&) { UploadFailed(); };
  FSession = std::make_unique<TUploadSession>(*UploadObject, std::move(events));
  ShowProgress();  // nothing is sent yet
}

TUploadForm::~TUploadForm() {
  // The worker is cancelled and joined before the controls its reports touch go.
  FSession.reset();
  // The session was built on *UploadObject, so the uploader goes after it.
  UploadObject.reset();
}

void TUploadForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.Style &= ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  // Never the focus, no taskbar button, above the other windows.
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  // With the desktop here the window hangs on none of the program's own windows and is not hidden
  // when one of them is minimized.
  params.Parent = GetDesktopWindow();
}

void TUploadForm::HandleCreated() {
  TForm::HandleCreated();
  // The caption's menu keeps no command: the window is neither moved nor closed there.
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  for (UINT command : {SC_MOVE, SC_SIZE, SC_RESTORE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE})
    DeleteMenu(menu, command, MF_BYCOMMAND);
}

void TUploadForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SET_GIF_TYPE:
      SetGIFImageType();
      return;
    case WM_SYSCOMMAND: {
      // Windows uses the low four bits itself: dragging the caption sends 0xF012, which only the
      // mask turns into SC_MOVE (0xF010). Such a drag does not come from the menu, so deleting the
      // menu's commands would not stop it.
      const WPARAM command = message.WParam & 0xFFF0;
      if (command == SC_MOVE || command == SC_SIZE) return;
      break;
    }
  }
  TForm::WndProc(message);
}

void TUploadForm::SetGIFImageType() {
  SetImageType("image/gif");
}

void TUploadForm::SetImageType(const std::string& mimeType) {
  UploadObject->ImageGUID = mimeType;
}

// Sets each control that depends on the state, shown or hidden, so any state can follow any other
// without leftovers.
void TUploadForm::ShowState(TUploadFormState state) {
  FState = state;
  const TUploadFormView v = UploadFormView(state);
  ProgressBar->SetVisible(v.ProgressBar);
  edtLink->SetVisible(v.EdtLink);
  lblConErr->SetVisible(v.LblConErr);
  PnlFoot->SetVisible(v.PnlFoot);
  BtnCancel->SetVisible(v.BtnCancel);
  PnlSuccBtn->SetVisible(v.PnlSuccBtn);
  if (v.LoadGif) {
    loadGif->SetBounds(CentredIn(ClientWidth(), loadGif->Width()),
                       CentredIn(ClientHeight(), loadGif->Height()) - 14, loadGif->Width(),
                       loadGif->Height());
  }
  loadGif->SetVisible(v.LoadGif);
  loadGif->SetAnimate(v.LoadGif);
  SetCaption(v.UploadedCaption ? UploadedCaption : UploadCaption);
  // Without a handle there is no window style to change.
  if (HandleAllocated()) {
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    const LONG_PTR wanted = v.SystemMenu ? style | WS_SYSMENU : style & ~LONG_PTR(WS_SYSMENU);
    if (wanted != style) {
      SetWindowLongPtrW(Handle(), GWL_STYLE, wanted);
      // Windows keeps the old frame after a style change until SWP_FRAMECHANGED makes it work the
      // frame out again; the other flags leave place, size, order and activation alone.
      SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
}

void TUploadForm::ShowProgress() {
  ProgressBar->SetMarquee(FProgress.Marquee);
  if (!FProgress.Marquee) {
    // The bar counts in ints; bodies of more than 2 GB are scaled down.
    const int64_t scale = FProgress.Max / 0x7FFFFFFF + 1;
    // 3,000,000,000 bytes give a scale of 2 and a maximum of 1,500,000,000; below 2,147,483,647
    // the scale is 1 and the bar counts single bytes. The maximum goes first so that the position
    // falls within the new range.
    ProgressBar->SetMax(static_cast<int>(FProgress.Max / scale));
    ProgressBar->SetPosition(static_cast<int>(FProgress.Position / scale));
  }
}

void TUploadForm::ShowMessage(const std::string& text, UINT icon) {
  // Errors are titled as errors; the rest with the program's name.
  const std::string caption = icon == MB_ICONERROR ? GlobalErrorTitle : "Quenvarlix";
  if (OnMessageBox) {
    OnMessageBox(text, caption, icon);
    return;
  }
  // Topmost like the form itself, so that the box does not open behind it.
  MessageBoxW(HandleAllocated() ? Handle() : nullptr, ToWide(text).c_str(), ToWide(caption).c_str(),
              MB_OK | icon | MB_TOPMOST);
}

bool TUploadForm::StartUploadImage(std::string* receivedLink) {
  if (UploadTempFile.empty()) UploadTempFile = FUploadFile;
  std::error_code error;
  // Checked before any state changes, so the exception leaves no wait to undo. The error overload
  // makes an unreadable path count as missing.
  if (!std::filesystem::is_regular_file(std::filesystem::path(ToWide(UploadTempFile)), error))
    throw std::runtime_error("Temporary file not found for upload");
  UploadInProgress = true;
  UploadObject->ClientID = ImageHostClientID;
  // Raised before the messages run: a close during the upload then hides the form instead of
  // freeing it under this call.
  ++FWaiting;
  bool linked = false;
  bool cancelled = false;
  try {
    const TUploadSession::TResult result = FSession->StartUploadImage(UploadTempFile);
    // A link that arrives while the window is being closed does not count: the caller gets false.
    linked = result == TUploadSession::TResult::urLinked && !CancelUpload;
    cancelled = result == TUploadSession::TResult::urCancelled;
  } catch (...) {
    // EndWaiting may release the form, so the file is dealt with first and nothing but the rethrow
    // follows.
    DeleteTempFile();
    EndWaiting();
    throw;
  }
  // Also a wait the program's quitting ended: no later start knows the file.
  if (ClearMem || CancelUpload || cancelled) DeleteTempFile();
  if (linked) {
    // LinkObtained stored the link while the session was running.
    if (receivedLink) *receivedLink = FGettedLinks;
    if (!FHistoryError.empty()) ShowMessage(FHistoryError, MB_ICONERROR);
    // Asked again because the box above runs messages while it is open, and the form may have been
    // closed meanwhile.
    if (!CancelUpload) AfterGetLink(FGettedLinks);
  }
  // Comes last, since it may release the form; the result is a local and needs no member.
  EndWaiting();
  return linked;
}

bool TUploadForm::WaitUntilReady(const std::function<bool()>& ready) {
  UploadInProgress = true;
  ++FWaiting;
  Application().WaitUntil([&] { return CancelUpload || ready(); });
  // The wait can also end because the program is quitting, with neither condition met, so ready is
  // asked once more. After a close it is not called at all.
  const bool go = !CancelUpload && ready();
  EndWaiting();
  return go;
}

// The picture is moved before the box is shown, so that the text can name its place. This runs
// inside the session's call, so Close only hides the form and StartUploadImage finishes the rest.
void TUploadForm::UploadFailed() {
  ClearMem = true;
  const std::string where = KeepPicture();
  const std::string text = FSession->FailureText();
  ShowMessage(where.empty() ? text : text + "\r\n\r\n" + where, MB_ICONERROR);
  Close();
}

// Gives an empty text when nothing is to be kept or the file is gone, and UploadFailed then shows
// the failure alone. Otherwise UploadTempFile ends up empty, which is what keeps DeleteTempFile
// away from the picture.
std::string TUploadForm::KeepPicture() {
  if (!KeepPictureOnFailure || UploadTempFile.empty()) return {};
  const std::wstring from = ToWide(UploadTempFile);
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::path(from), error)) return {};
  try {
    const std::string saved =
        GetUniqueFileName(SavePath, MakeFileNamePrefix(""), "_", true,
                          FromWide(std::filesystem::path(from).extension().wstring()));
    // MOVEFILE_COPY_ALLOWED lets the save folder be on another volume; MOVEFILE_WRITE_THROUGH
    // returns only once the move has reached the disk. A failed move goes on to the text for a
    // kept file.
    if (MoveFileExW(from.c_str(), ToWide(saved).c_str(),
                    MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH)) {
      UploadTempFile.clear();
      return FormatText(UploadPictureSaved, {saved});
    }
  } catch (const std::exception&) {
    // No save folder to take it: it stays where it is.
  }
  const std::string kept = UploadTempFile;
  UploadTempFile.clear();  // not deleted with the window
  return FormatText(UploadPictureKept, {kept});
}

void TUploadForm::LinkObtained(const std::string& link) {
  FGettedLinks = link;
  edtLink->SetText(link);
  // Makes StartUploadImage delete the file once the session returns.
  ClearMem = true;
  ShowState(TUploadFormState::ufsDone);
  PnlSuccBtn->SetLeft(CentredIn(ClientWidth(), PnlSuccBtn->Width()));
}

// CheckAfterGetLink switches the other three settings as a group. Closing comes last because
// copying needs the window's handle.
void TUploadForm::AfterGetLink(const std::string& link) {
  if (!CheckAfterGetLink) return;
  if (CheckCopyLink) SetClipboardText(link, Handle());
  if (CheckAfterGetOpenLink) OpenLink(link);
  if (CheckCloseLinkWindow) Close();
}

void TUploadForm::DeleteTempFile() {
  if (!UploadTempFile.empty()) {
    std::error_code error;  // a file still held open elsewhere stays; nothing to report
    // Can run twice for one upload, here from StartUploadImage and later from FormClose; removing
    // a file that is already gone is no error.
    std::filesystem::remove(std::filesystem::path(ToWide(UploadTempFile)), error);
  }
  ClearMem = false;
}

void TUploadForm::EndWaiting() {
  // With nested waits only the outermost brings the count to 0. Callers must not use members
  // afterwards.
  if (--FWaiting == 0 && FFreeWhenIdle) Release();
}

void TUploadForm::BtnCopyClick(TObject*) {
  SetClipboardText(edtLink->Text(), Handle());
  Close();
}

void TUploadForm::BtnOpenLinkClick(TObject*) {
  OpenLink(edtLink->Text());
  Close();
}

void TUploadForm::BtnCancelClick(TObject*) {
  // Hidden first, because Close returns only after the running request has ended and the window
  // would stay on screen until then.
  Hide();
  Close();
}

void TUploadForm::BtnDeleteLinkClick(TObject*) {
  if (FWaiting > 0) return;  // one request at a time
  ShowState(TUploadFormState::ufsDeleting);
  // Beside Cancel, above the foot that stays.
  const int size = ClientHeight() - PnlFoot->Height() - 8;
  // 99 - 32 - 8 gives a square of 59 from 4 to 63, just above the foot at 67. It follows
  // ShowState, which would otherwise place the animation by its own size.
  loadGif->SetBounds(CentredIn(ClientWidth(), size), 4, size, size);
  ++FWaiting;
  const THostDelete result = DeleteOnHost(*UploadObject, FSession->ResponseUpload().DeleteHash);
  std::string text = HostDeleteText(result, HostDeleteTexts());
  if (CancelUpload || result.End == THostDeleteEnd::hdeCancelled) {
    // Cancelled, or the window is closing: nothing more to show.
  } else if (result.End == THostDeleteEnd::hdeDeleted) {
    // Gone from the host: that is what counts, whatever the history says.
    try {
      DeleteLinkFromFile(FGettedLinks);
    } catch (const std::exception& e) {
      text += "\r\n" + std::string(e.what());
    }
    ShowMessage(text, MB_ICONINFORMATION);
    Close();
  } else {
    // The link stays in the window after either outcome, and the state set next brings its buttons
    // back.
    ShowMessage(text, result.End == THostDeleteEnd::hdeGone ? MB_ICONWARNING : MB_ICONERROR);
    ShowState(TUploadFormState::ufsDone);
  }
  EndWaiting();
}

void TUploadForm::FormClose(TObject*, TCloseAction& action) {
  // The flags are set before the session is cancelled, since the calls that unwind from it read
  // them.
  UploadInProgress = false;
  CancelUpload = true;
  ClearMem = true;
  // Returns once the running request, if any, has ended; its call then returns as
  // cancelled and frees the window.
  FSession->Cancel();
  // A waiting call still uses the form, so freeing it is left to EndWaiting.
  if (FWaiting > 0) {
    FFreeWhenIdle = true;
    action = TCloseAction::caHide;
    return;
  }
  DeleteTempFile();
  action = TCloseAction::caFree;
}

}  // namespace qv
