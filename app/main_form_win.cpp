/*
 * Drives the program from the tray. The constructor builds the menu, the tray icon and the update
 * timer, and then runs FormCreate, which loads the texts, registers the hotkeys and fills the GIF
 * submenu. After that, work arrives as menu and tray clicks or as messages in WndProc; both can
 * reach the same methods, such as CaptureScreenClick, and window work is handed to FWindows. The
 * monitor list and the texts are shared globals, so they have to be up to date before the submenu
 * is built from them.
 */
#include "app/main_form_win.h"

#include "app/app_globals.h"
#include "app/app_icon_win.h"
#include "app/command_line_win.h"
#include "app/hotkeys_win.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/monitors_win.h"
#include "app/settings_store.h"
#include "app/shell_operations_win.h"
#include "app/win_hotkey_edit_win.h"
#include "platform/text/ascii.h"
#include "platform/text/format.h"
#include "platform/ui/application_win.h"
#include "platform/ui/form_helpers_win.h"
#include "platform/ui/message_handlers_win.h"

namespace qv {

namespace {

// Items without a click handler are the separators, captioned "-", and CaptureGIF, which only
// carries a submenu.
TMenuItem* NewItem(TComponent* owner, TMenu& menu, const char* name, const char* caption,
                   TNotifyEvent onClick = {}) {
  auto* item = new TMenuItem(owner);
  item->SetName(name);
  item->Caption = caption;
  item->OnClick = std::move(onClick);
  menu.Items().Add(item);
  return item;
}

// The capture screen is refused for the item: reported through the platform's box.
[[noreturn]] void RaiseGIFCaptureOpenError() {
  throw std::runtime_error(GIFCaptureOpenError);
}

}  // namespace

// The comma expression makes the two message handler calls run before the TForm base is built; its
// last operand, owner, is what the base constructor receives.
TMainForm::TMainForm(TComponent* owner, IShellWindows& windows)
    : TForm((InstallMessageMulticast(), ClearMessageHandlers(), owner)), FWindows(windows) {
  // The overlay's handler comes first once the overlay exists; it has nothing to do yet.
  AddMessageHandlers({TMessageEvent{this, [](TMsg&, bool&) {}}});
  BorderStyle = TFormBorderStyle::bsNone;
  SetName("MainForm");

  PopupTray = new TPopupMenu(this);
  PopupTray->SetName("PopupTray");
  PopupTray->OnPopup = [this](TObject*) { PopupTrayPopup(); };
  BtnNewVersion = NewItem(this, *PopupTray, "BtnNewVersion", "Yeni Sürüm Mevcut", [this](TObject*) {
    if (UpgradeInfo.NewUpgrade) FWindows.ShowNewVersion();
  });
  BtnNewVersion->Default = true;
  // PopupTrayPopup sets this again from UpgradeInfo each time the menu opens.
  BtnNewVersion->Visible = false;
  OpenImagesFolder = NewItem(this, *PopupTray, "OpenImagesFolder", "Kayıt Klasörünü Aç",
                             [](TObject*) { ExecuteFile(SavePath); });
  N1 = NewItem(this, *PopupTray, "N1", "-");
  CaptureGIF = NewItem(this, *PopupTray, "CaptureGIF", "GIF Yakala");
  CaptureScreen = NewItem(this, *PopupTray, "CaptureScreen", "Ekran Görüntüsü Yakala",
                          [this](TObject*) { CaptureScreenClick(); });
  N8 = NewItem(this, *PopupTray, "N8", "-");
  BtnSilentMod = NewItem(this, *PopupTray, "BtnSilentMod", "Sessiz Modu Aç",
                         [this](TObject*) { BtnSilentModClick(); });
  BtnSilentModsOpen =
      NewItem(this, *PopupTray, "BtnSilentModsOpen", "Sessiz Modları Göster", [this](TObject*) {
        if (!UploadInProgress() && !IsGIFCaptureOpen()) {
          FWindows.ShowSilentList();
        }
      });
  BtnContinue = NewItem(this, *PopupTray, "BtnContinue", "Devam Et",
                        [this](TObject*) { BtnContinueClick(); });
  LinkHistory = NewItem(this, *PopupTray, "LinkHistory", "Link Geçmişi",
                        [this](TObject*) { ShowSettings(1); });
  Settings2 =
      NewItem(this, *PopupTray, "Settings2", "Ayarlar", [this](TObject*) { ShowSettings(0); });
  N5 = NewItem(this, *PopupTray, "N5", "-");
  SelectUpload = NewItem(this, *PopupTray, "SelectUpload", "Resim Seç ve Yükle",
                         [this](TObject*) { FWindows.SelectUploadClick(); });
  N7 = NewItem(this, *PopupTray, "N7", "-");
  BtnCloseApplication = NewItem(this, *PopupTray, "BtnCloseApplication", "Uygulamayı Kapat",
                                [](TObject*) { Application().Terminate(); });

  TrayIcon = new TTrayIcon(this);
  TrayIcon->SetName("TrayIcon");
  FTrayIconHandle = LoadAppIcon(GetSystemMetrics(SM_CXSMICON));
  TrayIcon->SetIcon(FTrayIconHandle);
  TrayIcon->SetHint("Quenvarlix");
  TrayIcon->Animate = true;
  TrayIcon->BalloonTitle = "Quenvarlix";
  TrayIcon->BalloonTimeout = 100000;
  TrayIcon->BalloonFlags = TBalloonFlags::bfInfo;
  TrayIcon->PopupMenu = PopupTray;
  // A double click captures the screen, the tool's everyday command.
  TrayIcon->OnDblClick = [this](TObject*) { CaptureScreenClick(); };

  TimerUpgrade = new TTimer(this);
  TimerUpgrade->SetEnabled(false);
  // Ten seconds in milliseconds, counted from FormCreate, which enables the timer as its last
  // step.
  TimerUpgrade->SetInterval(10000);
  TimerUpgrade->SetOnTimer([this](TObject*) {
    // Switched off at the first tick, or the check would repeat every ten seconds.
    TimerUpgrade->SetEnabled(false);
    FWindows.CheckForUpdate();
  });

  OnClose = [this](TObject*, TCloseAction& action) { FormClose(action); };
  OnShow = [](TObject*) { ShowWindow(Application().Handle(), SW_HIDE); };
  // Stays last: FormCreate uses the tray icon, menu items and timer created above.
  FormCreate();
}

TMainForm::~TMainForm() {
  RemoveMessageHandler(TMessageEvent{this, {}});
  // Cleared only while it still points here, so another form's registration would survive.
  if (AppMainForm == this) AppMainForm = nullptr;
  LangManager.reset();
  if (FTrayIconHandle) DestroyIcon(FTrayIconHandle);
}

void TMainForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle |= WS_EX_TOPMOST | WS_EX_APPWINDOW | WS_EX_COMPOSITED;
}

void TMainForm::FormCreate() {
  // Comes first, so that the balloon, the silent mode caption and the monitor captions below use
  // the loaded texts.
  ChangeLang();
  FIsContinue = false;
  TrayIcon->SetVisible(true);
  if (IsSilentStartParameter(FirstCommandLineParameter())) {
    ShowBalloon(FormatText(BalloonDesc, {HotkeyDisplayText(HKeyTakeScrShot)}));
  }
  FWindows.CheckCompactToolbox();
  HotkeyWindow = Handle();
  AppMainForm = this;
  RegisterHotkeys(CheckTakeScrShot, CheckNowScrSave, CheckNowGetScrLink, CheckHKeyGIFCapture,
                  CheckHKeyGIFStopAndSave, CheckHKeyGIFPauseAndResume);
  UpdateSilentModCaption();
  BuildGIFCaptureMenu();
  RegisterNotifyWindow(reinterpret_cast<intptr_t>(Handle()));
  TimerUpgrade->SetEnabled(true);
}

void TMainForm::ChangeLang() {
  // Without a language manager or code the current texts stay, yet FWindows still gets its call
  // below.
  if (LangManager && !IsBlank(LangCode)) {
    ITranslationContainer* const containers[] = {PopupTray};
    LangManager->AssignTranslationsToControls("MainForm", containers);
    LoadMessageTexts(*LangManager);
    // The file's row is the switch-on text: the item says what a click does now.
    UpdateSilentModCaption();
  }
  FWindows.ChangeLang();
}

bool TMainForm::IsGIFCaptureOpen() {
  return FWindows.GIFCaptureScreen() != nullptr;
}

bool TMainForm::UploadInProgress() const {
  // The qv:: prefix picks the global flag; the bare name would mean this member function itself.
  return qv::UploadInProgress;
}

void TMainForm::ShowSettings(uint8_t page) {
  if (FWindows.SettingsOpen() || UploadInProgress()) return;
  FWindows.ShowSettings(page);
}

void TMainForm::UpdateSilentModCaption() {
  BtnSilentMod->Caption = SilentMode ? SilentModOff : SilentModOn;
}

void TMainForm::BtnSilentModClick() {
  SilentMode = !SilentMode;
  UpdateSilentModCaption();
  if (SilentMode) ShowBalloon(SilentBalloon);
}

void TMainForm::ShowBalloon(const std::string& text) {
  TrayIcon->BalloonHint = text;
  TrayIcon->ShowBalloonHint();
}

void TMainForm::PopupTrayPopup() {
  BtnContinue->Enabled = FIsContinue;
  BtnNewVersion->Visible = UpgradeInfo.NewUpgrade;
}

void TMainForm::SetToTrayClick() {
  // Nothing in this form clears it after FormCreate, so once the editor was hidden, BtnContinue
  // stays enabled.
  FIsContinue = true;
  Hide();
}

void TMainForm::FormClose(TCloseAction& action) {
  // caNone refuses the close, so closing the editor only hides it and the tray icon and hotkeys
  // keep working.
  action = TCloseAction::caNone;
  SetToTrayClick();
}

void TMainForm::BtnContinueClick() {
  // Over the whole capture area: a maximized borderless window would cover one monitor.
  if (!Visible() || IsIconic(Handle())) {
    // Restoring comes before the bounds, since it puts back the window's earlier size and position
    // and would undo them.
    ShowWindow(Handle(), SW_RESTORE);
    SetBounds(CaptureAreaLeft, CaptureAreaTop, CaptureAreaWidth, CaptureAreaHeight);
  }
  Show();
}

void TMainForm::CaptureScreenClick() {
  FWindows.CaptureScreenClick();
}

// Rebuilds the whole submenu from the current monitor list; without a list it ends up empty. With
// DisplayStr "Ekran" and monitors numbered 1 and 2, the items read "Ekran 1" and "Ekran 2" and
// carry the tags 1 and 2.
void TMainForm::BuildGIFCaptureMenu() {
  CaptureGIF->Clear();
  std::vector<int> numbers;
  if (Monitors) {
    for (const std::unique_ptr<TMonitorsData>& monitor : Monitors->Data) {
      numbers.push_back(monitor->Index);
    }
  }
  size_t index = 0;
  for (const TGIFMenuEntry& entry : GIFCaptureMenuEntries(numbers, DisplayStr)) {
    auto* item = new TMenuItem(this);
    item->Caption = entry.Caption;
    item->Tag = entry.MonitorNumber;
    item->OnClick = [this](TObject* sender) { GIFCaptureMenuItemClick(sender); };
    CaptureGIF->Insert(index++, item);
  }
}

void TMainForm::GIFCaptureMenuItemClick(TObject* sender) {
  // Does nothing while a GIF capture is open or the editor is visible; the hotkey path comes
  // through here too and obeys the same rule.
  if (IsGIFCaptureOpen() || Visible()) return;
  auto* item = dynamic_cast<TMenuItem*>(sender);
  // The item names its monitor by number: the records change with every display change.
  TMonitorsData* monitor = nullptr;
  if (item != nullptr && Monitors) {
    for (const std::unique_ptr<TMonitorsData>& m : Monitors->Data) {
      if (m->Index == item->Tag) {
        monitor = m.get();
        break;
      }
    }
  }
  // Reached when the sender is no menu item, there is no monitor list, or no monitor has the
  // item's number, for example tag 2 when only monitor 1 is left.
  if (monitor == nullptr) RaiseGIFCaptureOpenError();
  FWindows.OpenGIFCaptureScreen(*monitor);
}

void TMainForm::TellUploadInProgress() {
  ShowBalloon(UploadBusyBalloon);
}

// Works through the primary monitor's submenu item, so the hotkey gets the same checks as a click.
// With no monitor list, primary monitor or matching item it quietly does nothing.
void TMainForm::CaptureGIFOnPrimaryMonitor() {
  if (!Monitors) return;
  for (const std::unique_ptr<TMonitorsData>& monitor : Monitors->Data) {
    if ((monitor->MonitorInfoEx.dwFlags & MONITORINFOF_PRIMARY) == 0) continue;
    for (size_t i = 0; i < CaptureGIF->Count(); ++i) {
      if (CaptureGIF->Items(i)->Tag == monitor->Index) {
        GIFCaptureMenuItemClick(CaptureGIF->Items(i));
        return;
      }
    }
    return;
  }
}

// The monitor list is refreshed before the submenu is rebuilt from it, and the other forms are
// told only after the list, bounds and primary area have been updated.
void TMainForm::WMDisplayChange(WPARAM wParam, LPARAM lParam) {
  RefreshMonitorList();
  CheckMonitorLayoutFile(SettingsFolder);
  CalcSelectedMonitorsBounds();
  GetPrimaryMonitorArea();
  // The old items named monitors of the old list.
  BuildGIFCaptureMenu();
  PostMessageToAllForms(WM_DISPLAY_CHANGED_APP, wParam, lParam);
  FWindows.CheckCompactToolbox();
  // An open editor still covers the old layout, so it is hidden and the screen captured anew.
  if (Visible()) {
    SetToTrayClick();
    CaptureScreenClick();
  }
}

// Cases that return consume the message; WM_DISPLAYCHANGE breaks instead, so the base class also
// gets it after the form's own work.
void TMainForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_CAPTURE_REQUEST:
      // A second start while a modal form is open: that form keeps the program.
      if (!TForm::ModalForm()) CaptureScreenClick();
      return;
    case WM_LANGUAGE_CHANGED:
      ChangeLang();
      return;
    case WM_DISPLAYCHANGE:
      WMDisplayChange(message.WParam, message.LParam);
      break;
    case WM_HOTKEY:
      // An identifier that matches no atom gives no hotkey, and the message is then dropped.
      if (std::optional<THotkeyId> hotkey =
              HotkeyOfAtom(static_cast<uint32_t>(message.WParam), HotkeyAtoms)) {
        DispatchHotkey(*hotkey, *this);
      }
      return;
    default:
      break;
  }
  TForm::WndProc(message);
}

}  // namespace qv
