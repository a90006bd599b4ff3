#pragma once
// The program's hidden main window: the tray icon and its menu, the global hotkeys,
// a second instance's capture request, the language and display changes, and the
// one update check per start.

#include <windows.h>

#include <memory>

#include "app/main_form_dispatch.h"
#include "app/shell_windows_win.h"
#include "platform/graphics/dib_section_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/menus_win.h"
#include "platform/ui/timer_win.h"
#include "platform/ui/tray_icon_win.h"

namespace qv {

// The GIF capture screen cannot open for a submenu item without a monitor.
inline constexpr char GIFCaptureOpenError[] = "The GIF Capture screen can not be opened.";

class TMainForm : public TForm, private IHotkeyTargets {
 public:
  // `windows` are the later parts' windows; they outlive the form.
  TMainForm(TComponent* owner, IShellWindows& windows);
  ~TMainForm() override;
  std::string ClassName() const override { return "TMainForm"; }

  void ChangeLang();
  bool IsGIFCaptureOpen();
  void ShowSettings(uint8_t page);
  void BuildGIFCaptureMenu();
  void GIFCaptureMenuItemClick(TObject* sender);
  void UpdateSilentModCaption();
  // Hides the editor to the tray; it can be continued from there.
  void SetToTrayClick();

  bool IsContinue() const { return FIsContinue; }

  TTrayIcon* TrayIcon;
  TPopupMenu* PopupTray;
  TMenuItem* BtnNewVersion;
  TMenuItem* OpenImagesFolder;
  TMenuItem* N1;
  TMenuItem* CaptureGIF;
  TMenuItem* CaptureScreen;
  TMenuItem* N8;
  TMenuItem* BtnSilentMod;
  TMenuItem* BtnSilentModsOpen;
  TMenuItem* BtnContinue;
  TMenuItem* LinkHistory;
  TMenuItem* Settings2;
  TMenuItem* N5;
  TMenuItem* SelectUpload;
  TMenuItem* N7;
  TMenuItem* BtnCloseApplication;
  TTimer* TimerUpgrade;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;

 private:
  void FormCreate();
  void FormClose(TCloseAction& action);
  void PopupTrayPopup();
  void BtnSilentModClick();
  void BtnContinueClick();
  void WMDisplayChange(WPARAM wParam, LPARAM lParam);
  void ShowBalloon(const std::string& text);

  // IHotkeyTargets
  bool UploadInProgress() const override;
  IGIFCaptureScreen* GIFCaptureScreen() override { return FWindows.GIFCaptureScreen(); }
  void CaptureScreenClick() override;
  void InstantSave() override { FWindows.InstantSave(); }
  void InstantUpload() override { FWindows.InstantUpload(); }
  void CaptureGIFOnPrimaryMonitor() override;
  void TellUploadInProgress() override;

  IShellWindows& FWindows;
  bool FIsContinue = false;
  // The capture the instant save and upload work on.
  TDibSection NowBmp;
  HICON FTrayIconHandle = nullptr;
};

}  // namespace qv
