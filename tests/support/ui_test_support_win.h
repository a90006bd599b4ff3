#pragma once
// What the window tests share: an application object per test, a message pump,
// synthetic mouse input, screen grabs and the screenshots kept for a person to
// look at (build/<preset>/screenshots/).

#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/graphics/dib_section_win.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/geometry.h"
#include "tests/support/frame_fault.h"

namespace qv::test {

// The screen as the user sees it, one rectangle of it.
inline TDibSection GrabScreen(int x, int y, int width, int height) {
  TDibSection shot(width, height);
  TWindowDC screen;
  TMemoryDC memory(screen.Get());
  TSelectObject select(memory.Get(), shot.Handle());
  BitBlt(memory.Get(), 0, 0, width, height, screen.Get(), x, y, SRCCOPY);
  GdiFlush();
  return shot;
}

inline bool Near(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>(actual >> shift & 0xFF),
              e = static_cast<int>(expected >> shift & 0xFF);
    if (std::abs(a - e) > tolerance) return false;
  }
  return true;
}

class TUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App = std::make_unique<TApplication>();
    App->OnException = [this](TObject*, std::exception_ptr e) {
      Errors.push_back(ExceptionMessage(e));
    };
  }
  void TearDown() override {
    App.reset();
    EXPECT_TRUE(Errors.empty()) << Errors.front();
  }

  // Runs the message loop for a while (windows paint, input arrives), and on until
  // queued input is handled: on a loaded machine pointer messages lag.
  void Pump(int milliseconds = 100) {
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(milliseconds);
    const auto limit = end + std::chrono::seconds(2);
    for (;;) {
      App->ProcessMessages();
      const auto now = std::chrono::steady_clock::now();
      if (now >= limit) break;
      if (now >= end && (GetQueueStatus(QS_INPUT) & QS_INPUT) == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      App->ProcessMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // The rectangle of the screen once `done` holds for it, pumping meanwhile, or the last grab
  // when the time is up: a window reaches the screen when its turn comes, late on a loaded
  // machine.
  TDibSection GrabScreenOnce(const RECT& r, const std::function<bool(const TPixelView&)>& done,
                             int milliseconds = 5000) {
    TDibSection shot;
    PumpUntil(
        [&] {
          shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
          return done(shot.View());
        },
        milliseconds);
    return shot;
  }
  // The screen's pixel at (x, y) once it is near `expected`, or the last one seen.
  uint32_t PixelOnceNear(int x, int y, uint32_t expected, int tolerance = 2,
                         int milliseconds = 5000) {
    const TDibSection shot = GrabScreenOnce(
        {x, y, x + 1, y + 1},
        [&](const TPixelView& v) { return Near(v.At(0, 0), expected, tolerance); }, milliseconds);
    return shot.View().At(0, 0);
  }

  std::unique_ptr<TApplication> App;
  std::vector<std::string> Errors;
};

inline void SendMouse(DWORD flags, int x = 0, int y = 0) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  if (flags & MOUSEEVENTF_MOVE) {
    input.mi.dwFlags |= MOUSEEVENTF_ABSOLUTE;
    input.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  }
  SendInput(1, &input, sizeof(input));
}
inline void MoveMouse(int x, int y) {
  SendMouse(MOUSEEVENTF_MOVE, x, y);
}
inline void LeftDown() {
  SendMouse(MOUSEEVENTF_LEFTDOWN);
}
inline void LeftUp() {
  SendMouse(MOUSEEVENTF_LEFTUP);
}

// A press at (x, y) (screen) that wanders a pixel and comes back before the release, as a
// hand's does; `pump` runs the messages between the steps.
inline void PressInPlace(int x, int y, const std::function<void()>& pump) {
  MoveMouse(x, y);
  pump();
  LeftDown();
  pump();
  MoveMouse(x + 1, y + 1);
  pump();
  MoveMouse(x, y);
  pump();
  LeftUp();
  pump();
}

// Points on a round handle at `node`: its centre and two more within its circle.
inline std::array<TPoint, 3> PointsOnNode(const TRect& node) {
  const TPoint c{(node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2};
  return {c, TPoint{c.X + 4, c.Y + 4}, TPoint{c.X - 5, c.Y - 1}};
}

// A key pressed and released, with a modifier (VK_SHIFT, VK_MENU) held meanwhile.
inline void TapKey(WORD key, WORD modifier = 0) {
  std::vector<INPUT> inputs;
  auto add = [&](WORD vk, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  if (modifier) add(modifier, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (modifier) add(modifier, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Characters as typed: each reaches the focused window as WM_CHAR.
inline void TypeChars(std::wstring_view text) {
  for (wchar_t c : text) {
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wScan = input[1].ki.wScan = c;
    input[0].ki.dwFlags = KEYEVENTF_UNICODE;
    input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
  }
}

// Runs `input` on a thread of its own once the window is the foreground window, so
// that it reaches a modal loop running on the test's thread. The window is given,
// or the first visible one of a class (a dialog that does not exist yet). A window
// still there after `limitMs` is closed, so that no test hangs on it.
class TModalInput {
 public:
  TModalInput(HWND window, std::function<void()> input, int limitMs = 10000)
      : TModalInput([window] { return window; }, [input](HWND) { input(); }, limitMs) {}
  TModalInput(const std::wstring& className, std::function<void(HWND)> input, int limitMs = 10000)
      : TModalInput([className] { return FindWindowW(className.c_str(), nullptr); },
                    std::move(input), limitMs) {}
  ~TModalInput() { FThread.join(); }

 private:
  TModalInput(std::function<HWND()> find, std::function<void(HWND)> input, int limitMs)
      : FThread([find = std::move(find), input = std::move(input), limitMs] {
          const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
          const auto running = [&] { return std::chrono::steady_clock::now() < end; };
          HWND window = nullptr;
          while (running() && (!(window = find()) || !IsWindowVisible(window) ||
                               GetForegroundWindow() != window))
            Sleep(10);
          if (!window) return;
          Sleep(150);
          input(window);
          while (IsWindow(window) && IsWindowVisible(window) && running()) Sleep(10);
          if (IsWindow(window) && IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
        }) {}

  std::thread FThread;
};

// Compares red, green and blue within a tolerance (anti-aliasing differs from Windows).
#define EXPECT_PIXEL_NEAR(actual, expected, tolerance)              \
  EXPECT_PRED3(::qv::test::Near, (actual), (expected), (tolerance)) \
      << std::hex << "actual 0x" << ((actual)&0xFFFFFF) << " expected 0x" << ((expected)&0xFFFFFF)

// What is wrong with the dashed frame of a movable rectangle at `area` (grab
// coordinates) whose edge columns and rows show `inside`; empty when all is right.
inline std::string FrameFault(const TPixelView& grab, const TRect& area, uint32_t inside) {
  return SelectionFrameFault(
      grab.Width, grab.Height, area.Left, area.Top, area.Right, area.Bottom,
      [&](int x, int y) { return grab.At(x, y); }, [=](int, int) { return inside; }, 8);
}

inline std::wstring ScreenshotFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  folder.resize(folder.find_last_of(L"\\/"));      // bin
  folder.resize(folder.find_last_of(L"\\/") + 1);  // the build folder
  folder += L"screenshots";
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

// Saves a PNG under build/<preset>/screenshots/<name>.png.
inline void KeepScreenshot(TDibSection& shot, const std::string& name) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  std::vector<uint8_t> buffer(size);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  Gdiplus::GetImageEncoders(count, size, encoders);
  for (UINT i = 0; i < count; ++i) {
    if (std::wstring(encoders[i].MimeType) != L"image/png") continue;
    // The grab's alpha bytes mean nothing: the same pixels read as opaque RGB.
    const TPixelView& v = shot.View();
    Gdiplus::Bitmap opaque(v.Width, v.Height, static_cast<INT>(v.Stride), PixelFormat32bppRGB,
                           v.TopRow);
    const std::wstring file = ScreenshotFolder() + L"\\" + ToWide(name) + L".png";
    opaque.Save(file.c_str(), &encoders[i].Clsid, nullptr);
    return;
  }
}

}  // namespace qv::test
