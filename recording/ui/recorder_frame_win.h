#pragma once
// The recording frame: a coloured 3-pixel frame just outside the recorded area
// that first counts down 3, 2, 1 over the whole area (when the settings ask for
// it), then starts the recorder and shows the control bar. It takes no focus,
// shows in no taskbar, cannot move, and lets the mouse through its middle.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/ui/forms_win.h"
#include "recording/engine/screen_recorder.h"
#include "recording/ui/header_recorder_controller_win.h"

namespace Gdiplus {
class Bitmap;
}

namespace qv {

class TRecorderFrame : public TForm {
 public:
  explicit TRecorderFrame(TComponent* owner);
  ~TRecorderFrame() override;
  std::string ClassName() const override { return "TRecorderFrame"; }

  TScreenRecorder* Recorder() const { return FRecorder; }
  void SetRecorder(TScreenRecorder* recorder) { FRecorder = recorder; }

  // The area in screen coordinates: the frame goes around it and the control bar
  // above or below it on `monitor` (the area's monitor).
  void SetFrameSize(int x, int y, int w, int h, const TRect& monitor);
  // After Show and SetFrameSize: the countdown's first paint, or the start at once.
  void Initialize();
  // Starts the recorder and shows the bar. A recorder that cannot start is reported;
  // then the frame and bar go (later, not inside this call) and OnCaptureFailed runs.
  void StartCapture();

  // The digit the countdown shows now, 0 before and after it (read from any thread).
  int CountDownDigit() const { return FCountDownDigit.load(); }
  bool DrawAnimation() const { return FDrawAnimation; }
  int InflateVal() const { return FInflateVal; }
  THeaderRecorderController* ControlBar() const { return FHeaderRecorderController; }

  TNotifyEvent OnCaptureFailed;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;

 private:
  void CreateControlBar(const TRect& area, const TRect& monitor);
  void PaintCountDown(HDC dc);
  void DropHotkeysOfTheCountDown();
  void AnimateDigit(int digit, HDC windowDC, HDC memoryDC, Gdiplus::Bitmap& digitBitmap);

  TScreenRecorder* FRecorder = nullptr;
  THeaderRecorderController* FHeaderRecorderController = nullptr;
  bool NoChange = false;
  TRect BRect{};
  int NewW = 0, NewH = 0;
  TRect ClientR{};
  bool FDrawAnimation = false;
  int FInflateVal = 35;
  std::atomic<int> FCountDownDigit{0};
};

// The frame of the recording under way, null when there is none.
extern TRecorderFrame* RecorderFrame;

// Hides the recording frame and control bar now and frees them once the running
// handlers have returned: a button of the bar may be what ended the recording.
void ReleaseRecordingForms();

}  // namespace qv
