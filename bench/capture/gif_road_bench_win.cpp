// The whole GIF road of the capture screen under Wine (Windows build only; run it through
// build/win64/wine-run.sh on a display of at least 1280x800):
//   gif_road_bench [--width 1280 --height 720] [--threads N]
// records the area for the default 12 seconds at the default rate over a window that shows a
// desktop (photo wallpaper, windows of anti-aliased text, one window moving and pausing) 25
// times a second, saves the GIF as Ctrl+C does, and prints the frames grabbed per second, the
// time from the stop to the saved file beside the recording's length, and the peak memory.
// --threads sets the encoder's threads (1: serial; default: the machine's).
#include <windows.h>

#include <psapi.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/monitors_win.h"
#include "app/settings_store.h"
#include "bench/desktop_sequence.h"
#include "platform/text/paths.h"
#include "platform/ui/application_win.h"
#include "recording/ui/gif_capture_main_win.h"

namespace {

using namespace qv;
using TClock = std::chrono::steady_clock;

int Option(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
  return fallback;
}

double MiB(SIZE_T bytes) {
  return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::atomic<int> gStep{0};

LRESULT CALLBACK Paint(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    ++gStep;
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  }
  if (message == WM_ERASEBKGND) return 1;
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r;
    GetClientRect(window, &r);
    static const bench::TDesktopSequence sequence;
    const TPixelSurface frame = sequence.Frame(gStep.load() % bench::SequenceFrames);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = frame.Width();
    info.bmiHeader.biHeight = frame.Height();  // bottom-up, as the surface
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    StretchDIBits(dc, 0, 0, r.right, r.bottom, 0, 0, frame.Width(), frame.Height(), frame.Bits(),
                  &info, DIB_RGB_COLORS, SRCCOPY);
    EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(window, message, wParam, lParam);
}

// The window lives on a thread of its own, as another program's would.
struct TBusyWindow {
  TBusyWindow(int width, int height) {
    FThread = std::thread([this, width, height] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = Paint;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"QvRoadBench";
      RegisterClassW(&wc);
      HWND w = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                               width, height, nullptr, nullptr, wc.hInstance, nullptr);
      SetTimer(w, 1, 40, nullptr);  // faster than the frame rate: every frame differs
      FWindow = w;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    while (!FWindow.load()) Sleep(10);
  }
  ~TBusyWindow() {
    PostMessageW(FWindow.load(), WM_CLOSE, 0, 0);
    FThread.join();
  }
  std::thread FThread;
  std::atomic<HWND> FWindow{nullptr};
};

int Road(int width, int height, int threads) {
  TApplication app;
  const std::filesystem::path saves = std::filesystem::temp_directory_path() / "qv_road_bench";
  std::filesystem::remove_all(saves);
  std::filesystem::create_directories(saves);
  ResetSettingsToDefaults("C:\\");
  SavePath = Utf8FromPath(saves);
  CheckUseCountDown = false;
  TBusyWindow window(width, height);
  Sleep(300);

  TMonitorsData monitor;
  monitor.MonitorInfoEx.rcMonitor = {0, 0, GetSystemMetrics(SM_CXSCREEN),
                                     GetSystemMetrics(SM_CYSCREEN)};
  monitor.Index = 1;
  auto* screen = new TGIFCaptureMain(&app);
  GIFCaptureMain = screen;
  screen->SetSelectedMon(monitor);
  if (threads > 0) screen->GIFEncoder->Concurrency = threads;
  screen->OnMessageBox = [](const std::string& text, const std::string&, UINT) {
    std::fprintf(stderr, "box: %s\n", text.c_str());
  };
  screen->Show();
  app.ProcessMessages();
  screen->GIFAreaSelector1->SetBounds(0, 0, width, height);
  screen->GIFAreaSelector1->ShowArea();

  TClock::time_point started, stopped;
  int grabbed = 0, kept = 0;
  TNotifyEvent captured = screen->Recorder->OnCaptured;
  screen->Recorder->OnBegin = [&](TObject*) { started = TClock::now(); };
  screen->Recorder->OnCaptured = [&, captured](TObject* sender) {
    stopped = TClock::now();
    grabbed = screen->Recorder->readcount();
    kept = screen->GIFEncoder->GetTaskCount();
    captured(sender);
  };
  TClock::time_point encoded;
  TNotifyEvent finished = screen->GIFEncoder->OnFinished;
  screen->GIFEncoder->OnFinished = [&, finished](TObject* sender) {
    encoded = TClock::now();
    finished(sender);
  };
  screen->StartCapture(AfterSaveSet({asSave}));
  app.WaitUntil([] { return GIFCaptureMain == nullptr; });
  const auto saved = TClock::now();

  PROCESS_MEMORY_COUNTERS memory{};
  GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof(memory));
  uintmax_t size = 0;
  for (const auto& entry : std::filesystem::directory_iterator(saves)) size += entry.file_size();
  const double recordS = std::chrono::duration<double>(stopped - started).count();
  std::printf("%dx%d at %d fps for %.2f s: %d frames grabbed (%.1f frames/s), %d kept\n", width,
              height, static_cast<int>(GIFFPSValue), recordS, grabbed, grabbed / recordS, kept);
  const double waitS = std::chrono::duration<double>(saved - stopped).count();
  std::printf("encoder threads: %s\n", threads > 0 ? std::to_string(threads).c_str() : "machine's");
  const double encodingS = std::chrono::duration<double>(encoded - stopped).count();
  const double writingS = std::chrono::duration<double>(saved - encoded).count();
  std::printf(
      "stop to saved file: %.2f s = %.2f of the recording time (encoding %.2f s, writing "
      "%.2f s); GIF %.1f MiB\n",
      waitS, waitS / recordS, encodingS, writingS, static_cast<double>(size) / (1024.0 * 1024.0));
  // Frames kept vary with the grab rate a busy machine allows: per frame, runs compare.
  if (kept > 0)
    std::printf("per kept frame: %.0f ms from the stop (encoding %.0f ms, writing %.0f ms)\n",
                1000 * waitS / kept, 1000 * encodingS / kept, 1000 * writingS / kept);
  std::printf("target: the saved file within 0.25 of the recording time: %s\n",
              waitS <= 0.25 * recordS ? "met" : "missed");
  std::printf("peak working set %.1f MiB, peak private %.1f MiB\n", MiB(memory.PeakWorkingSetSize),
              MiB(memory.PeakPagefileUsage));
  std::filesystem::remove_all(saves);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  MainThread();
  return Road(Option(argc, argv, "--width", 1280), Option(argc, argv, "--height", 720),
              Option(argc, argv, "--threads", 0));
}
