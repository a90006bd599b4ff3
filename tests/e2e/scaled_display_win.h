/*
 * Two scoped helpers change the desktop on construction and undo it on destruction. One swaps a
 * per-user registry value and puts it back; the other runs a window on its own thread, since a
 * window's messages reach only the thread that created it. Painter and pixel checks share one
 * colour function, so a screenshot can be compared exactly with what was drawn.
 */
#pragma once
// For the tests of a scaled display: the desktop's "LogPixels" raised to 144 (150 %) while
// the program starts, and a window of a one-pixel checkerboard that any resampling blurs.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "tests/e2e/driver_win.h"

namespace qv::e2e {

class TScaledDisplay {
 public:
  TScaledDisplay() {
    FHadValue = ReadRegDword(kKey, L"LogPixels", &FOld);
    WriteRegDword(kKey, L"LogPixels", 144);
  }
  ~TScaledDisplay() { Restore(); }
  TScaledDisplay(const TScaledDisplay&) = delete;
  TScaledDisplay& operator=(const TScaledDisplay&) = delete;
  // Programs started from now on see the display as before.
  void Restore() {
    // Makes a second call harmless: after an early restore, the destructor writes nothing.
    if (FRestored) return;
    FRestored = true;
    if (FHadValue) {
      WriteRegDword(kKey, L"LogPixels", FOld);
    } else {
      // With no earlier value, deleting brings back its absence; writing FOld would leave a 0
      // behind.
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"LogPixels");
    }
  }

 private:
  static constexpr const wchar_t* kKey = L"Control Panel\\Desktop";
  DWORD FOld = 0;
  bool FHadValue = false;
  bool FRestored = false;
};

inline constexpr RECT kCheckerRect{640, 100, 840, 260};

// The checkerboard's pixel at screen (x, y), 0x00RRGGBB.
inline uint32_t CheckerAt(int x, int y) {
  // Parity of x + y picks the colour: (640, 100) sums to 740, even, so dark; (641, 100) is odd, so
  // light.
  return ((x + y) & 1) ? 0xF0E8D0u : 0x102840u;
}

class TCheckerWindow {
 public:
  TCheckerWindow() {
    FThread = std::thread([this] { Run(); });
    WaitUntil([this] { return FWindow.load() != nullptr; }, 10000);
    // The handle is published before the message loop starts, so the first paint still needs time.
    Sleep(300);
  }
  ~TCheckerWindow() {
    // Posted because only the owning thread may destroy the window. The default handling of
    // WM_CLOSE destroys it, WM_DESTROY posts the quit message, the loop ends and join returns.
    if (HWND w = FWindow.load()) PostMessageW(w, WM_CLOSE, 0, 0);
    if (FThread.joinable()) FThread.join();
  }
  TCheckerWindow(const TCheckerWindow&) = delete;
  TCheckerWindow& operator=(const TCheckerWindow&) = delete;

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      const int width = kCheckerRect.right - kCheckerRect.left;
      const int height = kCheckerRect.bottom - kCheckerRect.top;
      std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          pixels[static_cast<size_t>(y) * width + x] =
              CheckerAt(kCheckerRect.left + x, kCheckerRect.top + y);
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof(info.bmiHeader);
      info.bmiHeader.biWidth = width;
      // Negative height means top-down rows, matching the order in which pixels is filled.
      info.bmiHeader.biHeight = -height;
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, pixels.data(), &info,
                        DIB_RGB_COLORS);
      EndPaint(w, &ps);
      return 0;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
  }
  void Run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvCheckerWindow";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(
        WS_EX_NOACTIVATE, wc.lpszClassName, L"Checker", WS_POPUP | WS_VISIBLE, kCheckerRect.left,
        kCheckerRect.top, kCheckerRect.right - kCheckerRect.left,
        kCheckerRect.bottom - kCheckerRect.top, nullptr, nullptr, wc.hInstance, nullptr);
    FWindow = w;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  std::thread FThread;
  std::atomic<HWND> FWindow{nullptr};
};

}  // namespace qv::e2e
