#include "recording/ui/gif_capture_main_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/message_texts.h"
#include "app/monitors_win.h"
#include "app/settings_store.h"
#include "platform/text/paths.h"
#include "platform/text/wide_win.h"
#include "recording/ui/gif_record_process_form_win.h"
#include "recording/ui/recorder_frame_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

struct TBox {
  std::string Text, Caption;
  UINT Icon;
};

// A capture screen on the primary monitor, a selection on it, and the boxes it shows.
class GIFCaptureMainWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    ResetSettingsToDefaults("C:\\");
    SavePath = Utf8FromPath(FSaves.Path());
    CheckUseCountDown = false;
    CheckGIFMouseShow = false;
    GIFRecordTime = 12;
    TMonitorsData monitor;
    monitor.MonitorInfoEx.rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                                       GetSystemMetrics(SM_CYSCREEN)};
    monitor.Index = 1;
    GIFCaptureMain = Screen = new TGIFCaptureMain(App.get());
    Screen->SetSelectedMon(monitor);
    Screen->OnMessageBox = [this](const std::string& text, const std::string& caption, UINT icon) {
      Boxes.push_back({text, caption, icon});
    };
    Screen->Show();
    Pump(100);
    Screen->GIFAreaSelector1->SetBounds(100, 80, 120, 90);
    Screen->GIFAreaSelector1->ShowArea();
  }
  void TearDown() override {
    App.reset();
    EXPECT_EQ(GIFCaptureMain, nullptr);
    ResetSettingsToDefaults("C:\\");
    EXPECT_TRUE(Errors.empty()) << Errors.front();
  }
  bool Released() {
    return PumpUntil([] { return GIFCaptureMain == nullptr; }, 8000);
  }
  std::vector<fs::path> Saved() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(FSaves.Path())) files.push_back(e.path());
    return files;
  }

  TTempFolder FSaves{"-gif-saves"};
  TGIFCaptureMain* Screen = nullptr;
  std::vector<TBox> Boxes;
};

TEST_F(GIFCaptureMainWin, TheSystemKeysAreHeldOnlyWhileTheAreaIsChosen) {
  EXPECT_TRUE(Screen->KeyboardHooked());
  Screen->StartCapture(AfterSaveSet({asSave}));
  EXPECT_FALSE(Screen->KeyboardHooked());
  EXPECT_FALSE(Screen->Visible());
  ASSERT_NE(RecorderFrame, nullptr);
  Pump(600);
  Screen->StopCapture();
  ASSERT_TRUE(Released());
  EXPECT_EQ(RecorderFrame, nullptr);
  ASSERT_EQ(Saved().size(), 1u);
  EXPECT_EQ(Saved().front().filename(), "Qvarlix_1.gif");
}

TEST_F(GIFCaptureMainWin, ThePredefinedChoiceIsFixedWhenTheRecordingStarts) {
  CheckSaveGIF = true;
  CheckUploadGIF = false;
  Screen->StartRecod();
  ASSERT_NE(RecorderFrame, nullptr);
  EXPECT_EQ(Screen->AfterSave(), AfterSaveSet({asSave}));
  // Switched off in the settings dialog while recording: the recording is still saved.
  CheckSaveGIF = false;
  Pump(500);
  Screen->StopCapture();
  ASSERT_TRUE(Released());
  EXPECT_EQ(Saved().size(), 1u);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(GIFCaptureMainWin, WithoutAPredefinedSettingNothingIsRecorded) {
  CheckSaveGIF = CheckUploadGIF = false;
  Screen->StartRecod();
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, NotPreDefinOption);
  EXPECT_EQ(Boxes[0].Icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(RecorderFrame, nullptr);
  EXPECT_TRUE(Screen->Visible());
  EXPECT_TRUE(Screen->KeyboardHooked());
  Screen->BtnExit();
  ASSERT_TRUE(Released());
}

TEST_F(GIFCaptureMainWin, AnEngineErrorIsShownAndTheScreenGoesWithoutAFile) {
  Screen->StartCapture(AfterSaveSet({asSave}));
  Pump(300);
  const std::string folder = Screen->FramesFolder();
  ASSERT_TRUE(fs::is_directory(PathFromUtf8(folder)));
  // Reported from an engine thread, as the frame tasks and the encoder report.
  std::thread([this] {
    Screen->Recorder->OnError(rmtUnknown, TRecorderErrorDetail{}, "Cannot write frame 3");
  }).join();
  ASSERT_TRUE(Released());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Text, "Cannot write frame 3");
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  EXPECT_EQ(RecorderFrame, nullptr);
  EXPECT_EQ(HeaderRecorderController, nullptr);
  EXPECT_TRUE(Saved().empty());
  EXPECT_FALSE(fs::exists(PathFromUtf8(folder)));  // the frames went with the screen
}

TEST_F(GIFCaptureMainWin, AFailedSaveEndsTheRowInTheErrorState) {
  // The save folder lies inside a file: it cannot be made when the GIF is written.
  const fs::path blocker = FSaves.Path() / "file";
  std::ofstream(blocker) << "x";
  SavePath = Utf8FromPath(blocker / "GIFs");
  Screen->StartCapture(AfterSaveSet({asSave}));
  Pump(500);
  TProcessElement* row = nullptr;
  Screen->StopCapture();
  row = Screen->ProcessElementNotifier();
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(Released());
  EXPECT_EQ(row->ProcessType(), TProcessElementType::petError);
  EXPECT_EQ(row->Title(), GlobalErrorTitle);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0].Caption, GlobalErrorTitle);
  EXPECT_FALSE(row->IsAssignedCancelProc());
}

}  // namespace
}  // namespace qv::test
