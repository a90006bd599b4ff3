#pragma once
// The windows the main form opens that belong to other parts of the program: the
// screenshot overlay, the GIF capture screen, the settings dialog, the silent-mode
// list and the update check. The main form reaches them only through this.

#include <cstdint>
#include <string>

#include "app/main_form_dispatch.h"

namespace qv {

struct TMonitorsData;
struct TSilentRec;

class IShellWindows {
 public:
  virtual ~IShellWindows() = default;

  // The screenshot overlay.
  virtual void CaptureScreenClick() = 0;
  virtual void InstantSave() = 0;
  virtual void InstantUpload() = 0;
  virtual void SelectUploadClick() = 0;
  virtual void CheckCompactToolbox() = 0;

  // The GIF capture screen: the open one or null; opening frees an earlier one.
  virtual IGIFCaptureScreen* GIFCaptureScreen() = 0;
  virtual void OpenGIFCaptureScreen(TMonitorsData& monitor) = 0;

  // The settings dialog, modal on a page.
  virtual bool SettingsOpen() const = 0;
  virtual void ShowSettings(uint8_t page) = 0;

  virtual void ShowSilentList() = 0;
  // A capture made in silent mode gets its row in the list.
  virtual void AddSilentObject(TSilentRec& rec) = 0;
  // The once-per-start update check, with no windows of its own.
  virtual void CheckForUpdate() = 0;
  // The tray's new-version item: the offer of the version the check found, again.
  virtual void ShowNewVersion() = 0;
  virtual void OpenLink(const std::string& link) = 0;

  // The long-lived windows translate themselves again.
  virtual void ChangeLang() = 0;
};

}  // namespace qv
