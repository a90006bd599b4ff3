/*
 * Supplies an IShellWindows object that opens no windows: most requests leave a line in the debug
 * output, and the others do nothing or answer that nothing is open. Callers get it by reference
 * from NotConnectedShellWindows.
 */
#include <windows.h>

#include "app/shell_windows_win.h"

#include "app/monitors_win.h"
#include "platform/text/wide_win.h"

namespace qv {

namespace {

void Report(const std::string& command) {
  OutputDebugStringW(ToWide("Quenvarlix: not connected: " + command + "\n").c_str());
}

class TNotConnected final : public IShellWindows {
 public:
  void CaptureScreenClick() override { Report("CaptureScreen"); }
  void InstantSave() override { Report("InstantSave"); }
  void InstantUpload() override { Report("InstantUpload"); }
  void SelectUploadClick() override { Report("SelectUpload"); }
  void CheckCompactToolbox() override {}
  // Null tells callers that no capture screen is open.
  IGIFCaptureScreen* GIFCaptureScreen() override { return nullptr; }
  void OpenGIFCaptureScreen(TMonitorsData& monitor) override {
    Report("GIFCapture " + std::to_string(monitor.Index));
  }
  bool SettingsOpen() const override { return false; }
  // to_string promotes the uint8_t to int, so page 3 is logged as "3" and not as a control
  // character.
  void ShowSettings(uint8_t page) override { Report("Settings " + std::to_string(page)); }
  void ShowSilentList() override { Report("SilentList"); }
  void CheckForUpdate() override { Report("CheckForUpdate"); }
  void ShowNewVersion() override { Report("ShowNewVersion"); }
  void OpenLink(const std::string&) override { Report("OpenLink"); }
  void ChangeLang() override {}
};

}  // namespace

IShellWindows& NotConnectedShellWindows() {
  // Built on the first call and kept until program end, so the reference stays valid between
  // calls.
  static TNotConnected windows;
  return windows;
}

}  // namespace qv
