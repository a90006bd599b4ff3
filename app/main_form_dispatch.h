#pragma once
// The main form's decisions that need no window: which command a fired hotkey
// runs, and the GIF capture submenu, whose items name their monitor by number.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/hotkeys.h"
#include "recording/engine/record_state.h"

namespace qv {

// An open GIF capture screen, as the hotkeys see it.
class IGIFCaptureScreen {
 public:
  virtual ~IGIFCaptureScreen() = default;
  virtual TRecordState RecordState() const = 0;
  virtual void StopCapture() = 0;
  virtual void PauseCapture() = 0;
  virtual void ResumeCapture() = 0;
};

// What a hotkey can reach.
class IHotkeyTargets {
 public:
  virtual ~IHotkeyTargets() = default;
  virtual bool UploadInProgress() const = 0;
  // The open GIF capture screen, or null.
  virtual IGIFCaptureScreen* GIFCaptureScreen() = 0;
  virtual void CaptureScreenClick() = 0;
  virtual void InstantSave() = 0;
  virtual void InstantUpload() = 0;
  // The GIFCapture hotkey: the capture screen on the primary monitor.
  virtual void CaptureGIFOnPrimaryMonitor() = 0;
  // A screenshot hotkey that an upload holds back: the user is told why nothing opens.
  virtual void TellUploadInProgress() = 0;
};

// The hotkey whose registration identifier (its atom) is `id`; none for others.
std::optional<THotkeyId> HotkeyOfAtom(uint32_t id, const std::array<uint16_t, hkCount>& atoms);

void DispatchHotkey(THotkeyId hotkey, IHotkeyTargets& targets);

// One item of the GIF capture submenu per monitor, in the list's order.
struct TGIFMenuEntry {
  std::string Caption;  // DisplayStr, a blank, the number
  int MonitorNumber;    // the monitor's number from 1; the item's tag
};
std::vector<TGIFMenuEntry> GIFCaptureMenuEntries(const std::vector<int>& monitorNumbers,
                                                 const std::string& displayStr);

}  // namespace qv
