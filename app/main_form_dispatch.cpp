/*
 * Maps a hotkey's atom to its identifier, carries the hotkey out on the targets, and builds the
 * GIF capture menu. DispatchHotkey works in two stages: the screenshot keys first, then the GIF
 * keys against the capture screen as it stands by then.
 */
#include "app/main_form_dispatch.h"

namespace qv {

std::optional<THotkeyId> HotkeyOfAtom(uint32_t id, const std::array<uint16_t, hkCount>& atoms) {
  // An id of 0 matches nothing, even where a slot of `atoms` holds 0.
  if (id == 0) return std::nullopt;
  for (int i = 0; i < hkCount; ++i) {
    if (atoms[i] == id) return static_cast<THotkeyId>(i);
  }
  return std::nullopt;
}

void DispatchHotkey(THotkeyId hotkey, IHotkeyTargets& targets) {
  if (!targets.UploadInProgress() && targets.GIFCaptureScreen() == nullptr) {
    switch (hotkey) {
      case hkTakeScrShot:
        targets.CaptureScreenClick();
        break;
      case hkNowScrSave:
        targets.InstantSave();
        break;
      case hkNowGetScrLink:
        targets.InstantUpload();
        break;
      default:
        break;
    }
  } else if (targets.UploadInProgress() && targets.GIFCaptureScreen() == nullptr &&
             (hotkey == hkTakeScrShot || hotkey == hkNowScrSave || hotkey == hkNowGetScrLink)) {
    // With a GIF screen open, the screenshot keys do nothing and this notice stays away too.
    targets.TellUploadInProgress();
  }
  // Asked again: one of the commands above may have opened or closed it.
  if (IGIFCaptureScreen* screen = targets.GIFCaptureScreen()) {
    const TRecordState state = screen->RecordState();
    // While paused, this key is ignored.
    if (hotkey == hkGIFStopAndSave && state == rsRunning) {
      screen->StopCapture();
    } else if (hotkey == hkGIFPauseAndResume) {
      if (state == rsRunning) {
        screen->PauseCapture();
      } else if (state == rsPaused) {
        screen->ResumeCapture();
      }
    }
  } else if (hotkey == hkGIFCapture) {
    // An upload in progress does not hold this back.
    targets.CaptureGIFOnPrimaryMonitor();
  }
}

std::vector<TGIFMenuEntry> GIFCaptureMenuEntries(const std::vector<int>& monitorNumbers,
                                                 const std::string& displayStr) {
  std::vector<TGIFMenuEntry> entries;
  entries.reserve(monitorNumbers.size());
  for (int number : monitorNumbers) {
    // "Display" and 2 give the entry "Display 2".
    entries.push_back({displayStr + " " + std::to_string(number), number});
  }
  return entries;
}

}  // namespace qv
