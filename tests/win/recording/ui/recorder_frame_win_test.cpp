/*
 * Runs the recording frame, its control bar and a real screen recorder together on the live
 * desktop, with mouse input sent to the bar's buttons. MakeFrame shows and places the windows,
 * Initialize starts the recording, and the recorder's callbacks then switch the bar or release
 * both windows. The callbacks find the bar through the global HeaderRecorderController, which is
 * null when no bar fits or the windows were released. State changes arrive while messages are
 * pumped, so the tests wait with PumpUntil before they check.
 */
#include "recording/ui/recorder_frame_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "platform/clock/clock_gen_win.h"
#include "platform/text/paths.h"
#include "platform/text/wide_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "recording/engine/gif_frame_encoder.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The members are edges, not a size: 600 - 200 = 400 wide and 450 - 150 = 300 high.
constexpr TRect kArea = TRect{200, 150, 600, 450};  // 400 x 300

TRect WindowRectOf(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// Windows puts the primary monitor's top-left corner at the origin of the screen coordinates, so
// its size alone gives the rectangle.
TRect PrimaryMonitor() {
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Only moves the pointer to the middle of the control. The callers press and release the button
// themselves, after pumping so that the control sees the mouse arrive.
void ClickAt(TControl* control) {
  const TPoint p = control->ClientToScreen({control->Width() / 2, control->Height() / 2});
  MoveMouse(p.X, p.Y);
}

// A recorder wired as the capture screen wires it: GDI frames of the area to disk,
// and the bar following its state.
class RecorderFrameWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    // Both settings are globals that outlive the test; TearDown puts these saved values back.
    FSavedCountDown = CheckUseCountDown;
    FSavedFrameColor = GIFFrameColor;
    CheckUseCountDown = false;
    GIFFrameColor = 0x0000FF;  // red
    // Frames left by an earlier run that broke off must not mix with this one's.
    std::filesystem::remove_all(Frames);
    std::filesystem::create_directories(Frames);
    Grabber.ClientArea().SetBounds(kArea.Left, kArea.Top, kArea.Width(), kArea.Height());
    Grabber.OutputSize().SetSize(kArea.Width(), kArea.Height());
    Optimizer.SetOptimizerMode(omVFR);
    Optimizer.FrameAccessKind = akFromDisk;
    Optimizer.SetEncoder(&Encoder);
    Encoder.SetEncoderStartTime(estSignal);
    Recorder = std::make_unique<TScreenRecorder>();
    Recorder->ClockFactory = [] { return std::make_unique<TWinClockGen>(); };
    Recorder->SetGrabber(&Grabber);
    Recorder->SetOptimizer(&Optimizer);
    Recorder->SetFramePerSecond(5);
    // In milliseconds; the bar shows it as the total, \"00:12\".
    Recorder->SetRecordTime(12000);
    Recorder->UseFPSCalculation = false;
    Recorder->FrameOutputParameters().SaveKind = fskToDisk;
    Recorder->FrameOutputParameters().SaveFolderPath = FromWide(Frames.wstring());
    // The bar may be missing: a large area leaves no room for it, and ReleaseRecordingForms clears
    // the pointer. False shows the pause button, true the record button.
    Recorder->OnBegin = [](TObject*) {
      if (HeaderRecorderController) HeaderRecorderController->SwitchRecordState(false);
    };
    Recorder->OnResume = Recorder->OnBegin;
    Recorder->OnPaused = [](TObject*) {
      if (HeaderRecorderController) HeaderRecorderController->SwitchRecordState(true);
    };
    Recorder->OnTimeProgress = [this](TObject*, uint32_t ms) {
      if (HeaderRecorderController)
        HeaderRecorderController->SetPassingTime(ms, Recorder->RecordTime());
    };
    // The counter lets a test wait for the end of the recording; by the time it can be seen from
    // the test's pump, the forms have been released too.
    Recorder->OnCaptured = [this](TObject*) {
      ++Captured;
      ReleaseRecordingForms();
    };
    Recorder->OnAborted = [this](TObject*) {
      ++Aborted;
      ReleaseRecordingForms();
    };
  }
  // The order matters: the forms go first and the pump lets their windows be destroyed while the
  // recorder they point to still exists. The recorder goes before the folder it writes its frames
  // to.
  void TearDown() override {
    ReleaseRecordingForms();
    Pump(100);
    Recorder.reset();
    std::filesystem::remove_all(Frames);
    CheckUseCountDown = FSavedCountDown;
    GIFFrameColor = FSavedFrameColor;
    TUiTest::TearDown();
  }
  // A null recorder means the fixture's own, so a test that wants none must call SetRecorder
  // afterwards. The bar can be asked for only after SetFrameSize has placed the frame, and may
  // still be null.
  TRecorderFrame* MakeFrame(const TRect& area = kArea, TScreenRecorder* recorder = nullptr) {
    RecorderFrame = new TRecorderFrame(App.get());
    RecorderFrame->SetRecorder(recorder ? recorder : Recorder.get());
    RecorderFrame->Show();
    RecorderFrame->SetFrameSize(area.Left, area.Top, area.Width(), area.Height(), PrimaryMonitor());
    return RecorderFrame;
  }
  // A released window is destroyed during later message handling, so this pumps for up to three
  // seconds instead of checking once.
  bool Gone(HWND window) {
    return PumpUntil([&] { return !IsWindow(window); }, 3000);
  }
  void Shot(const std::string& name) {
    // The margins take in the 3-pixel border and the 25-pixel bar above or below the area.
    TDibSection shot =
        GrabScreen(kArea.Left - 40, kArea.Top - 60, kArea.Width() + 80, kArea.Height() + 120);
    KeepScreenshot(shot, name);
  }

  std::filesystem::path Frames = std::filesystem::temp_directory_path() / "qv_ui_frames";
  TGDIScreenGrabber Grabber;
  TGIFEncoder Encoder;
  TOptimizer Optimizer;
  // Declared after the grabber, encoder and optimizer it points to, so it would be destroyed
  // before them even without the reset in TearDown.
  std::unique_ptr<TScreenRecorder> Recorder;
  int Captured = 0, Aborted = 0;
  bool FSavedCountDown = false;
  uint32_t FSavedFrameColor = 0;
};

TEST_F(RecorderFrameWin, CountsDownThreeTwoOneThenRecordsInsideAThreePixelFrame) {
  CheckUseCountDown = true;
  TRecorderFrame* frame = MakeFrame();
  THeaderRecorderController* bar = frame->ControlBar();
  ASSERT_NE(bar, nullptr);
  // The border lies outside the area: 200 - 3 = 197 and 600 + 3 = 603, so the frame is 406 wide.
  // The bar sits on top of it, at 147 - 25 = 122.
  EXPECT_EQ(WindowRectOf(frame->Handle()), (TRect{197, 147, 603, 453}));
  EXPECT_EQ(bar->BoundsRect(), TRect::Bounds(197, 122, 406, 25));
  EXPECT_EQ(bar->lblCapturingArea->Caption(), "400 x 300");
  EXPECT_EQ(bar->lblCapturingArea->Hint, "200,150 - 400 x 300");

  // A window of this thread that counts the hotkeys it is sent.
  static std::atomic<int> hotkeys{0};
  hotkeys = 0;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) CALLBACK -> LRESULT {
    if (m == WM_HOTKEY) ++hotkeys;
    return DefWindowProcW(w, m, wp, lp);
  };
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvHotkeyCounter";
  RegisterClassW(&wc);
  // A message-only window is never shown, and messages posted to it wait in this thread's queue
  // like those of the frame.
  HWND hotkeyWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, wc.hInstance, nullptr);
  ASSERT_NE(hotkeyWindow, nullptr);

  // The countdown runs inside one paint; another thread watches the digits.
  std::vector<int> digits;
  std::atomic<bool> done{false};
  // Polls every 10 ms and notes a digit when it changes; zero means no digit is up. The vector
  // needs no lock, since the test reads it only after the join.
  std::thread watcher([&] {
    int last = 0;
    while (!done) {
      const int d = frame->CountDownDigit();
      if (d != last && d != 0) {
        // The stop key pressed while the digits run.
        if (d == 2) PostMessageW(hotkeyWindow, WM_HOTKEY, 0xC005, 0);
        digits.push_back(d);
        Sleep(300);  // the digit has grown a little
        Shot("gif_countdown_" + std::to_string(d));
      }
      last = d;
      Sleep(10);
    }
  });
  const auto start = std::chrono::steady_clock::now();
  frame->Initialize();
  EXPECT_EQ(frame->InflateVal(), 17);          // 406 x 306: a small area
  // Initialize returns before the countdown, which runs in a paint during the pump below.
  EXPECT_EQ(Recorder->RecordState(), rsNone);  // not before the countdown
  ASSERT_TRUE(PumpUntil([&] { return Recorder->RecordState() == rsRunning; }, 8000));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The watcher loops until this is set, so it must come before the join.
  done = true;
  watcher.join();
  EXPECT_EQ(digits, (std::vector<int>{3, 2, 1}));
  EXPECT_NEAR(seconds, 3.0, 0.8);
  // Gives a hotkey message still in the queue the chance to be delivered before the count is
  // checked and its window destroyed.
  Pump(100);
  EXPECT_EQ(hotkeys, 0) << "a key of the countdown reached the recording";
  DestroyWindow(hotkeyWindow);
  EXPECT_TRUE(bar->Showing());
  // The elapsed-time ticks reach the bar.
  EXPECT_TRUE(PumpUntil([&] { return bar->lblTime->Caption().ends_with(" - 00:12]"); }, 3000))
      << bar->lblTime->Caption();
  EXPECT_TRUE(bar->lblTime->Caption().starts_with("Kaydediliyor... [00:0"));
  Shot("gif_recording_frame_tr");

  // The frame is the 3-pixel border only: the middle belongs to the screen.
  TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
  // GetWindowRgn copies into an existing region, hence the empty one above. Its points are
  // relative to the window: (405, 305) is the last pixel of the 406 x 306 frame, and (3, 3) the
  // first one inside the border.
  ASSERT_NE(GetWindowRgn(frame->Handle(), region.Get()), ERROR);
  EXPECT_TRUE(PtInRegion(region.Get(), 1, 1));
  EXPECT_TRUE(PtInRegion(region.Get(), 405, 305));
  EXPECT_FALSE(PtInRegion(region.Get(), 3, 3));
  EXPECT_FALSE(PtInRegion(region.Get(), 200, 150));
  EXPECT_EQ(WindowFromPoint({400, 300}) == frame->Handle(), false);

  // Neither window moves.
  SetWindowPos(frame->Handle(), nullptr, 10, 10, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(bar->Handle(), nullptr, 10, 10, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
  Pump(50);
  EXPECT_EQ(WindowRectOf(frame->Handle()), (TRect{197, 147, 603, 453}));
  EXPECT_EQ(WindowRectOf(bar->Handle()), TRect::Bounds(197, 122, 406, 25));
  const auto exStyle = GetWindowLongW(bar->Handle(), GWL_EXSTYLE);
  // A click on the bar must not take the activation from the program being recorded.
  EXPECT_TRUE(exStyle & WS_EX_NOACTIVATE);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  Recorder->AbortCapture();
  ASSERT_TRUE(PumpUntil([&] { return Aborted == 1; }, 5000));
}

TEST_F(RecorderFrameWin, TheBarPausesResumesAndStopsAndTheFormsGoAfterItsClick) {
  TRecorderFrame* frame = MakeFrame();
  THeaderRecorderController* bar = frame->ControlBar();
  ASSERT_NE(bar, nullptr);
  // Kept as plain handles, because the form objects are gone when the windows are checked at the
  // end.
  const HWND frameWindow = frame->Handle(), barWindow = bar->Handle();
  frame->Initialize();  // no countdown: at once
  ASSERT_TRUE(PumpUntil([&] { return Recorder->RecordState() == rsRunning; }));
  Pump(200);
  EXPECT_TRUE(bar->Btn_Pause->Visible());
  EXPECT_FALSE(bar->Btn_Record->Visible());

  // The pumps let the button handle the move, the press and the release one after another.
  auto click = [&](TControl* button) {
    ClickAt(button);
    Pump(80);
    LeftDown();
    Pump(40);
    LeftUp();
    Pump(100);
  };
  click(bar->Btn_Pause);
  ASSERT_TRUE(PumpUntil([&] { return Recorder->RecordState() == rsPaused; }));
  Pump(100);
  EXPECT_TRUE(bar->Btn_Record->Visible());
  EXPECT_FALSE(bar->Btn_Pause->Visible());
  EXPECT_TRUE(bar->lblTime->Caption().starts_with("Duraklatıldı [")) << bar->lblTime->Caption();
  Shot("gif_control_bar_paused");
  click(bar->Btn_Record);
  ASSERT_TRUE(PumpUntil([&] { return Recorder->RecordState() == rsRunning; }));
  Pump(100);
  EXPECT_TRUE(bar->Btn_Pause->Visible());
  EXPECT_TRUE(bar->lblTime->Caption().starts_with("Kaydediliyor... [")) << bar->lblTime->Caption();

  // The stop button ends the recording; its handler frees nothing under itself.
  click(bar->Btn_Stop);
  ASSERT_TRUE(PumpUntil([&] { return Captured == 1; }, 5000));
  // ReleaseRecordingForms clears both globals at once; the windows themselves may need more
  // pumping.
  EXPECT_EQ(RecorderFrame, nullptr);
  EXPECT_EQ(HeaderRecorderController, nullptr);
  EXPECT_TRUE(Gone(frameWindow));
  EXPECT_FALSE(IsWindow(barWindow));
  EXPECT_EQ(Recorder->RecordState(), rsFinished);
}

TEST_F(RecorderFrameWin, TheAbortButtonEndsTheRecordingAndBothWindowsGo) {
  TRecorderFrame* frame = MakeFrame(TRect::Bounds(300, 10, 300, 200));  // no room above
  THeaderRecorderController* bar = frame->ControlBar();
  ASSERT_NE(bar, nullptr);
  // The frame's top is at 10 - 3 = 7, too little for a 25-pixel bar, so the bar goes below: 10 +
  // 200 + 3 = 213.
  EXPECT_EQ(bar->BoundsRect(), TRect::Bounds(297, 213, 306, 25));
  const HWND frameWindow = frame->Handle();
  frame->Initialize();
  ASSERT_TRUE(PumpUntil([&] { return Recorder->RecordState() == rsRunning; }));
  ClickAt(bar->ExAlphaControls1);
  Pump(80);
  LeftDown();
  Pump(40);
  LeftUp();
  ASSERT_TRUE(PumpUntil([&] { return Aborted == 1; }, 5000));
  EXPECT_TRUE(Gone(frameWindow));
  EXPECT_EQ(Captured, 0);
}

TEST_F(RecorderFrameWin, ARecordingThatCannotStartIsReportedAndItsWindowsGo) {
  TScreenRecorder noGrabber;
  const struct {
    const char* what;
    TScreenRecorder* recorder;
  } cases[] = {{"no recorder", nullptr}, {"no grabber", &noGrabber}};
  for (const auto& c : cases) {
    TRecorderFrame* frame = MakeFrame(kArea, nullptr);
    // MakeFrame replaced the null with the fixture's recorder, so the case's own is set here.
    frame->SetRecorder(c.recorder);
    const HWND frameWindow = frame->Handle();
    const HWND barWindow = frame->ControlBar()->Handle();
    int failed = 0;
    frame->OnCaptureFailed = [&](TObject*) { ++failed; };
    frame->Initialize();
    // The failure is reported inside Initialize, without any pumping.
    EXPECT_EQ(failed, 1) << c.what;
    ASSERT_EQ(Errors.size(), 1u) << c.what;
    if (!c.recorder) {
      EXPECT_EQ(Errors[0], "Recorder not assigned!");
    }
    // Each case expects exactly one error, so the next must start from none.
    Errors.clear();
    EXPECT_EQ(RecorderFrame, nullptr) << c.what;
    // Hidden at once, though destroyed only while Gone pumps.
    EXPECT_FALSE(IsWindowVisible(frameWindow)) << c.what;
    EXPECT_TRUE(Gone(frameWindow)) << c.what;
    EXPECT_FALSE(IsWindow(barWindow)) << c.what;
  }
}

TEST_F(RecorderFrameWin, NoRoomAboveOrBelowMeansNoBarAndTheRecordingStillRuns) {
  const TRect monitor = PrimaryMonitor();
  // Ten pixels from each edge, less the border, leave 7 above and below, too few for the bar.
  TRecorderFrame* frame = MakeFrame(TRect{10, 10, monitor.Right - 10, monitor.Bottom - 10});
  EXPECT_EQ(frame->ControlBar(), nullptr);
  EXPECT_EQ(HeaderRecorderController, nullptr);
  frame->Initialize();
  ASSERT_TRUE(PumpUntil([&] { return Recorder->RecordState() == rsRunning; }));
  Recorder->StopCapture();
  ASSERT_TRUE(PumpUntil([&] { return Captured == 1; }, 5000));
}

TEST_F(RecorderFrameWin, TheBarsTimeNeverCoversTheAreasSize) {
  for (int width : {600, 300, 220, 120}) {
    TRecorderFrame* frame = MakeFrame(TRect::Bounds(200, 150, width, 200));
    THeaderRecorderController* bar = frame->ControlBar();
    ASSERT_NE(bar, nullptr);
    bar->Show();  // as the recording's start shows it
    Pump(50);
    bar->SetPassingTime(3500, 12000);
    const TRect size = bar->lblCapturingArea->BoundsRect();
    const TRect time = bar->lblTime->BoundsRect();
    // On a narrow bar the size may be hidden instead of moved; from 300 pixels up it must stay
    // visible.
    if (bar->lblCapturingArea->Visible()) {
      EXPECT_LE(size.Right, time.Left) << width;
    }
    EXPECT_GE(time.Left, 0) << width;
    if (width >= 300) {
      EXPECT_TRUE(bar->lblCapturingArea->Visible()) << width;
    }
    // The globals hold one frame and one bar, so this pair goes before the next width makes its
    // own.
    ReleaseRecordingForms();
    Pump(50);
  }
}

TEST_F(RecorderFrameWin, TheBarInEnglish) {
  LangCode = "EN";
  LangManager =
      std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
  ASSERT_TRUE(LoadMessageTexts(*LangManager));
  TRecorderFrame* frame = MakeFrame();
  frame->Initialize();
  ASSERT_TRUE(PumpUntil([&] { return Recorder->RecordState() == rsRunning; }));
  EXPECT_TRUE(PumpUntil(
      [&] { return frame->ControlBar()->lblTime->Caption().ends_with(" - 00:12]"); }, 3000));
  EXPECT_TRUE(frame->ControlBar()->lblTime->Caption().starts_with("Recording... [00:0"));
  Shot("gif_recording_frame_en");
  // The texts are globals and this fixture's TearDown does not reset them; the other tests expect
  // the Turkish defaults.
  for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
  LangManager.reset();
  LangCode.clear();
  Recorder->AbortCapture();
  ASSERT_TRUE(PumpUntil([&] { return Aborted == 1; }, 5000));
}

}  // namespace
}  // namespace qv::test
