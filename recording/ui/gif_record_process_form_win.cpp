/*
 * Lists GIF jobs as rows in one borderless window, which AddProcessElement makes on demand. The
 * callbacks wired in the constructor report a job's start and end, and from them the title, the
 * row menu and the waiting state are kept in step. A close with jobs running goes through
 * BtnCloseClick, which notes the rows to wait for and hides the window, and then RowDone, which
 * closes it after the last of them. Menu commands find their row through the popup's Tag. GIFs
 * left in KeptGIFFolder come back as error rows through ShowKeptGIFs.
 */
#include "recording/ui/gif_record_process_form_win.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/app_globals.h"
#include "app/file_dialogs_win.h"
#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/shell_operations.h"
#include "app/shell_operations_win.h"
#include "online/link_history_win.h"
#include "online/upload_screen_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/ascii.h"
#include "platform/text/paths.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/clipboard_win.h"
#include "platform/ui/form_helpers_win.h"
#include "platform/ui/web_link.h"
#include "widgets/image_source_form_win.h"

namespace qv {

TGIFRecordProcessForm* GIFRecordProcessForm = nullptr;

namespace {

constexpr TColor kTitleColor = 15461355;  // $EBEBEB
constexpr int kClientWidth = 280, kClientHeight = 338;

// The same numbers serve as a menu item's Tag, which Popup_SavedMenuClick switches on, and as
// entries in a row's list of visible commands, so each must fit in a uint8_t.
enum TSavedMenuTag : intptr_t {
  smOpenFile = 1,
  smOpenLink = 2,
  smBrowsePath = 3,
  smShell = 4,
  smCopyLink = 5,
  smSaveAs = 6,
  smUpload = 7
};

// Throws when the file cannot be opened; an empty file gives an empty vector.
std::vector<uint8_t> ReadFileBytes(const std::string& file) {
  std::ifstream in(PathFromUtf8(file), std::ios::binary);
  if (!in) throw std::runtime_error(GlobalFileNotFound);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The answer decides whether saving moves or copies the file and whether an upload deletes it.
bool IsKeptGIF(const std::string& file) {
  return IsDeletablePath(file, KeptGIFFolder());
}

void Without(TVisiblityMenuItemTypes& items, uint8_t tag) {
  std::erase(items, tag);
}

// A failed row that has been saved or uploaded after all looks as a finished one does.
void ShowRescued(TProcessElement& row) {
  // Either image may be absent; the row then keeps the icon it has.
  if (ImageSourceForm && ImageSourceForm->Img_GrayGIFIcon && row.ObjectImage)
    row.ObjectImage->Picture().Assign(ImageSourceForm->Img_GrayGIFIcon->Picture());
}

TPicture CloseImage(uint32_t colour) {
  TDibSection pixels(16, 16);
  const TPixelView& v = pixels.View();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Both differences must be 0, so each diagonal is one pixel thick: column 3 gets rows 3 and
      // 12, column 12 gets rows 12 and 3, a 10 by 10 cross in the middle of the 16 by 16 image.
      const bool on = x >= 3 && x <= 12 && (std::abs(x - y) <= 0 || std::abs(x + y - 15) <= 0);
      v.Row(y)[x] = on ? colour : 0;
    }
  TPicture picture;
  picture.Assign(std::move(pixels));
  return picture;
}

}  // namespace

TGIFRecordProcessForm::TGIFRecordProcessForm(TComponent* owner) : TForm(owner) {
  SetName("GIFRecordProcessForm");
  BorderStyle = TFormBorderStyle::bsNone;
  FVisible = false;
  SetBounds(0, 0, kClientWidth, kClientHeight);
  SetColor(clBlack);

  PnlOuter = new TPanel(this);
  PnlOuter->SetParent(this);
  PnlOuter->SetBounds(0, 0, kClientWidth, kClientHeight);
  PnlOuter->SetColor(clBlack);
  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(PnlOuter);
  Panel2->SetBounds(1, 1, 278, 42);
  Panel2->SetColor(kTitleColor);
  Img_IconTitle = new TImage(this);
  Img_IconTitle->SetName("Img_IconTitle");
  Img_IconTitle->SetParent(Panel2);
  Img_IconTitle->SetBounds(17, 9, 24, 24);
  if (ImageSourceForm && ImageSourceForm->Img_BlueGIFIcon)
    Img_IconTitle->Picture().Assign(ImageSourceForm->Img_BlueGIFIcon->Picture());
  LblProcessing = new TLabel(this);
  LblProcessing->SetName("LblProcessing");
  LblProcessing->SetParent(Panel2);
  LblProcessing->Font().SetSize(11);  // 15 pixels
  LblProcessing->Font().SetColor(clBlack);
  // This caption stays when there is no LangManager, because ChangeLang then returns at once.
  LblProcessing->SetCaption("İşleniyor");
  LblProcessing->SetBounds(52, 12, LblProcessing->Width(), LblProcessing->Height());
  BtnClose = new TExAlphaControls(this);
  BtnClose->SetName("BtnClose");
  BtnClose->SetParent(Panel2);
  BtnClose->SetBounds(255, 7, 16, 16);
  BtnClose->SetImage(CloseImage(0xFF505050));
  BtnClose->SetImageOver(CloseImage(0xFF000000));
  BtnClose->SetOpacityImageOver(180);
  BtnClose->SetShowImageOver(true);
  BtnClose->SetActiveMouseOver(true);
  BtnClose->SetTransparentNormal(true);
  BtnClose->SetTransparentOver(true);
  BtnClose->SetCursor(TCursor::crHandPoint);
  BtnClose->OnClick = [this](TObject*) { BtnCloseClick(); };
  ExAlphaControls1 = new TExAlphaControls(this);
  ExAlphaControls1->SetName("ExAlphaControls1");
  ExAlphaControls1->SetParent(Panel2);
  ExAlphaControls1->SetBounds(0, 41, 278, 1);
  ExAlphaControls1->SetLeaveColor(kTitleColor);
  ExAlphaControls1->SetEndLeaveColor(kTitleColor);
  ItemBox = new TScrollBox(this);
  ItemBox->SetName("ItemBox");
  ItemBox->SetParent(PnlOuter);
  // The box runs from 43 to 337, which leaves one pixel of the black panel behind it as the lower
  // edge, as at the sides.
  ItemBox->SetBounds(1, 43, 278, kClientHeight - 44);
  ItemBox->SetColor(clWhite);

  Popup_SavedGIF = new TPopupMenu(this);
  Popup_SavedGIF->SetName("Popup_SavedGIF");
  // The order of the calls below is the order of the commands in the menu. The lambda keeps the
  // item's pointer, so one handler can tell by its Tag which command was chosen.
  auto item = [this](const char* name, intptr_t tag, const char* caption) {
    auto* i = new TMenuItem(this);
    i->SetName(name);
    i->Tag = tag;
    i->Caption = caption;
    i->OnClick = [this, i](TObject*) { Popup_SavedMenuClick(i); };
    Popup_SavedGIF->Items().Add(i);
    return i;
  };
  Menu_OpenFile = item("Menu_OpenFile", smOpenFile, "Dosyayı Aç");
  Menu_BrowsePath = item("Menu_BrowsePath", smBrowsePath, "Klasörde Göster");
  Menu_Shell = item("Menu_Shell", smShell, "Shell");
  Menu_SaveAs = item("Menu_SaveAs", smSaveAs, "Farklı Kaydet...");
  Menu_Upload = item("Menu_Upload", smUpload, "İnternete Yükle");
  Menu_OpenLink = item("Menu_OpenLink", smOpenLink, "Linki Aç");
  Menu_CopyLink = item("Menu_CopyLink", smCopyLink, "Linki Kopyala");
  // Each row has its own set of commands but all share this menu, so the row under the Tag sets
  // the visible items just before the menu opens.
  Popup_SavedGIF->OnPopup = [this](TObject*) {
    if (TProcessElement* row = MenuRow()) row->RefreshVisibility();
  };

  FProcessElements = std::make_unique<TProcessElement>();
  FProcessElements->OnHavePushed = [this](TObject*) { RefreshProcessingTitle(); };
  // A row gets the shared menu when its job pushes; rows made without a job must be given it by
  // hand, as ShowKeptGIFs does.
  FProcessElements->OnPushed = [this](TProcessElement*, TProcessElement* pushed) {
    if (pushed) pushed->PopupMenu = Popup_SavedGIF;
  };
  // The title is brought up to date first, since RowDone may close the window.
  FProcessElements->OnPushedClear = [this](TObject* row) {
    RefreshProcessingTitle();
    RowDone(static_cast<const TProcessElement*>(row));
  };
  FProcessElements->ContainerParent = ItemBox;

  OnShow = [this](TObject*) { PlaceFormNearTaskbar(Handle()); };
  // caFree makes the window delete itself after closing, and the destructor then clears the global
  // pointer, so the next job makes a new window.
  OnClose = [](TObject*, TCloseAction& action) {
    RestoreMainForm();
    action = TCloseAction::caFree;
  };
  // Comes last because it walks the panels and the menu made above.
  ChangeLang();
}

TGIFRecordProcessForm::~TGIFRecordProcessForm() {
  // The rows go first, while the menu, the scroll box and the lists that their callbacks use still
  // exist.
  FProcessElements.reset();
  if (GIFRecordProcessForm == this) GIFRecordProcessForm = nullptr;
}

void TGIFRecordProcessForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // WS_EX_NOACTIVATE keeps a click in this window from taking the focus from the program in use,
  // and without WS_EX_APPWINDOW no taskbar button is forced.
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  params.Parent = GetDesktopWindow();
}

void TGIFRecordProcessForm::ChangeLang() {
  if (!LangManager) return;
  ITranslationContainer* const containers[] = {this, PnlOuter, Panel2, Popup_SavedGIF};
  LangManager->AssignTranslationsToControls("GIFRecordProcessForm", containers);
  // The language file's caption is the busy one: the rows say which one is true.
  RefreshProcessingTitle();
}

void TGIFRecordProcessForm::RefreshProcessingTitle() {
  // With no rows the caption is left as it is. The null test also covers calls made before the
  // constructor creates the list or while the destructor takes it down.
  if (!FProcessElements || FProcessElements->ItemCount() == 0) return;
  bool busy = false;
  for (int i = 0; i < FProcessElements->ItemCount(); ++i)
    busy = busy || FProcessElements->GetItem(i)->IsPushed();
  LblProcessing->SetCaption(busy ? HaveProcessing : NoProcessing);
}

// A row counts as running while it has a cancel procedure, whereas the title goes by IsPushed.
std::vector<TProcessElement*> TGIFRecordProcessForm::RunningRows() const {
  std::vector<TProcessElement*> running;
  for (int i = 0; i < FProcessElements->ItemCount(); ++i)
    if (FProcessElements->GetItem(i)->IsAssignedCancelProc())
      running.push_back(FProcessElements->GetItem(i));
  return running;
}

bool TGIFRecordProcessForm::ConfirmClose() {
  if (ClosePrompt) return ClosePrompt(GIFCloseDuringJob);
  // No is the default button, so a stray Enter leaves the window and its jobs as they are.
  return MessageBoxW(Handle(), ToWide(GIFCloseDuringJob).c_str(), ToWide(WarningMsg).c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST) == IDYES;
}

// The old entry is erased before the new one goes in, so a row has at most one procedure; an empty
// one just removes it.
void TGIFRecordProcessForm::SetCloseJobProc(const TProcessElement* row, TCloseJobProc proc) {
  std::erase_if(FCloseJobProcs, [row](const auto& p) { return p.first == row; });
  if (proc) FCloseJobProcs.emplace_back(row, std::move(proc));
}

// Returns a copy, not a reference: a job may finish inside its own close procedure, and RowDone
// then erases the stored entry while that procedure is still running.
TGIFRecordProcessForm::TCloseJobProc TGIFRecordProcessForm::CloseJobProcOf(
    const TProcessElement* row) const {
  for (const auto& [r, proc] : FCloseJobProcs)
    if (r == row) return proc;
  return {};
}

void TGIFRecordProcessForm::BtnCloseClick() {
  // The question pumps messages, so the button can be clicked again while it is open; a second
  // click must neither ask again nor tell the jobs twice.
  if (FIsWaitDestroyingProcessForClose || FAskingToClose) return;
  if (RunningRows().empty()) {
    Close();
    return;
  }
  // A job is the user's work: the window does not go over it without a word.
  FAskingToClose = true;
  const bool close = ConfirmClose();
  FAskingToClose = false;
  if (!close) return;
  // The jobs ran on while the question was open.
  const std::vector<TProcessElement*> running = RunningRows();
  // Jobs that ended during the question did not close the window themselves, because RowDone acts
  // only on awaited rows and none were noted yet.
  if (running.empty()) {
    Close();
    return;
  }
  // Set first: a job may be done (and pop its row) inside its own close procedure.
  FIsWaitDestroyingProcessForClose = true;
  FAwaitedRows.assign(running.begin(), running.end());
  // Walks its own list because StopAwaiting and RowDone shrink FAwaitedRows meanwhile. With an
  // encode that answers true and an upload that answers false, one row stays awaited and the
  // window hides; if both answer false, none is left and the window stays in view.
  for (TProcessElement* row : running)
    if (const TCloseJobProc proc = CloseJobProcOf(row); proc && !proc()) StopAwaiting(row);
  // Out of sight at once; it closes when the jobs that go on are done.
  if (!FAwaitedRows.empty()) Hide();
}

// Returns false for a row that was not awaited. The waiting flag falls with the last row, which
// makes the close button work again.
bool TGIFRecordProcessForm::StopAwaiting(const TProcessElement* row) {
  if (std::erase(FAwaitedRows, row) == 0) return false;
  if (FAwaitedRows.empty()) FIsWaitDestroyingProcessForClose = false;
  return true;
}

void TGIFRecordProcessForm::RowDone(const TProcessElement* row) {
  SetCloseJobProc(row, {});
  // Ends here for a job that finished with no close pending, and for an awaited one while others
  // are still going.
  if (!StopAwaiting(row) || !FAwaitedRows.empty()) return;
  // A job that failed but kept its GIF leaves the row that saves or uploads it.
  if (row->ProcessType() == TProcessElementType::petError && !row->MenuItems().empty()) {
    // The waiting flag is already down at this point, so the window comes back with a working
    // close button.
    Show();
    return;
  }
  // Pop runs inside the job's own handlers, which still use the row: the window
  // (and every row with it) goes only once they have returned.
  Close();
}

// The Tag holds a row's address. It is compared with the rows in the list and returned only on a
// match, so it is not followed before that.
TProcessElement* TGIFRecordProcessForm::MenuRow() const {
  auto* row = reinterpret_cast<TProcessElement*>(Popup_SavedGIF->Tag);
  for (int i = 0; i < FProcessElements->ItemCount(); ++i)
    if (FProcessElements->GetItem(i) == row) return row;
  return nullptr;  // a stale tag: the row is not one of ours
}

void TGIFRecordProcessForm::Popup_SavedMenuClick(TMenuItem* item) {
  TProcessElement* row = MenuRow();
  if (!row) return;
  const std::string& file = row->FileName;
  switch (item->Tag) {
    case smOpenFile:
      if (!FileExists(file)) throw std::runtime_error(GlobalFileNotFound);
      if (!file.empty()) ExecuteFile(file);
      break;
    case smBrowsePath:
      if (!OpenFolderAndSelect(file))
        MessageBoxW(Handle(), ToWide(ErrorSelectFileInFolder).c_str(),
                    ToWide(GlobalErrorTitle).c_str(), MB_ICONERROR);
      break;
    case smShell: {
      const TPoint at = ScreenToClient(MessageCursorPos());
      ShowShellContextMenu(file, at.X, at.Y, Handle());
      break;
    }
    case smOpenLink:
      if (!row->Link.empty()) OpenLink(row->Link);
      break;
    case smCopyLink:
      // The link came from the server: only a web link reaches the clipboard.
      if (IsWebLink(row->Link)) SetClipboardText(row->Link, Handle());
      break;
    case smSaveAs:
      SaveRowFileAs(*row);
      break;
    case smUpload:
      UploadRowFile(*row);
      break;
  }
}

bool TGIFRecordProcessForm::HasRow(const TProcessElement* row) const {
  for (int i = 0; i < FProcessElements->ItemCount(); ++i)
    if (FProcessElements->GetItem(i) == row) return true;
  return false;
}

void TGIFRecordProcessForm::SaveRowFileAs(TProcessElement& row) {
  // A copy, because SetFileName below changes the row's own name.
  const std::string from = row.FileName;
  if (!FileExists(from)) throw std::runtime_error(GlobalFileNotFound);
  int filter = 1;
  std::string to;
  const std::string proposal = Utf8FromPath(PathFromUtf8(from).filename());
  if (!(SaveAsPrompt ? SaveAsPrompt(proposal, to)
                     : PromptForSaveFile(Handle(), "", proposal, "GIF|*.gif", filter, to)))
    return;
  // "clip" becomes "clip.gif", "clip.GIF" stays, and "clip.png" becomes "clip.png.gif". The length
  // test comes first because for a shorter name size() - 4 would wrap round and substr would
  // throw.
  if (to.size() < 4 || !SameTextAscii(std::string_view(to).substr(to.size() - 4), ".gif"))
    to += ".gif";
  // Choosing the row's own file, in whatever ASCII case, leaves file and row unchanged.
  if (SameTextAscii(to, from)) return;
  // A kept GIF moves to its new place; a saved one stays where it was saved too.
  const BOOL done = IsKeptGIF(from) ? MoveFileExW(ToWide(from).c_str(), ToWide(to).c_str(),
                                                  MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)
                                    : CopyFileW(ToWide(from).c_str(), ToWide(to).c_str(), FALSE);
  // Throws before the row is touched, so after a failure it still names the file it had and can be
  // saved again.
  if (!done) throw EOSError(GetLastError());
  // The file is in its new place by now; with the row gone, only the update of its display is
  // dropped.
  if (!HasRow(&row)) return;
  row.SetFileName(to);
  TVisiblityMenuItemTypes items = row.MenuItems();
  // Only the save command goes: a row that could still be uploaded keeps that command.
  Without(items, smSaveAs);
  row.SetVisibilityMenuItems(items);
  row.SetTitle(row.Link.empty() ? GIFSaved : GIFSavedAndUploaded);
  row.SetProcessType(TProcessElementType::petCompleted);
  row.SetFileSizeByte(GetFileSizeByName(to));
  ShowRescued(row);
}

void TGIFRecordProcessForm::UploadRowFile(TProcessElement& row) {
  if (UploadInProgress) return;  // one upload window at a time
  // Read before the upload starts, so a missing file throws here and no upload window opens.
  const std::vector<uint8_t> bytes = ReadFileBytes(row.FileName);
  std::string link;
  const bool linked =
      RowUploader ? RowUploader(bytes, link)
                  : UploadScreen(TApplication::Instance(), bytes, TUploadType::utGIF, &link, {});
  // The upload window pumps messages: this window may have closed meanwhile.
  if (!linked || !HasRow(&row)) return;
  row.Link = link;
  TVisiblityMenuItemTypes items = row.MenuItems();
  Without(items, smUpload);
  // A row already saved elsewhere has {1, 3, 4, 7} and ends with {2, 5, 1, 3, 4}. A kept one loses
  // its file below and is left with {2, 5}, the two link commands.
  items.insert(items.begin(), {smOpenLink, smCopyLink});
  // Worked out before the name is cleared, since the title and the size below depend on it.
  const bool saved = !IsKeptGIF(row.FileName);
  if (!saved) {
    // Online now, as an upload-only job leaves it: the kept copy has done its work.
    DeleteFileW(ToWide(row.FileName).c_str());
    row.FileName.clear();
    items = {smOpenLink, smCopyLink};
  }
  row.SetVisibilityMenuItems(items);
  row.SetTitle(saved ? GIFSavedAndUploaded : GIFUploaded);
  row.SetProcessType(TProcessElementType::petCompleted);
  row.SetFileSizeByte(saved ? GetFileSizeByName(row.FileName) : 0);
  ShowRescued(row);
}

std::string KeptGIFFolder() {
  // Not in the temp folder: disk clean-up empties that, and these wait for the user.
  const std::string appData = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true);
  return appData.empty() ? std::string() : JoinPath(appData, "Qvarlix\\Kept GIFs");
}

int ShowKeptGIFs() {
  const std::string folder = KeptGIFFolder();
  if (folder.empty()) return 0;
  std::vector<std::string> files;
  std::error_code error;
  // With the error code, a folder that does not exist yet gives an empty walk instead of an
  // exception, and the result is 0.
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder), error))
    if (entry.is_regular_file(error) &&
        SameTextAscii(Utf8FromPath(entry.path().extension()), ".gif"))
      files.push_back(Utf8FromPath(entry.path()));
  // A directory walk has no fixed order; sorting gives the rows the same order on each run.
  std::sort(files.begin(), files.end());
  const TPicture* icon = ImageSourceForm && ImageSourceForm->Img_GrayGIFAbortedIcon
                             ? &ImageSourceForm->Img_GrayGIFAbortedIcon->Picture()
                             : nullptr;
  for (const std::string& file : files) {
    TProcessElement* row =
        AddProcessElement(GIFKeptEarlier, icon, TProgressBarStyle::pbstNormal, 0, 0, 0);
    // No job pushes on these rows, so the menu is attached here. The global is set by now, because
    // AddProcessElement has made the window if there was none.
    row->PopupMenu = GIFRecordProcessForm->Popup_SavedGIF;
    // There is no link yet, so the two link commands are left out; UploadRowFile adds them.
    row->SetVisibilityMenuItems({smOpenFile, smBrowsePath, smShell, smSaveAs, smUpload});
    row->SetProcessType(TProcessElementType::petError);
    row->SetFileSizeByte(GetFileSizeByName(file));
    row->SetFileName(file);
  }
  return static_cast<int>(files.size());
}

TProcessElement* AddProcessElement(const std::string& title, const TPicture* iconImage,
                                   TProgressBarStyle progressStyle, int progressMax,
                                   int progressMin, int progress) {
  if (!GIFRecordProcessForm)
    GIFRecordProcessForm = new TGIFRecordProcessForm(TApplication::Instance());
  TProcessElement* row = GIFRecordProcessForm->ProcessElements().AddItem(
      title, iconImage, progressStyle, progressMax, progressMin, progress);
  // Lifts the window above other topmost ones without moving it, resizing it or giving it the
  // focus.
  if (GIFRecordProcessForm->Showing())
    SetWindowPos(GIFRecordProcessForm->Handle(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  else
    GIFRecordProcessForm->Show();
  return row;
}

}  // namespace qv
