/*
 * Builds the two update windows: a borderless popup that offers a newer version, and the window
 * that follows the setup's download. The popup's button calls DownloadUpdating, which creates the
 * download window; that window's constructor in turn releases the popup. The update manager's
 * reports then arrive on the main thread as a begin, a series of byte counts and either an end or
 * an error. An end hands the file to the signature check and start, and both outcomes close the
 * window. Closing frees either form, and its destructor clears the global pointer through which
 * other code finds it.
 */
#include "online/update_windows_win.h"

#include <commctrl.h>

#include <stdexcept>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "app/shell_operations_win.h"
#include "online/setup_verification_win.h"
#include "online/update_routines_win.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "resources/icons/icons.h"

namespace qv {

// Each is non-null only while its window exists. The manager's download callbacks test
// UpdateDownloadForm before every call, so they depend on the destructor clearing it.
TUpdateNotification* UpdateNotification = nullptr;
TUpdateDownloadForm* UpdateDownloadForm = nullptr;

namespace {

constexpr TColor kHeaderColor = 0x3A3A3A;
// Colours are written blue, green, red from the high byte down: here the low byte E0 is the red
// part.
constexpr TColor kRedLineColor = 0x2B2BE0;
constexpr TColor kFootColor = 0xF0F0F0;
constexpr TColor kBevelColor = 0xA0A0A0;
constexpr TColor kBlueGrey = 0x7A5A3C;

// A missing icon is thrown as an error, so it ends the constructor that asked for it instead of
// leaving an empty picture.
void LoadIcon(TPicture& picture, const char* name) {
  const auto bytes = IconPng(name);
  if (bytes.empty()) throw std::runtime_error(std::string("Icon missing: ") + name);
  picture.LoadFromBytes(bytes);
}

// Owner and parent differ for nested panels: the form is the owner, while the bounds count from
// the parent's corner.
TPanel* Panel(TComponent* owner, TWinControl* parent, const char* name, TColor color, int left,
              int top, int width, int height) {
  auto* panel = new TPanel(owner);
  panel->SetName(name);
  panel->SetParent(parent);
  panel->SetBounds(left, top, width, height);
  panel->SetColor(color);
  return panel;
}

template <class T>
T* Label(TComponent* owner, TWinControl* parent, const char* name, const char* caption, int left,
         int top, int pixels, TColor color = clBlack) {
  auto* label = new T(owner);
  label->SetName(name);
  label->SetParent(parent);
  label->Font().SetName("Tahoma");
  // Converts a pixel height to points at 96 dpi, rounded to nearest: 17 pixels are 12.75 points,
  // and (1224 + 48) / 96 gives 13; 11 pixels give 8.
  label->Font().SetSize((pixels * 72 + 48) / 96);
  label->Font().SetColor(color);
  // Only the position is set here. Callers that need wrapped text set a width and height of their
  // own afterwards.
  label->SetBounds(left, top, label->Width(), label->Height());
  label->SetCaption(caption);
  return label;
}

// The title strip of both windows: icon, product name, and the red line along its foot.
void Header(TForm* form, TPanel* strip, TImage*& icon, TLabel*& name, TExAlphaControls*& line) {
  icon = new TImage(form);
  icon->SetName("Img_IconTitle");
  icon->SetParent(strip);
  // Centred in the strip and raised by one pixel: a strip 42 high puts the icon at 4, one 56 high
  // at 11.
  icon->SetBounds(16, (strip->Height() - 32) / 2 - 1, 32, 32);
  LoadIcon(icon->Picture(), "inf_icon");
  name = Label<TLabel>(form, strip, "ImgQuenvarlix", "Quenvarlix", 54, strip->Height() / 2 - 10, 17,
                       clWhite);
  name->Font().SetStyle(fsBold);
  line = new TExAlphaControls(form);
  line->SetName("ExRedBottomLine");
  line->SetParent(strip);
  line->SetBounds(0, strip->Height() - 2, strip->Width(), 2);
  // The control has a colour for each mouse state; giving all of them the same one keeps the line
  // from changing under the pointer.
  for (auto set : {&TExAlphaControls::SetLeaveColor, &TExAlphaControls::SetEndLeaveColor,
                   &TExAlphaControls::SetEnterColor, &TExAlphaControls::SetEndEnterColor,
                   &TExAlphaControls::SetDownColor})
    (line->*set)(kRedLineColor);
}

// When this is false, the captions written in the constructors stay as the visible text, apart
// from those filled from the message texts.
bool Translating() {
  return LangManager && !IsBlank(LangCode);
}

}  // namespace

// --- TUpdateNotification

TUpdateNotification::TUpdateNotification(TComponent* owner) : TForm(owner) {
  SetName("UpdateNotification");
  BorderStyle = TFormBorderStyle::bsNone;
  FormStyle = TFormStyle::fsStayOnTop;
  SetClientSize(370, 256);
  SetColor(clBlack);
  // Runs when the form is shown, not here, so it may use BtnUpdateNow, which is created further
  // down.
  OnShow = [this](TObject*) {
    PlaceFormNearTaskbar(Handle());
    // The setup asks for elevation: the button says so.
    SendMessageW(BtnUpdateNow->Handle(), BCM_SETSHIELD, 0, TRUE);
  };
  OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };

  // Inset by one pixel on each side of the 370 x 256 black form, which leaves a thin black frame
  // around the popup.
  PnlBorder = Panel(this, this, "PnlBorder", clWhite, 1, 1, 368, 254);
  PnlHeader = Panel(this, PnlBorder, "PnlHeader", kHeaderColor, 0, 0, 368, 42);
  Header(this, PnlHeader, Img_IconTitle, ImgQuenvarlix, ExRedBottomLine);
  BtnClose = new TExAlphaControls(this);
  BtnClose->SetName("BtnClose");
  BtnClose->SetParent(PnlHeader);
  // 40 high in a strip of 42, so the red line in the last two pixels stays uncovered.
  BtnClose->SetBounds(368 - 26, 0, 26, 40);
  BtnClose->SetCursor(TCursor::crHandPoint);
  BtnClose->SetTransparentNormal(true);
  BtnClose->SetTransparentOver(true);
  BtnClose->SetShowImageOver(true);
  BtnClose->SetImageAlign(TImageAlign::iaCenterCenter);
  TPicture picture;
  LoadIcon(picture, "inf_close_normal");
  BtnClose->SetImage(picture);
  LoadIcon(picture, "inf_close_over");
  BtnClose->SetImageOver(picture);
  BtnClose->OnClick = [this](TObject*) { Close(); };

  PnlInformation = Panel(this, PnlBorder, "PnlInformation", clWhite, 0, 42, 368, 212);
  ImgSmile = new TImage(this);
  ImgSmile->SetName("ImgSmile");
  ImgSmile->SetParent(PnlInformation);
  ImgSmile->SetBounds(147, 17, 75, 75);
  LoadIcon(ImgSmile->Picture(), "update_smile");
  LblThereIsUpdate = Label<TLabel>(this, PnlInformation, "LblThereIsUpdate",
                                   "Harika! Bir güncelleme var.", 0, 96, 19);
  LblUpdateInformation = Label<TWordWrapLabel>(
      this, PnlInformation, "LblUpdateInformation",
      "Quenvarlix için yeni bir güncelleme bulundu, uygulamanın daha iyi çalışması ve yeni "
      "özelliklerden yararlanmak için güncellemeniz önerilir.",
      14, 127, 11, 0x555555);
  LblUpdateInformation->SetBounds(14, 127, 340, 50);
  LblVersionInfo = Label<TLabel>(this, PnlInformation, "LblVersionInfo",
                                 "Yeni sürüm numarası: (%d.%d.%d.%d)", 14, 189, 11);
  BtnUpdateNow = new TButton(this);
  BtnUpdateNow->SetName("BtnUpdateNow");
  BtnUpdateNow->SetParent(PnlInformation);
  BtnUpdateNow->SetBounds(240, 182, 119, 25);
  BtnUpdateNow->SetCaption("Hemen Güncelle");
  BtnUpdateNow->OnClick = [this](TObject* sender) { BtnUpdateNowClick(sender); };
  // Has to come last: it measures and fills labels created above.
  ChangeLang();
}

TUpdateNotification::~TUpdateNotification() {
  if (UpdateNotification == this) UpdateNotification = nullptr;
}

// The base class fills the parameters first, then they are adjusted. WS_EX_NOACTIVATE keeps a
// click on the popup from activating it, and without WS_EX_APPWINDOW it forces no taskbar button.
void TUpdateNotification::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  params.Parent = GetDesktopWindow();
}

void TUpdateNotification::ChangeLang() {
  if (Translating()) {
    ITranslationContainer* const containers[] = {PnlInformation};
    LangManager->AssignTranslationsToControls("UpdateNotification", containers);
  }
  // Centred under the face in whichever language.
  LblThereIsUpdate->SetLeft((PnlInformation->Width() - LblThereIsUpdate->Width()) / 2);
  // Translation covers the panel that holds the version label, so the numbers are written again
  // after it. In the constructor no version has been given yet; ShowUpdateNotification sets the
  // real one before Show.
  SetVersionInfo(FVersionInfo);
}

// Keeps a copy because a language change rebuilds the line from it and the update button takes its
// link from it.
void TUpdateNotification::SetVersionInfo(const TVersionControlInfo& versionInfo) {
  FVersionInfo = versionInfo;
  LblVersionInfo->SetCaption(FormatText(
      "%s: %d.%d.%d.%d", {NewVersionNumber, int(versionInfo.Major), int(versionInfo.Minor),
                          int(versionInfo.Build), int(versionInfo.ReBuild)}));
}

void TUpdateNotification::BtnUpdateNowClick(TObject*) {
  // One download window at a time. If DownloadUpdating refuses because another job runs, no window
  // is made and the popup stays for another click.
  if (UpdateDownloadForm) return;
  if (!UpdateManager) throw std::runtime_error("Update manager failed to start");
  // The link goes by reference to this popup's own field and is still read after the download
  // window's constructor has released the popup. That release must therefore stay deferred;
  // deleting the popup there would leave the reference dangling.
  DownloadUpdating(FVersionInfo.Link);
}

// --- TUpdateDownloadForm

TUpdateDownloadForm::TUpdateDownloadForm(TComponent* owner) : TForm(owner) {
  SetName("UpdateDownloadForm");
  BorderStyle = TFormBorderStyle::bsSingle;
  SetColor(clWhite);
  SetClientSize(459, 262);
  OnClose = [](TObject*, TCloseAction& action) {
    // Every way of closing passes here, including after a finished download. Stop also drops
    // reports still queued, so none arrives for a closed window.
    if (UpdateManager) UpdateManager->Stop();
    action = TCloseAction::caFree;
  };

  PnlTop = Panel(this, this, "PnlTop", kHeaderColor, 0, 0, 459, 56);
  Header(this, PnlTop, Img_IconTitle, ImgQuenvarlix, ExRedBottomLine);
  // Fills what the 56 pixel header and the 39 pixel foot leave of the height: 167.
  PnlMiddle = Panel(this, this, "PnlMiddle", clWhite, 0, 56, 459, 262 - 56 - 39);
  LblInformation = Label<TWordWrapLabel>(
      this, PnlMiddle, "LblInformation",
      "İndirme işlemi tamamlanıncaya kadar lütfen bekleyin, yükleme işlemi kısa sürede "
      "tamamlanacak.",
      24, 37 - 20, 13, kBlueGrey);
  LblInformation->SetBounds(24, 37 - 20, 410, 36);
  LblStatus = Label<TLabel>(this, PnlMiddle, "LblStatus", "Durum: %d (%%d)", 24, 80 - 16, 11);
  ProgressBarPercent = new TProgressBar(this);
  ProgressBarPercent->SetName("ProgressBarPercent");
  ProgressBarPercent->SetParent(PnlMiddle);
  ProgressBarPercent->SetBounds(24, 99 - 16, 410, 25);
  PnlBottom = Panel(this, this, "PnlBottom", kFootColor, 0, 262 - 39, 459, 39);
  Bevel1 = Panel(this, PnlBottom, "Bevel1", kBevelColor, 0, 0, 459, 1);
  BtnStop = new TButton(this);
  BtnStop->SetName("BtnStop");
  BtnStop->SetParent(PnlBottom);
  BtnStop->SetBounds(375, 8, 73, 25);
  BtnStop->SetCaption("Durdur");
  BtnStop->OnClick = [this](TObject*) { Close(); };

  ChangeLang();
  // The popup goes once its click handler, which made this window, has returned.
  if (UpdateNotification) UpdateNotification->Release();
}

TUpdateDownloadForm::~TUpdateDownloadForm() {
  // Clears the global only if it still points here, so a late destruction cannot wipe out the
  // pointer to a newer window.
  if (UpdateDownloadForm == this) UpdateDownloadForm = nullptr;
}

void TUpdateDownloadForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // Adjusted after the base call, since the centring below reads the size it filled in: a window
  // 480 wide on a screen of 1920 gets X = 720.
  params.Style &= ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  // Centred on the primary screen.
  params.X = (GetSystemMetrics(SM_CXSCREEN) - params.Width) / 2;
  params.Y = (GetSystemMetrics(SM_CYSCREEN) - params.Height) / 2;
}

void TUpdateDownloadForm::ChangeLang() {
  SetCaption(UpdateDownloadFormCaption);
  if (Translating()) {
    ITranslationContainer* const containers[] = {PnlMiddle, PnlBottom};
    LangManager->AssignTranslationsToControls("UpdateDownloadForm", containers);
  }
  ShowStatus();  // the design text is a pattern, never a status
}

// The signs of two counts choose the text: a negative FDownloaded means no progress has come yet,
// a negative FileSizeCount that the total is unknown. FileSizeStr is read only when
// OnDownloadBegin has set it.
void TUpdateDownloadForm::ShowStatus() {
  if (FDownloaded < 0)
    LblStatus->SetCaption(FormatText("%s: %s", {StatusStr, StatusUploading}));
  else if (FileSizeCount < 0)  // no size announced: what came so far
    LblStatus->SetCaption(
        FormatText("%s: %s - %s", {StatusStr, StatusUploading, FormatFileSize(FDownloaded)}));
  else
    LblStatus->SetCaption(
        FormatText("%s: %s - %s / %s",
                   {StatusStr, StatusUploading, FormatFileSize(FDownloaded), FileSizeStr}));
}

void TUpdateDownloadForm::OnDownloadBegin(TObject*, int64_t fileSize) {
  // Kept beyond the display: OnDownloadEnd passes it to the setup check as the expected size,
  // negative if none was announced.
  FileSizeCount = fileSize;
  FScale = 1;
  // Without an announced size the bar can only say that something goes on.
  ProgressBarPercent->SetMarquee(fileSize < 0);
  if (fileSize < 0) return;
  FileSizeStr = FormatFileSize(fileSize);
  while (fileSize / FScale > 0x7FFFFFFF) FScale *= 1024;
  // The bar takes an int, so larger sizes are shown in units of FScale bytes: 3 GiB exceeds
  // 0x7FFFFFFF once, FScale becomes 1024 and the maximum 3145728. OnDownloading must divide by the
  // same FScale.
  ProgressBarPercent->SetMax(int(fileSize / FScale));
  ProgressBarPercent->SetPosition(0);
}

// The size is the running total, not the bytes since the last report, so a skipped report loses
// nothing.
void TUpdateDownloadForm::OnDownloading(TObject*, int64_t downloadSize) {
  FDownloaded = downloadSize;
  ShowStatus();
  if (FileSizeCount >= 0) ProgressBarPercent->SetPosition(int(downloadSize / FScale));
}

void TUpdateDownloadForm::OnDownloadEnd(TObject*, const std::string& fileName) {
  const TSetupCheck check =
      VerifyAndStartSetup(fileName, FileSizeCount, UpdatePublisher, kSetupParameters);
  if (check != TSetupCheck::scStarted) {
    // Covers a failed start as well as a failed check, and comes before the message so the file is
    // not left there while the box is open.
    DeleteFileW(ToWide(fileName).c_str());  // refused: not left to be started by hand
    ShowError(SetupCheckText(check));
  }
  Close();
}

// A failed start has a text of its own, while the failed checks put their reason into the common
// SetupRefused sentence. A new TSetupCheck value needs a case here, because reason is dereferenced
// after the switch.
std::string SetupCheckText(TSetupCheck check) {
  const std::string* reason = nullptr;
  switch (check) {
    case TSetupCheck::scStarted:
      return {};
    case TSetupCheck::scStartFailed:
      return SetupStartFailed;
    case TSetupCheck::scCannotOpen:
      reason = &SetupCannotOpen;
      break;
    case TSetupCheck::scSizeMismatch:
      reason = &SetupSizeMismatch;
      break;
    case TSetupCheck::scNoSignature:
      reason = &SetupNotSigned;
      break;
    case TSetupCheck::scBadSignature:
      reason = &SetupBadSignature;
      break;
    case TSetupCheck::scUntrusted:
      reason = &SetupUntrusted;
      break;
    case TSetupCheck::scNotTimeValid:
      reason = &SetupNotTimeValid;
      break;
    case TSetupCheck::scOtherPublisher:
      reason = &SetupOtherPublisher;
      break;
  }
  return FormatText(SetupRefused, {*reason});
}

void TUpdateDownloadForm::OnDownloadError(TObject*, const std::string& str) {
  // RunDownload has tried to remove the partial file before this report, so only the message and
  // the closing remain.
  ShowError(SetupDownloadFailed + "\r\n" + str);
  Close();
}

void TUpdateDownloadForm::ShowError(const std::string& text) {
  // An installed OnMessageBox takes the place of the system's modal box.
  if (OnMessageBox) {
    OnMessageBox(text, FileErrorCaption);
    return;
  }
  // Without a window handle yet, the box is shown with no owner.
  MessageBoxW(HandleAllocated() ? Handle() : nullptr, ToWide(text).c_str(),
              ToWide(FileErrorCaption).c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace qv
