#pragma once
// The main form's screenshot commands as far as the editor stands: the capture
// shows the overlay with its selection and the size and position badges over the
// capture area, Escape hides it; every other command goes on to the windows it wraps.

#include <functional>

#include "app/shell_windows_win.h"
#include "editor/attach_control_win.h"
#include "platform/ui/forms_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class TEditorShellWindows final : public IShellWindows {
 public:
  explicit TEditorShellWindows(IShellWindows& inner) : FInner(inner) {}

  // Puts the overlay on the main form once it exists; `setToTray` hides the editor.
  void Attach(TForm& mainForm, std::function<void()> setToTray);

  void CaptureScreenClick() override;
  void InstantSave() override { FInner.InstantSave(); }
  void InstantUpload() override { FInner.InstantUpload(); }
  void SelectUploadClick() override { FInner.SelectUploadClick(); }
  void CheckCompactToolbox() override { FInner.CheckCompactToolbox(); }
  IGIFCaptureScreen* GIFCaptureScreen() override { return FInner.GIFCaptureScreen(); }
  void OpenGIFCaptureScreen(TMonitorsData& monitor) override {
    FInner.OpenGIFCaptureScreen(monitor);
  }
  bool SettingsOpen() const override { return FInner.SettingsOpen(); }
  void ShowSettings(uint8_t page) override { FInner.ShowSettings(page); }
  void ShowSilentList() override { FInner.ShowSilentList(); }
  void CheckForUpdate() override { FInner.CheckForUpdate(); }
  void ShowNewVersion() override { FInner.ShowNewVersion(); }
  void OpenLink(const std::string& link) override { FInner.OpenLink(link); }
  void ChangeLang() override { FInner.ChangeLang(); }

  void ShowEditor();
  TAttachControl* AttachControl1 = nullptr;
  TSelective* Selective1 = nullptr;
  TExAlphaControls* ExPos = nullptr;
  TExAlphaControls* ExSize = nullptr;

 private:
  void AttachControl1KeyDown(uint16_t& key, TShiftState shift);
  void StartSizingMoving(TObject* sender);
  void EndSizingMoving();
  void Selective1SizePosChanged(int cx, int cy, int x, int y);
  void Selective1Visible(bool visible);

  IShellWindows& FInner;
  TForm* FMainForm = nullptr;
  std::function<void()> FSetToTray;
};

}  // namespace qv
