#pragma once
// Top-level windows of the test process for the program to capture and snap to:
// one of a known colour, pumped by its own thread, and one whose thread hangs,
// which must not stall a capture.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "tests/e2e/driver_win.h"

namespace qv::e2e {

inline constexpr DWORD kWindowWaitMs = 10000;
inline constexpr COLORREF kKnown = RGB(40, 160, 220);
inline constexpr RECT kKnownRect{200, 150, 500, 350};

inline uint32_t Rgb(COLORREF c) {
  return uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
}
inline uint32_t Dimmed(uint32_t rgb) {
  auto d = [](uint32_t v) { return (v * 65 + 50) / 100; };
  return d(rgb >> 16 & 0xFF) << 16 | d(rgb >> 8 & 0xFF) << 8 | d(rgb & 0xFF);
}
inline bool Near(uint32_t a, uint32_t b, int tolerance = 3) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)) > tolerance) return false;
  return true;
}

class TTestWindows {
 public:
  TTestWindows() {
    FPainter = std::thread([this] { Run(); });
    WaitUntil([this] { return FReady.load(); }, kWindowWaitMs);
    FHung = std::thread([this] {
      // Shown without taking the activation: a hung foreground window would eat the input.
      HWND w = CreateWindowExW(WS_EX_NOACTIVATE, L"STATIC", L"Hung window", WS_POPUP, 900, 500, 200,
                               100, nullptr, nullptr, nullptr, nullptr);
      ShowWindow(w, SW_SHOWNOACTIVATE);
      FHungWindow = w;
      WaitForSingleObject(FRelease, INFINITE);  // no messages pumped meanwhile
      DestroyWindow(w);
    });
    WaitUntil([this] { return FHungWindow.load() != nullptr; }, kWindowWaitMs);
    Sleep(300);
  }
  ~TTestWindows() {
    SetEvent(FRelease);
    if (FHung.joinable()) FHung.join();
    if (FKnown) PostMessageW(FKnown, WM_CLOSE, 0, 0);
    if (FPainter.joinable()) FPainter.join();
    CloseHandle(FRelease);
  }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(w, &r);
      HBRUSH brush = CreateSolidBrush(kKnown);
      FillRect(reinterpret_cast<HDC>(wp), &r, brush);
      DeleteObject(brush);
      return 1;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
  }
  void Run() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvKnownColourWindow";
    RegisterClassW(&wc);
    FKnown = CreateWindowExW(0, wc.lpszClassName, L"Known colour", WS_POPUP | WS_VISIBLE,
                             kKnownRect.left, kKnownRect.top, kKnownRect.right - kKnownRect.left,
                             kKnownRect.bottom - kKnownRect.top, nullptr, nullptr, wc.hInstance,
                             nullptr);
    FReady = true;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  std::thread FPainter, FHung;
  std::atomic<bool> FReady{false};
  std::atomic<HWND> FHungWindow{nullptr};
  HWND FKnown = nullptr;
  HANDLE FRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

}  // namespace qv::e2e
