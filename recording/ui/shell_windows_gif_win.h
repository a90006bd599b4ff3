#pragma once
// The main form's windows with the GIF capture screen in place: the tray's GIF
// submenu and the GIF hotkeys open it on their monitor, and the stop and pause
// hotkeys reach its recorder; every other command goes on to the windows it wraps.

#include "app/shell_windows_win.h"

namespace qv {

class TGIFShellWindows final : public IShellWindows {
 public:
  // Removes the frames folders that an earlier run left behind.
  explicit TGIFShellWindows(IShellWindows& inner);

  void CaptureScreenClick() override { FInner.CaptureScreenClick(); }
  void InstantSave() override { FInner.InstantSave(); }
  void InstantUpload() override { FInner.InstantUpload(); }
  void SelectUploadClick() override { FInner.SelectUploadClick(); }
  void CheckCompactToolbox() override { FInner.CheckCompactToolbox(); }
  IGIFCaptureScreen* GIFCaptureScreen() override;
  void OpenGIFCaptureScreen(TMonitorsData& monitor) override;
  bool SettingsOpen() const override { return FInner.SettingsOpen(); }
  void ShowSettings(uint8_t page) override { FInner.ShowSettings(page); }
  void ShowSilentList() override { FInner.ShowSilentList(); }
  void AddSilentObject(TSilentRec& rec) override { FInner.AddSilentObject(rec); }
  void CheckForUpdate() override { FInner.CheckForUpdate(); }
  void ShowNewVersion() override { FInner.ShowNewVersion(); }
  void OpenLink(const std::string& link) override { FInner.OpenLink(link); }
  void ChangeLang() override;

 private:
  IShellWindows& FInner;
};

}  // namespace qv
