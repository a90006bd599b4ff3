// On Windows 10 with the real library loaded, a recording on Wine (which cannot duplicate
// the desktop) goes through the GDI grabber and produces frames of what is on the screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/platform_helper_win.h"
#include "platform/clock/clock_gen_win.h"
#include "platform/text/wide_win.h"
#include "recording/engine/dda_screen_grabber_win.h"
#include "recording/engine/dxgcapture_loader_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "recording/engine/gif_frame_encoder.h"
#include "recording/engine/screen_recorder.h"
#include "recording/gif/gif_image.h"
#include "tests/support/ui_test_support_win.h"

namespace qv {
namespace {

class TGDIFallbackRecording : public test::TUiTest {
 protected:
  // Runs also when an ASSERT has left the test body early, so the loaded capture module does not
  // stay behind for later tests.
  void TearDown() override {
    UnloadDXGCapture();
    test::TUiTest::TearDown();
  }
};

TEST_F(TGDIFallbackRecording, ARecordingWithoutDuplicationIsMadeThroughGDI) {
  InitPlatformHelper();
  ASSERT_TRUE(TPlatformHelper::IsWindows8OrGreater())
      << "the prefix must tell this program Windows 10";
  // With the module proven loaded, a GDI grabber further down cannot be explained by a missing
  // library.
  DXGCaptureModuleStart(true);
  ASSERT_TRUE(DXGCaptureLoaded());

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = CreateSolidBrush(RGB(30, 160, 40));
  wc.lpszClassName = L"QvFallbackRecorded";
  RegisterClassW(&wc);
  const int left = 40, top = 30, width = 48, height = 32;
  // The grabber copies what is on the screen, so the window has to stay on top. A popup without a
  // border has a client area equal to its whole rectangle, which lets the same four numbers serve
  // as the grabber's area.
  HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, left,
                                top, width, height, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  Pump(300);

  // The cast gives null for any other kind of grabber, so the assertion proves which one was
  // chosen.
  std::unique_ptr<TCustomScreenGrabber> grabber = CreateScreenGrabber(true, 1, {0, 0});
  ASSERT_NE(dynamic_cast<TGDIScreenGrabber*>(grabber.get()), nullptr);
  grabber->ClientArea().SetBounds(left, top, width, height);
  grabber->OutputSize().SetSize(width, height);
  const std::filesystem::path frames =
      std::filesystem::temp_directory_path() / "qv_fallback_frames";
  std::filesystem::remove_all(frames);
  std::filesystem::create_directories(frames);
  TGIFEncoder encoder;
  encoder.SetEncoderStartTime(estSignal);
  TOptimizer optimizer;
  optimizer.SetOptimizerMode(omVFR);
  optimizer.FrameAccessKind = akFromDisk;
  optimizer.SetEncoder(&encoder);
  std::vector<std::string> errors;
  {
    // The recorder holds plain pointers to the grabber and the optimizer. They are declared
    // outside this block and so outlive it.
    TScreenRecorder recorder;
    recorder.ClockFactory = [] { return std::make_unique<TWinClockGen>(); };
    recorder.SetGrabber(grabber.get());
    recorder.SetOptimizer(&optimizer);
    recorder.SetFramePerSecond(10);
    // 1000 ms at 10 frames a second gives about ten grabs; the check for 7 leaves room for a slow
    // timer.
    recorder.SetRecordTime(1000);
    recorder.UseFPSCalculation = false;
    recorder.FrameOutputParameters().SaveKind = fskToDisk;
    recorder.FrameOutputParameters().SaveFolderPath = FromWide(frames.wstring());
    recorder.OnError = [&](TRecorderModuleType, const TRecorderErrorDetail& d,
                           const std::string& m) { errors.push_back(d.MethodName + ": " + m); };
    bool captured = false;
    recorder.OnCaptured = [&](TObject*) { captured = true; };
    recorder.CaptureScreen();
    ASSERT_TRUE(PumpUntil([&] { return captured; }, 5000));
    EXPECT_GE(recorder.readcount(), 7);  // 10 frames a second, before merging
    bool finished = false;
    encoder.OnFinished = [&](TObject*) { finished = true; };
    ASSERT_TRUE(encoder.SendStarterSignal());
    // The callback can arrive while the encoder still counts as running, so both conditions are
    // needed before its result is used.
    ASSERT_TRUE(PumpUntil([&] { return finished && !encoder.IsRunning(); }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return recorder.readcount() == 0; }, 5000));
  }
  DestroyWindow(window);
  DeleteObject(wc.hbrBackground);
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();

  const std::filesystem::path file = frames / "fallback.gif";
  encoder.SaveToDisk(FromWide(file.wstring()), false);
  TGIFImage gif;
  gif.LoadFromFile(FromWide(file.wstring()));
  // The window keeps one colour, so merging may leave a single image; a higher minimum would fail
  // on a correct recording.
  ASSERT_GE(gif.Images().Count(), 1);
  EXPECT_EQ(gif.Width(), width);
  EXPECT_EQ(gif.Height(), height);
  std::filesystem::remove_all(frames);
}

}  // namespace
}  // namespace qv
