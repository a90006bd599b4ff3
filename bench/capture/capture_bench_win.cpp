// What the GDI recording path sustains under Wine (Windows build only; run it through
// build/win64/wine-run.sh on a display at least as large as the area):
//   capture_bench rate [--width 1280 --height 720 --seconds 5]
//     raw grabs per second, then frames per second that grab + optimizer + frame files
//     keep up with, the frame clock asking for 100 a second, every frame kept (omCFR);
//   capture_bench memory [--width 1920 --height 1080 --fps 25 --seconds 12]
//     the peak memory of a whole recording to disk (omVFR) over a window that changes
//     colour every second, and its GIF encoding afterwards.
#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/clock/clock_gen_win.h"
#include "platform/text/wide_win.h"
#include "recording/engine/gdi_screen_grabber_win.h"
#include "recording/engine/gif_frame_encoder.h"
#include "recording/engine/screen_recorder.h"

namespace {

using namespace qv;
using TClock = std::chrono::steady_clock;

// The search starts at 2 because argv[1] is the mode. The first match wins, a name without a value
// after it gives the fallback, and a value that is not a number gives 0.
int Option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

double MiB(SIZE_T bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::atomic<int> gShade{0};

LRESULT CALLBACK Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Claims the background is already erased, so no other colour shows between two shades.
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const int s = gShade.load();
    // Shade 7 gives 259, 637 and 371, which wrap to RGB(3, 125, 115). Neighbouring shades differ
    // in all three channels, so a repaint with the next shade changes each pixel of the window.
    HBRUSH brush = CreateSolidBrush(RGB(s * 37 % 256, s * 91 % 256, s * 53 % 256));
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A window over part of the area whose colour changes every `periodMs`, painted from the
// main thread while the test waits.
struct TChangingWindow {
  explicit TChangingWindow(int width, int height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Paint;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvCaptureBench";
    RegisterClassW(&wc);
    // A popup has no frame, so the client area fills the given size from the screen's top-left
    // corner, where the grabbed area starts too. Topmost keeps ordinary windows from covering it.
    Window = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                             width, height, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TChangingWindow() { DestroyWindow(Window); }
  void Serve(TClock::time_point until, int periodMs) {
    auto next = TClock::now();
    while (TClock::now() < until) {
      if (TClock::now() >= next) {
        ++gShade;
        InvalidateRect(Window, nullptr, FALSE);
        // Advances from the planned time, not from now, so delays do not add up: with a period of
        // 40 ms, a change made at 47 instead of 40 is still followed by one due at 80.
        next += std::chrono::milliseconds(periodMs);
      }
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      // The condition is never true, so the wait is left to its 5 ms limit and the loop soon
      // returns to painting.
      MainThread().WaitServing([] { return false; }, std::chrono::milliseconds(5));
    }
  }
  HWND Window;
};

// The recorder holds pointers to the grabber and the optimizer, and the optimizer to the encoder.
// Members are destroyed in reverse order, so each user must stay declared after what it points to.
struct TRig {
  TRig(int width, int height, TOptimizerMode mode, const std::filesystem::path& frames) {
    Grabber.ClientArea().SetBounds(0, 0, width, height);
    Grabber.OutputSize().SetSize(width, height);
    // Encoding waits for the starter signal, which keeps its cost out of the recording figures.
    // Memory sends the signal after the recording; Rate never does.
    Encoder.SetEncoderStartTime(estSignal);
    Optimizer.SetOptimizerMode(mode);
    Optimizer.SetEncoder(&Encoder);
    Recorder.ClockFactory = [] { return std::make_unique<TWinClockGen>(); };
    Recorder.SetGrabber(&Grabber);
    Recorder.SetOptimizer(&Optimizer);
    Recorder.UseFPSCalculation = false;
    Recorder.FrameOutputParameters().SaveKind = fskToDisk;
    Recorder.FrameOutputParameters().SaveFolderPath = FromWide(frames.wstring());
    Recorder.OnError = [](TRecorderModuleType, const TRecorderErrorDetail& d,
                          const std::string& m) {
      std::fprintf(stderr, "error: %s: %s\n", d.MethodName.c_str(), m.c_str());
    };
  }
  TGDIScreenGrabber Grabber;
  TGIFEncoder Encoder;
  TOptimizer Optimizer;
  TScreenRecorder Recorder;
};

std::filesystem::path FramesFolder() {
  const auto folder = std::filesystem::temp_directory_path() / "qv_capture_bench";
  // Clears what an interrupted run left behind. Both modes use this one folder, so two benches
  // must not run at the same time.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

int Rate(int width, int height, int seconds) {
  const auto frames = FramesFolder();
  TChangingWindow window(width, height);
  // Gives the window time to appear and paint before anything is measured.
  window.Serve(TClock::now() + std::chrono::milliseconds(300), 1000);
  {
    TGDIScreenGrabber grabber;
    grabber.ClientArea().SetBounds(0, 0, width, height);
    grabber.OutputSize().SetSize(width, height);
    // One bitmap serves all the grabs, so its allocation is not part of the measured time.
    TFrameBitmap bitmap(width, height, 32);
    const auto start = TClock::now();
    int grabs = 0;
    while (TClock::now() - start < std::chrono::seconds(2)) {
      grabber.Lock();
      grabber.Grab(&bitmap);
      grabber.UnLock();
      ++grabs;
    }
    // The last grab may end past the two seconds, so the rate uses the time really spent: 100
    // grabs in 2.01 s are 49.8 grabs/s, 20.10 ms each.
    const double s = std::chrono::duration<double>(TClock::now() - start).count();
    std::printf("GDI grab alone, %dx%d: %.1f grabs/s (%.2f ms each)\n", width, height, grabs / s,
                1000.0 * s / grabs);
  }
  TRig rig(width, height, omCFR, frames);
  rig.Recorder.SetFramePerSecond(100);
  const auto start = TClock::now();
  rig.Recorder.CaptureScreenInfinite();
  window.Serve(start + std::chrono::seconds(seconds), 40);
  rig.Recorder.StopCapture();  // drains the frame files
  // Read after the stop so that a backlog of frame files counts against the rate: 300 frames in 5
  // s of capture and 1 s of draining are 50 frames/s, not 60.
  const double s = std::chrono::duration<double>(TClock::now() - start).count();
  const int count = rig.Recorder.readcount();
  std::printf(
      "grab + optimizer + frame files, %dx%d, clock at 100/s: %d frames in %.2f s = %.1f "
      "frames/s (stop included)\n",
      width, height, count, s, count / s);
  // The queued frames are never encoded here; their tasks go before the files do.
  rig.Encoder.ClearTaskList();
  std::filesystem::remove_all(frames);
  return 0;
}

int Memory(int width, int height, int fps, int seconds) {
  const auto frames = FramesFolder();
  // A quarter of each side is a sixteenth of the area: 480x270 in 1920x1080. The rest of the area
  // is not repainted by the bench.
  TChangingWindow window(width / 4, height / 4);
  window.Serve(TClock::now() + std::chrono::milliseconds(300), 1000);
  PROCESS_MEMORY_COUNTERS before{};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
  TRig rig(width, height, omVFR, frames);
  rig.Recorder.SetFramePerSecond(fps);
  rig.Recorder.SetRecordTime(seconds * 1000);
  bool captured = false;
  rig.Recorder.OnCaptured = [&](TObject*) { captured = true; };
  const auto start = TClock::now();
  rig.Recorder.CaptureScreen();
  // Serves half a second past the time limit, so the recorder should stop by itself. The next wait
  // allows ten seconds more; if the flag is still unset, the report says NOT STOPPED.
  window.Serve(start + std::chrono::seconds(seconds) + std::chrono::milliseconds(500), 1000);
  MainThread().WaitServing([&] { return captured; }, std::chrono::seconds(10));
  PROCESS_MEMORY_COUNTERS recorded{};
  // Peak counters never fall during a process's life, so this reading must come before encoding
  // starts. Equal peaks in the later reading mean that encoding needed no more than recording did.
  GetProcessMemoryInfo(GetCurrentProcess(), &recorded, sizeof(recorded));
  const int frameCount = rig.Recorder.readcount();
  const int kept = rig.Encoder.GetTaskCount();
  const auto encodeStart = TClock::now();
  rig.Encoder.SendStarterSignal();
  rig.Encoder.WaitForWorkingThread(InfiniteTimeout);
  const double encodeS = std::chrono::duration<double>(TClock::now() - encodeStart).count();
  PROCESS_MEMORY_COUNTERS encoded{};
  GetProcessMemoryInfo(GetCurrentProcess(), &encoded, sizeof(encoded));
  std::printf("%d s at %d fps of %dx%d to disk: %d frames grabbed, %d kept; %s\n", seconds, fps,
              width, height, frameCount, kept,
              captured ? "stopped by the time limit" : "NOT STOPPED");
  std::printf(
      "memory before %.1f MiB; peak working set %.1f MiB, peak private %.1f MiB after "
      "the recording; %.1f / %.1f MiB after encoding (%.2f s)\n",
      MiB(before.WorkingSetSize), MiB(recorded.PeakWorkingSetSize), MiB(recorded.PeakPagefileUsage),
      MiB(encoded.PeakWorkingSetSize), MiB(encoded.PeakPagefileUsage), encodeS);
  std::filesystem::remove_all(frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  MainThread();
  // No argument gives an empty mode, which falls through to the usage text and exit code 2. A mode
  // that runs to its end returns 0 whatever it measured.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "rate")
    return Rate(Option(argc, argv, "--width", 1280), Option(argc, argv, "--height", 720),
                Option(argc, argv, "--seconds", 5));
  if (mode == "memory")
    return Memory(Option(argc, argv, "--width", 1920), Option(argc, argv, "--height", 1080),
                  Option(argc, argv, "--fps", 25), Option(argc, argv, "--seconds", 12));
  std::fputs("usage: capture_bench rate|memory [--width W] [--height H] [--fps F] [--seconds S]\n",
             stderr);
  return 2;
}
