#pragma once
// The main form's windows with the online part's link opening, the update check and
// the settings dialog (whose Links page and update link it serves) in place; every other command
// goes on to the windows it wraps.

#include "app/shell_windows_win.h"
#include "online/control_pnl_links_win.h"
#include "online/control_pnl_updates_win.h"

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
  bool SettingsOpen() const override;
  void ShowSettings(uint8_t page) override;
  void ShowSilentList() override { FInner.ShowSilentList(); }
  void AddSilentObject(TSilentRec& rec) override { FInner.AddSilentObject(rec); }
  void CheckForUpdate() override;
  void ShowNewVersion() override;
  void OpenLink(const std::string& link) override;
  void ChangeLang() override;

 private:
  IShellWindows& FInner;
  TControlPnlLinks FLinks;
  TControlPnlUpdates FUpdates;
};

}  // namespace qv
