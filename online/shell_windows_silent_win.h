#pragma once
// The innermost of the main form's windows: the silent-mode list. It shows the list,
// gives each silent capture its row and re-translates it. Every other command belongs
// to the windows wrapped around it; one that reaches here (the editor's, before the
// overlay is attached) does nothing.

#include "app/shell_windows_win.h"

namespace qv {

class TComponent;
class TSilent;

class TSilentShellWindows final : public IShellWindows {
 public:
  // Makes the list, hidden; `owner` (the application) frees it.
  TSilent& CreateSilentList(TComponent* owner);
  TSilent* SilentList() const { return FList; }

  void ShowSilentList() override;
  void AddSilentObject(TSilentRec& rec) override;
  void ChangeLang() override;

  void CaptureScreenClick() override {}
  void InstantSave() override {}
  void InstantUpload() override {}
  void SelectUploadClick() override {}
  void CheckCompactToolbox() override {}
  IGIFCaptureScreen* GIFCaptureScreen() override { return nullptr; }
  void OpenGIFCaptureScreen(TMonitorsData&) override {}
  bool SettingsOpen() const override { return false; }
  void ShowSettings(uint8_t) override {}
  void CheckForUpdate() override {}
  void ShowNewVersion() override {}
  void OpenLink(const std::string&) override {}

 private:
  TSilent* FList = nullptr;
};

}  // namespace qv
