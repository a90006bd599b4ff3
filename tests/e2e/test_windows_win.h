#pragma once
// Top-level windows of the test process for the program to capture and snap to:
// one of a known colour, pumped by its own thread, and one whose thread hangs,
// which must not stall a capture; and a probe that shows when the overlay is painted.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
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

// The screen's pixel at (x, y) as 0xRRGGBB.
inline uint32_t ScreenPixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return Rgb(c);
}

// A top-level window of one colour, pumped by a thread of its own. It is built once its
// colour is on the screen, so that what a test grabs or sends next finds it there.
class TColourWindow {
 public:
  TColourWindow(const RECT& rect, COLORREF colour, const wchar_t* title, DWORD exStyle = 0)
      : FColour(colour), FCentre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2} {
    FThread = std::thread([=, this] { Run(rect, title, exStyle); });
    WaitUntil([&] { return FWindow.load() != nullptr; }, kWindowWaitMs);
    WaitShown();
  }
  ~TColourWindow() {
    if (HWND w = FWindow.load()) PostMessageW(w, WM_CLOSE, 0, 0);
    if (FThread.joinable()) FThread.join();
  }
  TColourWindow(const TColourWindow&) = delete;
  TColourWindow& operator=(const TColourWindow&) = delete;
  // Above the other windows of the test, and back on the screen.
  void Raise() const {
    SetWindowPos(FWindow.load(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    WaitShown();
  }
  // The screen shows its colour there as `colour` (its own, or as something over it shows it).
  bool WaitColour(uint32_t colour, DWORD timeoutMs) const {
    return WaitUntil([&] { return Near(ScreenPixel(FCentre.x, FCentre.y), colour, 2); }, timeoutMs);
  }
  COLORREF Colour() const { return FColour; }

 private:
  void WaitShown() const { WaitColour(Rgb(FColour), kWindowWaitMs); }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(w, &r);
      HBRUSH brush = CreateSolidBrush(COLORREF(GetWindowLongPtrW(w, GWLP_USERDATA)));
      FillRect(reinterpret_cast<HDC>(wp), &r, brush);
      DeleteObject(brush);
      return 1;
    }
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(w, m, wp, lp);
  }
  void Run(RECT rect, const wchar_t* title, DWORD exStyle) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QvColourWindow";
    RegisterClassW(&wc);  // fails harmlessly for every window after the first
    HWND w = CreateWindowExW(exStyle, wc.lpszClassName, title, WS_POPUP, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                             wc.hInstance, nullptr);
    SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(FColour));
    ShowWindow(w, exStyle & WS_EX_NOACTIVATE ? SW_SHOWNOACTIVATE : SW_SHOW);
    FWindow = w;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }
  COLORREF FColour;
  POINT FCentre;
  std::thread FThread;
  std::atomic<HWND> FWindow{nullptr};
};

class TTestWindows {
 public:
  TTestWindows() {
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
    FKnown.emplace(kKnownRect, kKnown, L"Known colour");  // after it: both are on the screen
  }
  ~TTestWindows() {
    FKnown.reset();
    SetEvent(FRelease);
    if (FHung.joinable()) FHung.join();
    CloseHandle(FRelease);
  }

 private:
  std::optional<TColourWindow> FKnown;
  std::thread FHung;
  std::atomic<HWND> FHungWindow{nullptr};
  HANDLE FRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

// A small window in the screen's top-right corner, out of the way of what the tests select,
// drag, click and open there, that tells when the overlay is ready for the input sent next.
class TOverlayProbe {
 public:
  // The capture key, and the overlay ready: shown; its capture painted (the probe, raised
  // above the test's own windows first since a backdrop may cover the screen, shows dimmed);
  // and its thread has answered, having taken in what Wine told it as it appeared.
  ::testing::AssertionResult Capture(HWND overlay, DWORD timeoutMs) const {
    FWindow.Raise();
    SendKeyCombo({VK_SNAPSHOT});
    if (!WaitUntil([&] { return IsWindowVisible(overlay) != FALSE; }, timeoutMs))
      return ::testing::AssertionFailure() << "the overlay did not show";
    DWORD_PTR result = 0;
    if (!FWindow.WaitColour(Dimmed(Rgb(FWindow.Colour())), timeoutMs) ||
        !SendMessageTimeoutW(overlay, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result))
      return ::testing::AssertionFailure() << "the overlay did not paint its dimmed capture";
    return ::testing::AssertionSuccess();
  }

 private:
  TColourWindow FWindow{
      RECT{GetSystemMetrics(SM_CXSCREEN) - 60, 10, GetSystemMetrics(SM_CXSCREEN) - 10, 40},
      RGB(250, 200, 40), L"Overlay probe", WS_EX_NOACTIVATE};
};

}  // namespace qv::e2e
