#pragma once
// The settings dialog: its pages General, Links, Custom settings, GIF, Monitors
// and About, loaded from the settings and the registry, checked and saved by OK.
// While it is open the global hotkeys are off; they come back on every path.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/control_pnl.h"
#include "app/win_hotkey_edit_win.h"
#include "platform/graphics/gdiplus_win.h"
#include "platform/ui/dialog_controls_win.h"
#include "platform/ui/edit_grid_win.h"
#include "platform/ui/hint_window_win.h"
#include "platform/ui/menus_win.h"
#include "platform/ui/page_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"
#include "widgets/loading_animation_win.h"
#include "widgets/qz_link_label_win.h"

namespace qv {

struct TMonitorsData;

// Every check box of the dialog: its width follows its caption, so that a
// translated caption always fits.
class TCheckbox : public TCheckBox {
 public:
  explicit TCheckbox(TComponent* owner) : TCheckBox(owner) {}
  std::string ClassName() const override { return "TCheckbox"; }

 protected:
  void TextChanged() override;
};

// A monitor tile of the Monitors page: the monitor's picture under its check box.
// Its Hint (the resolution, and whether it is the primary monitor) shows in `hints`
// under the mouse.
class TMonitorTileImage : public TPanel {
 public:
  TMonitorTileImage(TComponent* owner, THintWindow& hints) : TPanel(owner), FHints(hints) {}
  ~TMonitorTileImage() override { FHints.ControlGone(*this); }
  std::string ClassName() const override { return "TMonitorTileImage"; }
  TPicture& Picture() { return FPicture; }

  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

 protected:
  void PaintWindow(HDC dc, const RECT& area) override;

 private:
  THintWindow& FHints;
  TPicture FPicture;
};

// The desktop's wallpaper, or 20 x 20 opaque black when there is none or it cannot
// be read.
std::unique_ptr<Gdiplus::Bitmap> LoadWallpaper();
// A tile's picture: the wallpaper stretched to width x height with the monitor's
// number, white outlined in black, 7 pixels from the bottom-right corner.
void DrawMonitorTile(Gdiplus::Image& wallpaper, int width, int height, int number,
                     TPicture& target);

enum TControlPnlPage : uint8_t {
  cpGeneral,
  cpLinks,
  cpAbout,
  cpCustomSettings,
  cpGIFSettings,
  cpMonitors
};

class TControlPnl : public TDialogForm {
 public:
  // Throws when a page cannot be built (the save folder cannot be made, the link
  // history's folder fails); the caller's hotkey guard puts the hotkeys back.
  // Without `updates` the footer offers no update check.
  TControlPnl(TComponent* owner, IControlPnlLinks& links, IControlPnlUpdates* updates = nullptr);
  ~TControlPnl() override;
  std::string ClassName() const override { return "TControlPnl"; }

  void SelectPage(uint8_t page);
  bool SavedForm = false;

  // The message boxes of the dialog; tests answer them here (the result is the
  // button: IDOK, IDYES, IDNO).
  std::function<int(const std::string& text, const std::string& caption, UINT flags)> OnMessageBox;

  void BtnOKClick();
  // The folder browser rooted at "C:\"; the chosen folder becomes SaveFolder().
  void BtnBrowseDirClick();
  const std::string& SaveFolder() const { return SaveFolder_; }
  void BtnCancelClick();
  void LblUpgradeClick();

  // --- Frame.
  TPanel* PnlMenu;
  std::vector<TExAlphaControls*> PageButtons;  // BtnGeneric ... BtnAbout
  TPanel* ActiveSymbol;
  TPageControl* PageControl;
  TTabSheet* TbGeneral;
  TTabSheet* TbLinks;
  TTabSheet* TbAbout;
  TTabSheet* TbCustomSettings;
  TTabSheet* TbGIFSettings;
  TTabSheet* TbMonitors;
  TPanel* PnlFoot;
  TQzLinkLabel* LblUpgrade;
  TLoadingAnimation* UpGif;
  TButton* BtnOK;
  TButton* BtnCancel;

  // --- General.
  TPanel* PnlGeneral;
  TGroupBox* GrpLang;
  TComboBox* ComboBoxEx1;
  TGroupBox* GrpShortCut;
  TCheckbox* CheckTakeScrShot;
  TWinHotkeyEdit* HKeyTakeScrShot;
  TCheckbox* CheckNowScrSave;
  TWinHotkeyEdit* HKeyNowScrSave;
  TCheckbox* CheckNowGetScrLink;
  TWinHotkeyEdit* HKeyNowGetScrLink;
  TGroupBox* GrpFileSave;
  TCheckbox* CheckAskAlwaysSavePath;
  TEdit* EdtFolderPath;
  TButton* BtnBrowseFolder;
  TButton* BtnOpenBrowse;
  TComboBox* CmbDefaultFilter;

  // --- Custom settings.
  TPanel* PnlCustomSettings;
  TCheckbox* CheckStartupWin;
  TCheckbox* StartSilentMod;
  TCheckbox* CheckMouseShow;
  TCheckbox* CheckAfterGetLink;
  TCheckbox* CheckCopyLink;
  TCheckbox* CheckCloseLinkWindow;
  TCheckbox* CheckAfterGetOpenLink;
  TCheckbox* CheckNotLinkSave;
  TCheckbox* CheckAddDateInf;
  TCheckbox* CheckAddTimeInf;
  TCheckbox* CheckPlaySound;
  TCheckbox* CheckOpenLink;
  TComboBox* BrowserComboEx;
  TComboBox* cmbFileType;
  TTrackBar* trkJpegQual;
  TEdit* EdtJpgQual;

  // --- GIF.
  TPanel* PnlGIFSettings;
  TGroupBox* GrpPreDefination;
  TCheckbox* CheckSaveGIF;
  TCheckbox* CheckUploadGIF;
  TGroupBox* GrpGIFShortCut;
  TCheckbox* CheckHKeyGIFCapture;
  TWinHotkeyEdit* HKeyGIFCapture;
  TCheckbox* CheckHKeyGIFStopAndSave;
  TWinHotkeyEdit* HKeyGIFStopAndSave;
  TCheckbox* CheckHKeyGIFPauseAndResume;
  TWinHotkeyEdit* HKeyGIFPauseAndResume;
  TCheckbox* CheckUseColorQuantizationAndDithering;
  TImage* ImgInformationQuantizationAndDithering;
  TCheckbox* CheckRemoveDuplicateFrames;
  TImage* ImgInformationRemoveDuplicateFrame;
  TCheckbox* CheckUseCountDown;
  TCheckbox* CheckGIFMouseShow;
  TCheckbox* CheckLoopedGIFAnimation;
  TCheckbox* CheckInfinityGIFLoop;
  TLabel* LblGIFLoopCount;
  TEdit* SpinGIFLoopCount;
  TUpDown* SpinGIFLoopCountArrows;
  TLabel* LblGifDitherMode;
  TComboBox* cmbDitherMode;
  TLabel* LblGifColorReductionMode;
  TComboBox* cmbColorReduction;
  TComboBox* cmbGIFOutputSize;
  TComboBox* cmbGIFFilters;
  TComboBox* cmbGIFFPS;
  TEdit* SpinRecordTime;
  TUpDown* SpinRecordTimeArrows;
  TPanel* FrameColor;
  TButton* FrameColorBtn;

  // --- Links.
  TEditGrid* LinkGrid;
  TPopupMenu* PopupLinks;
  TMenuItem* OpenLink;
  TMenuItem* DeleteLink;
  TMenuItem* DeleteLinkFromServer;
  TMenuItem* CopyLink;
  // Over the grid while a deletion on the host runs; Cancel ends it.
  TPanel* PnlLinkDelete;
  TLoadingAnimation* LinkDeleteGif;
  TLabel* LblLinkDelete;
  TButton* BtnLinkDeleteCancel;  // ends the running delete only, not the dialog

  // --- Monitors.
  TPanel* PnlDisplays;
  TPanel* PnlShowDisplay;
  TLabel* ImgMonBack;  // windowless: always under the tiles
  TPopupMenu* PopupImageMons;
  TMenuItem* mnuIdentifyMons;
  std::vector<TMonitorTileImage*> ImageMons;  // the monitor tiles, in monitor order
  std::vector<TCheckbox*> MonitorChecks;
  THintWindow* MonitorHints;  // the tiles' hints

  // --- About.
  TPanel* pnlBottomAbout;
  TQzLinkLabel* LblLink;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;

 private:
  void BuildFrame();
  void BuildGeneral();
  void BuildCustomSettings();
  void BuildGIFSettings();
  void BuildLinks();
  void BuildMonitors();
  void BuildAbout();

  void FormCreate();
  void FormShow();
  void LoadGIFSettings();
  void ReadLanguageList();
  void FillBrowserCombo();
  void DrawBrowserItem(int index, HDC dc, const TRect& rect, UINT state);
  void LoadLinkHistory();
  void BuildMonitorMap();
  void HighlightMonitorTile(TMonitorTileImage* tile);
  void MoveActiveSymbol(TExAlphaControls* button);
  void AdjustInformationControlByCaption();
  void ApplyDependentStates();
  int ShowBox(const std::string& text, const std::string& caption, UINT flags);
  bool Refuse(const std::string& message);
  void SaveEditedLinkTitle(int row, const std::string& title);
  void DeleteLinkClick();
  void DeleteLinkFromServerClick();
  void SetLinkDeleteBusy(bool on);
  void BtnBrowseFolderClick();
  void FrameColorBtnClick();
  void UpdateCheckNewVersion(const TUpgradeInfo& version);
  void UpdateCheckNoUpdates();
  void UpdateCheckFailed(const std::string& reason);
  void SetUpdateAnimation(bool on);

  IControlPnlLinks& FLinks;
  IControlPnlUpdates* FUpdates;
  // The update check's reports may come after the dialog has gone; they hold this
  // weakly and are dropped then.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  std::string SaveFolder_;
  std::string SavePath_;
  bool ChangedCurr = false;
  bool IsDisplayChange = false;
  TInstalledBrowserList BrowserList;
  std::vector<std::unique_ptr<TPicture>> FBrowserIcons;  // by BrowserImageNames' index
  std::vector<std::string> FDeleteHashes;                // of the grid's rows
  bool FDeletingOnHost = false;
  bool FLinkDeleteCancelled = false;
  std::string FLinkHistoryError;  // why the history could not be read, until told
  TColor FFrameColor = clNone;
};

// Opens the dialog modally on a page unless it is open already. The global hotkeys
// are off while it is; Cancel, closing, and a dialog that cannot be built or
// shown all put the previous ones back, OK registers the new ones.
void ShowControlPnl(uint8_t page, IControlPnlLinks& links, IControlPnlUpdates* updates = nullptr);
bool ControlPnlOpen();

}  // namespace qv
