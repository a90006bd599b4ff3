#pragma once
// The main form's windows with the link opening and the update check of the online
// part in place; every other command goes on to the windows it wraps.

#include "app/shell_windows_win.h"

namespace qv {

class TOnlineShellWindows final : public IShellWindows {
 public:
  explicit TOnlineShellWindows(IShellWindows& inner) : FInner(inner) {}

  void CaptureScreenClick() override { FInner.CaptureScreenClick(); }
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
  void CheckForUpdate() override;
  void ShowNewVersion() override;
  void OpenLink(const std::string& link) override;
  void ChangeLang() override;

 private:
  IShellWindows& FInner;
};

}  // namespace qv
