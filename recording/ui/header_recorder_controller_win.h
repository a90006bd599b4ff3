#pragma once
// The control bar of a recording: a 25-pixel strip above (or below) the recording
// frame with the area's size, the elapsed and maximum time, and the pause, resume,
// stop and abort buttons. It takes no focus, shows in no taskbar and cannot move.

#include "platform/ui/forms_win.h"
#include "platform/ui/std_controls_win.h"
#include "recording/engine/screen_recorder.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class THeaderRecorderController : public TForm {
 public:
  explicit THeaderRecorderController(TComponent* owner);
  ~THeaderRecorderController() override;
  std::string ClassName() const override { return "THeaderRecorderController"; }

  TScreenRecorder* Recorder() const { return FRecorder; }
  void SetRecorder(TScreenRecorder* recorder) { FRecorder = recorder; }

  void SetCapturingArea(const TRect& capturingArea);
  // The elapsed time and the record-time limit, in milliseconds.
  void SetPassingTime(uint32_t currentMs, uint32_t recordMs);
  // A word beside the time from now on (the room the disk has); "" for none.
  void SetNotice(const std::string& notice);
  // True: paused (the resume button shows); false: recording (pause shows).
  void SwitchRecordState(bool isPause);
  // The bounds it keeps from now on.
  void KeepBounds(const TRect& bounds);

  TPanel* pnlMiddle;
  TLabel* lblCapturingArea;
  TLabel* lblTime;
  TPanel* Pnl_LeftSideController;
  TExAlphaControls* Btn_Record;
  TExAlphaControls* Btn_Pause;
  TExAlphaControls* Btn_Stop;
  TPanel* Panel1;
  TExAlphaControls* ExAlphaControls1;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;

 private:
  void AlignControls();
  void CentreTime();

  bool NoChange = false;
  TRect BRect{};
  TScreenRecorder* FRecorder = nullptr;
  bool FPaused = false;
  uint32_t FCurrentMs = 0, FRecordMs = 0;  // the last time shown
  std::string FNotice;
};

// The control bar of the recording under way, null when there is none.
extern THeaderRecorderController* HeaderRecorderController;

}  // namespace qv
