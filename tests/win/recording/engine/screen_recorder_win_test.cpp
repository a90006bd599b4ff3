// A real recording under Wine: the GDI grabber over a window that changes colour, the
// Windows clock, the optimizer, frame files and the GIF encoder, as the capture screen
// runs them; the GIF is read back and kept for giflib's check after the run.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>

#include "platform/clock/clock_gen_win.h"
#include "platform/text/paths.h"
#include "platform/text/wide_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "recording/engine/gif_frame_encoder.h"
#include "recording/engine/screen_recorder.h"
#include "recording/gif/gif_extensions.h"
#include "recording/gif/gif_image.h"
#include "tests/support/ui_test_support_win.h"

namespace qv {
namespace {

constexpr COLORREF kColors[] = {RGB(200, 30, 30), RGB(30, 160, 40), RGB(20, 40, 210),
                                RGB(230, 200, 20)};
// Index into kColors, read at each paint. A new value shows on the screen only once the window is
// invalidated and painted again.
std::atomic<int> gColor{0};

LRESULT CALLBACK PaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Claims the background is erased, so no blank state appears between erasing and painting that
  // the grabber could catch as a frame of its own.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    TBrushHandle brush(CreateSolidBrush(kColors[gColor.load()]));
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, brush.Get());
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class TScreenRecorderWin : public test::TUiTest {};

TEST_F(TScreenRecorderWin, TwoSecondsOfAWindowChangingColourBecomeOneFramePerColour) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"QvRecordedWindow";
  RegisterClassW(&wc);
  const int left = 60, top = 50, width = 64, height = 48;
  HWND window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, left,
                                top, width, height, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  Pump(300);

  const std::string file = FromWide(test::ScreenshotFolder() + L"\\gdi_recording.gif");
  // An old GIF must not stand in for this run's result if the test stops early.
  std::filesystem::remove(PathFromUtf8(file));
  const std::filesystem::path frames = std::filesystem::temp_directory_path() / "qv_gdi_frames";
  std::filesystem::remove_all(frames);
  std::filesystem::create_directories(frames);
  // The grabber, encoder and optimizer are declared outside the recorder's block because it works
  // with them by pointer until it is destroyed.
  TGDIScreenGrabber grabber;
  grabber.ClientArea().SetBounds(left, top, width, height);
  grabber.OutputSize().SetSize(width, height);
  TGIFEncoder encoder;
  encoder.SetEncoderStartTime(estSignal);
  TOptimizer optimizer;
  optimizer.SetOptimizerMode(omVFR);
  optimizer.FrameAccessKind = akFromDisk;
  optimizer.SetEncoder(&encoder);
  std::vector<std::string> errors;
  {
    TScreenRecorder recorder;
    recorder.ClockFactory = [] { return std::make_unique<TWinClockGen>(); };
    recorder.SetGrabber(&grabber);
    recorder.SetOptimizer(&optimizer);
    recorder.SetFramePerSecond(10);
    recorder.SetRecordTime(2000);
    recorder.UseFPSCalculation = false;
    recorder.FrameOutputParameters().SaveKind = fskToDisk;
    recorder.FrameOutputParameters().SaveFolderPath = FromWide(frames.wstring());
    recorder.OnError = [&](TRecorderModuleType, const TRecorderErrorDetail& d,
                           const std::string& m) { errors.push_back(d.MethodName + ": " + m); };
    bool captured = false;
    recorder.OnCaptured = [&](TObject*) { captured = true; };
    const auto start = std::chrono::steady_clock::now();
    recorder.CaptureScreen();
    // Colour 0 is on the screen from the start and the others follow at about 500, 1000 and 1500
    // ms. Each of the four thus gets about half a second of the 2000 ms, or some five grabs.
    for (int c = 1; c < 4; ++c) {
      Pump(500);
      gColor = c;
      InvalidateRect(window, nullptr, FALSE);
      // Sends WM_PAINT at once instead of leaving it to the next pump, so the change of colour
      // keeps to the timeline.
      UpdateWindow(window);
    }
    ASSERT_TRUE(PumpUntil([&] { return captured; }, 5000));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The clock started just before CaptureScreen, so this spans the colour changes and the wait:
    // between 1.6 and 2.4 seconds pass.
    EXPECT_NEAR(seconds, 2.0, 0.4);
    EXPECT_EQ(recorder.RecordState(), rsFinished);
    // Twenty grabs are due in two seconds; 15 allows for late timer ticks.
    EXPECT_GE(recorder.readcount(), 15);  // 10 frames a second, before merging
    bool finished = false;
    encoder.OnFinished = [&](TObject*) { finished = true; };
    ASSERT_TRUE(encoder.SendStarterSignal());
    ASSERT_TRUE(PumpUntil([&] { return finished && !encoder.IsRunning(); }, 5000));
    // The recorder is left only once its frame count is back to zero, which also has to come
    // before the check that the folder is empty.
    ASSERT_TRUE(PumpUntil([&] { return recorder.readcount() == 0; }, 5000));
  }
  DestroyWindow(window);
  EXPECT_TRUE(errors.empty()) << errors.front();

  encoder.SaveToDisk(file, false);
  TGIFImage gif;
  gif.LoadFromFile(file);
  ASSERT_EQ(gif.Images().Count(), 4);  // one frame per colour: the repeats merged
  int total = 0;
  for (int i = 0; i < gif.Images().Count(); ++i) {
    for (int e = 0; e < gif.Images().GetImage(i)->Extensions().Count(); ++e) {
      // An image can carry extensions of other kinds, for which the cast gives null; only graphic
      // control extensions hold a delay.
      if (auto* c = dynamic_cast<TGIFGraphicControlExtension*>(
              gif.Images().GetImage(i)->Extensions().GetExtension(e)))
        total += c->Delay();
    }
  }
  // Four colours of about 50 hundredths each make 200. Merging has to add up the delays of the
  // frames it joins, or the sum would fall far short.
  EXPECT_NEAR(total, 200, 25);  // hundredths: the two seconds recorded
  // The frame files went as they were encoded; the folder is the capture screen's to remove.
  EXPECT_TRUE(std::filesystem::is_empty(frames));
  std::filesystem::remove_all(frames);
}

}  // namespace
}  // namespace qv
