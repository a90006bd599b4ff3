#pragma once
// The GIF capture screen of one monitor: it darkens the monitor, lets the user choose
// the area, turns the GIF settings into its recorder's, hands over to the recording
// frame and control bar, and then runs the job: encoding, saving and/or uploading,
// the job's row, and its own release once its encoder's threads have ended.

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form_dispatch.h"
#include "app/process_element_win.h"
#include "online/image_uploader.h"
#include "online/upload_session.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/menus_win.h"
#include "recording/engine/gif_frame_encoder.h"
#include "recording/engine/grabber.h"
#include "recording/engine/optimizer.h"
#include "recording/engine/screen_recorder.h"
#include "recording/ui/gif_area_selector_win.h"
#include "recording/ui/gif_capture_main.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

struct TMonitorsData;
class TTimer;

class TGIFCaptureMain : public TForm, public IGIFCaptureScreen {
 public:
  explicit TGIFCaptureMain(TComponent* owner);
  // Waits for the encoder's threads, then deletes the recording's frames folder.
  ~TGIFCaptureMain() override;
  std::string ClassName() const override { return "TGIFCaptureMain"; }

  // The monitor to record; its rectangle and number are kept, not the record.
  void SetSelectedMon(const TMonitorsData& value);

  TRecordState RecordState() const override { return Recorder->RecordState(); }
  void StopCapture() override { Recorder->StopCapture(); }
  void PauseCapture() override { Recorder->PauseCapture(); }
  void ResumeCapture() override { Recorder->ResumeCapture(); }

  // The commands of the menu, the keys and the button strip.
  void SelectAll();
  void CloseSelector() override;
  void BtnExit();
  void StartCapture(TSetAfterSave afterSave);
  void StartRecod();

  // Cancel procedures of the job's row.
  bool AbortGIFEncoder();
  void StopUpload();
  // The process window's close procedure for the job's row: false when the job stopped.
  bool JobWindowClosed();

  TSetAfterSave AfterSave() const { return FAfterSave; }
  const std::string& FramesFolder() const { return FFramesFolder; }
  TProcessElement* ProcessElementNotifier() const;
  bool KeyboardHooked() const { return KeybHook != nullptr; }
  bool ReleaseRequested() const { return FReleaseRequested; }

  TBackgroundContainer* BackgroundContainer1;
  TGIFAreaSelector* GIFAreaSelector1;
  TExAlphaControls* ExPos;
  TExAlphaControls* ExSize;
  TExAlphaControls* ExSelect;
  TPopupMenu* popMenu;
  TMenuItem *mnuSelectAll, *CloseSelectorItem, *N1, *StartRecodItem, *N2,
      *StartCaptureAndUploadItem, *StartCaptureAndSaveItem, *StartCaptureAndSaveUploadItem, *N3,
      *BtnExitItem;

  std::unique_ptr<TCustomScreenGrabber> Grabber;
  std::unique_ptr<TGIFEncoder> GIFEncoder;
  std::unique_ptr<TOptimizer> Optimizer;
  std::unique_ptr<TScreenRecorder> Recorder;

  // A message box of the job (empty caption for upload failures); tests record them.
  std::function<void(const std::string& text, const std::string& caption, UINT icon)> OnMessageBox;
  // The upload's HTTP client; the platform's WinHTTP client unless replaced.
  std::function<std::shared_ptr<IHttpClient>()> HttpClientFactory;
  // The bytes free to the user on a folder's disk; the system's answer unless replaced.
  std::function<uint64_t(const std::string& folder)> FreeDiskBytes;
  // The memory a recording's encode may take, looked at as the recording starts; what the
  // system has left to the process unless replaced.
  std::function<uint64_t()> MemoryBudget;

 protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;

 private:
  void InstallHook();
  void RemoveHook();
  static LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam);
  void ChangeLang();
  void FormKeyDown(uint16_t& key, TShiftState shift);
  void BackgroundMouseMove(int x, int y);
  void BringSelectionToFront();
  void SelectorSizePosChanged(TSize size, TPoint pos);
  void SelectorVisible(bool visible);
  void CutStripOutOfCatcher(bool overArea);
  void StartRecording();
  uint64_t FreeTempDiskBytes(const std::string& folder) const;
  void WatchTempDisk();
  void StartMemoryWatch(const TGIFRecordingSetup& setup);
  void WatchMemory();
  void MakeGrabber();
  void FreeRecordingForms();

  // Recorder and encoder events.
  void RecorderCaptured();
  void RecorderAborted();
  void RecorderTimeProgress(uint32_t passingTime);
  void RecordingFailed(const std::string& message);
  void FramesNotWritten(const std::string& reason);
  void GIFEncoderStarting();
  void GIFEncoderStarted();
  void GIFEncoderEncodedFrameIndex(int index);
  void GIFEncoderAborted();
  void GIFEncoderFinished();
  void GIFEncoderSaveProgress(TProgressStage stage, int percentDone);

  // The job's steps; the file name and link of this run are kept for the row.
  void SaveGIF();
  void UploadGIFFromMemory(bool alsoSave);
  TUploadSession::TResult UploadGIF(const std::string& tempFile);
  void CreateUploader();
  void FreeUploader();
  std::string NewGIFFileName() const;
  // Into a new file of the save folder, which becomes the job's file: what `write` writes
  // into the stream it is given, or these bytes.
  void WriteSavedGIF(const std::function<void(TByteStream&)>& write);
  void WriteSavedGIF(const std::vector<uint8_t>& bytes);
  void UpdateProcessElement(const TVisiblityMenuItemTypes& items, TProcessElementType type,
                            const std::string& title, const TPicture* icon);
  void JobFailed(const std::string& message);
  // Writes the GIF (these bytes, or the encoder's) into the kept folder; its name, or ""
  // when even that failed.
  std::string KeepGIF(const std::vector<uint8_t>* bytes);
  void ShowMessage(const std::string& text, const std::string& caption, UINT icon);
  // A box of the job's end, shown once its row is done.
  void TellAfterJob(const std::string& text, const std::string& caption, UINT icon);
  // Hides the screen and its windows now; it goes once the running handlers have returned.
  void ReleaseScreen();

  TRect FMonitor{};
  int FMonitorIndex = 0;
  bool FHasMonitor = false;
  int SelectedMonHeight = 0;
  TSetAfterSave FAfterSave = 0;
  TProcessElement* FProcessElement = nullptr;
  int GIFEncoderTaskCount = 0;
  bool FSetFirstSettingsForRunning = false;
  std::chrono::steady_clock::time_point FLastSavePump;
  std::chrono::steady_clock::time_point FLastRowPaint;
  std::string FDecimalSeparator = ".";
  const void* FPushedAddress = nullptr;
  std::unique_ptr<TImageUploader> Uploader;
  std::unique_ptr<TUploadSession> FSession;
  bool IsUploadStopped = false;
  int64_t UploadedWorkCountMax = 0;
  std::string GIFSavingStatus;
  std::string FFileName;
  std::string FLink;
  std::string FUploadBox;     // the upload's failure, told once it has returned
  std::string FHistoryError;  // the link could not be written to the history
  struct TJobBox {
    std::string Text, Caption;
    UINT Icon;
  };
  std::vector<TJobBox> FJobBoxes;
  std::string FFramesFolder;
  std::string FFramesRoot;  // where the frames folders lie, as the user is told
  uint64_t FDiskReserve = 0;
  std::unique_ptr<TTimer> FDiskWatch;
  // The recording stops before its encode would hold more than the budget.
  uint64_t FMemoryBudget = 0;
  uint64_t FMemoryReserve = 0;
  uint64_t FMemoryFrameBytes = 0;
  HHOOK KeybHook = nullptr;
  bool FFailed = false;  // reported once; the row keeps the error state
  bool FStoppedForMemory = false;
  bool FSaveOnly = false;  // the process window was closed: the GIF goes to the save folder
  bool FReleaseRequested = false;
  bool FInFinished = false;
  bool FDestroying = false;
};

// The open capture screen, null when none.
extern TGIFCaptureMain* GIFCaptureMain;

}  // namespace qv
