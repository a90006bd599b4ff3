#pragma once
// The main form's screenshot commands: the capture shows the overlay with its
// selection and badges over the capture area; keys choose tools and copy, save or
// upload the selection or the whole capture; the instant save and upload hotkeys
// and the upload of a chosen image file. Every other command goes on to the
// windows it wraps.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_windows_win.h"
#include "app/silent_items.h"
#include "editor/attach_control_win.h"
#include "editor/draw_toolbox_win.h"
#include "online/upload_screen.h"
#include "platform/ui/forms_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class TEditorShellWindows final : public IShellWindows {
 public:
  explicit TEditorShellWindows(IShellWindows& inner) : FInner(inner) {}

  // Puts the overlay on the main form once it exists; `setToTray` hides the editor.
  void Attach(TForm& mainForm, std::function<void()> setToTray);

  void CaptureScreenClick() override;
  void InstantSave() override;
  void InstantUpload() override;
  void SelectUploadClick() override;
  // At creation and after a display change: a tool box too high for the monitor
  // goes compact.
  void CheckCompactToolbox() override;
  IGIFCaptureScreen* GIFCaptureScreen() override { return FInner.GIFCaptureScreen(); }
  void OpenGIFCaptureScreen(TMonitorsData& monitor) override {
    FInner.OpenGIFCaptureScreen(monitor);
  }
  bool SettingsOpen() const override { return FInner.SettingsOpen(); }
  void ShowSettings(uint8_t page) override { FInner.ShowSettings(page); }
  void ShowSilentList() override { FInner.ShowSilentList(); }
  void AddSilentObject(TSilentRec& rec) override { FInner.AddSilentObject(rec); }
  void CheckForUpdate() override { FInner.CheckForUpdate(); }
  void ShowNewVersion() override { FInner.ShowNewVersion(); }
  void OpenLink(const std::string& link) override { FInner.OpenLink(link); }
  // The tool box and the overlay's menus, then the windows it wraps.
  void ChangeLang() override;

  void ShowEditor();
  // A silent capture in the editor again, with the windows it listed for snapping.
  void ShowSilent(TSilentRec& rec);
  // The rectangle of the capture (its pixels) with the objects over it.
  void CopyToClipboard(float x, float y, float w, float h);
  // True when a file was written; false when the dialog was cancelled. A failure
  // throws, and the editor stays as it is.
  bool SavePicture(const std::string& title, float x, float y, float w, float h);
  bool UploadScreen(const std::vector<uint8_t>& mem, TUploadType uploadType,
                    std::string* receivedLink = nullptr);
  void SaveSelected();
  void SaveEntirely();
  void UploadSelected();
  void UploadEntirely();
  void FullSelective();
  // The size and position dialog for the selection; its values are applied only
  // when Apply passed.
  void SetSizePos();
  // As a tool button does: presses go to the overlay for drawing, or with the
  // selection tool to the objects and the selection again.
  void SelectTool(TEnumDrawingControl tool);
  void HideToolbox();
  void RestoreToolbox();
  void SetToolboxVisible(bool visible);

  TAttachControl* AttachControl1 = nullptr;
  TSelective* Selective1 = nullptr;
  TExAlphaControls* ExPos = nullptr;
  TExAlphaControls* ExSize = nullptr;
  TExAlphaControls* ExUpload = nullptr;
  TExAlphaControls* ExSave = nullptr;
  std::unique_ptr<TDrawToolbox> Toolbox;
  // The overlay's and the selection's menu.
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem *CopySelected = nullptr, *UploadSelectedItem = nullptr, *CloseSelectiveItem = nullptr;
  // The settings dialog on a page, as the main form opens it: the windows outside
  // this layer hold it.
  std::function<void(uint8_t page)> OnShowSettings;
  // "Select an area" beside the cursor while nothing is selected or drawn.
  TExAlphaControls* ExSelect = nullptr;
  bool DrawToolBoxVisible = true;

 private:
  // Runs a screen copy; one the system refuses is told in a box and gives false.
  bool ScreenCopied(const std::function<void()>& copy);
  void AttachControl1KeyDown(uint16_t& key, TShiftState shift);
  void AttachControl1KeyUp();
  void ControlStartSizingMoving(TObject* sender, bool sizing);
  void ControlEndSizingMoving(TObject* sender, bool sizing);
  void Selective1SizePosChanged(int cx, int cy, int x, int y);
  // Again for the selection as it is: the tool box came, went or changed its width.
  void PlaceBadges();
  void Selective1Visible(bool visible);
  void SelectionFoundWindow();
  void SetAlphaChildrenEnabled(bool enabled, bool withBadges);
  TExAlphaControls* NewBadge(const char* name, int width);
  void ToolButtonClick(const TToolButtonSpec& button);
  void MakePopupMenu1();
  void TakeFirstSnapshot();
  void TranslateEditor();
  void AttachControl1MouseMove(int x, int y);

  IShellWindows& FInner;
  TForm* FMainForm = nullptr;
  std::function<void()> FSetToTray;
  bool IsPressCtrlOrShift = false;
  bool IsPressCtrl = false;
  bool EndSizingMoving = true;
};

}  // namespace qv
