#pragma once
// The windows under a decorator of the main form's windows in tests: every command
// does nothing, and the silent captures handed down are kept in order.

#include <vector>

#include "app/shell_windows_win.h"

namespace qv::test {

class TShellWindowsDouble final : public IShellWindows {
 public:
  void CaptureScreenClick() override {}
  void InstantSave() override {}
  void InstantUpload() override {}
  void SelectUploadClick() override {}
  void CheckCompactToolbox() override {}
  IGIFCaptureScreen* GIFCaptureScreen() override { return nullptr; }
  void OpenGIFCaptureScreen(TMonitorsData&) override {}
  bool SettingsOpen() const override { return false; }
  void ShowSettings(uint8_t) override {}
  void ShowSilentList() override {}
  void AddSilentObject(TSilentRec& rec) override { SilentAdded.push_back(&rec); }
  void CheckForUpdate() override {}
  void ShowNewVersion() override {}
  void OpenLink(const std::string&) override {}
  void ChangeLang() override {}

  std::vector<TSilentRec*> SilentAdded;
};

}  // namespace qv::test
