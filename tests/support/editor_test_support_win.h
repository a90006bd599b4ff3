#pragma once
// What the editor's window tests share: the overlay over a white capture on a test
// form, annotation objects made through their own API as the overlay's tool
// presses would make them, the flattened picture decoded, and a right click that
// runs an item of the real context menu by the keyboard.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/image_encoding_win.h"
#include "editor/attach_control_win.h"
#include "editor/draw_objects_win.h"
#include "platform/ui/message_handlers.h"
#include "platform/ui/message_handlers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {

// A decoded flattened picture.
struct TFlat {
  std::unique_ptr<Gdiplus::Bitmap> Image;
  uint32_t At(int x, int y) const {
    Gdiplus::Color c;
    Image->GetPixel(x, y, &c);
    return c.GetValue() & 0xFFFFFF;
  }
  int Width() const { return static_cast<int>(Image->GetWidth()); }
  int Height() const { return static_cast<int>(Image->GetHeight()); }
};

inline void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> input;
  for (const WORD key : keys) {
    INPUT down{};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = key;
    INPUT up = down;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    input.push_back(down);
    input.push_back(up);
  }
  SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

inline BOOL CALLBACK FindVisibleMenuWindow(HWND hwnd, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  if (!IsWindowVisible(hwnd) || std::wstring(name) != L"#32768") return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}
// The popup menu on the screen, null when none is open.
inline HWND OpenPopupMenuWindow() {
  HWND found = nullptr;
  EnumWindows(FindVisibleMenuWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

inline constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00C000;

class TOverlayTest : public TUiTest {
 public:
  static constexpr int kW = 400, kH = 300;

 protected:
  void SetUp() override {
    TUiTest::SetUp();
    InstallMessageMulticast();
    ClearMessageHandlers();
    Host = new TTestForm(App.get(), kW, kH);
    Host->Show();
    MoveMouse(5, 790);
    Pump(150);
    Overlay = new TAttachControl(App.get());
    const TRect area = TRect::Bounds(TTestForm::X, TTestForm::Y, kW, kH);
    // Other tests' windows may pass over the display meanwhile, and the form reaches the
    // screen late on a loaded machine: the capture is taken again until it is the white form.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!CaptureIsWhite() && std::chrono::steady_clock::now() < end) {
      Pump(50);
      Overlay->GetScreenSnap(TGetScreenType::gstScreen, &area);
    }
    ASSERT_TRUE(CaptureIsWhite());
    Overlay->SetParent(Host);
    Overlay->SetBounds(0, 0, kW, kH);
    Pump(50);
  }
  bool CaptureIsWhite() const {
    const TDibSection& capture = Overlay->ScreenNormal();
    if (capture.Width() != kW || capture.Height() != kH) return false;
    for (int y = 0; y < kH; y += 3)
      for (int x = 0; x < kW; x += 3)
        if ((capture.View().At(x, y) & 0xFFFFFF) != kWhite) return false;
    return true;
  }
  template <class T>
  T* Make(Gdiplus::ARGB color, int width, TDrawMode mode = TDrawMode::dmDraw) {
    auto* object = new T(Overlay);
    object->OwnerAttachControl = Overlay;
    object->SetParent(Overlay);
    object->SetDrawMode(mode);
    object->SetColorDraw(color);
    object->SetWidthDraw(width);
    return object;
  }
  template <class T>
  T* Shape(TRect r, Gdiplus::ARGB color, TDrawMode mode, int width = 4) {
    T* object = Make<T>(color, width, mode);
    object->DrawToPoints(r.Left, r.Top, r.Right, r.Bottom, 0);
    return object;
  }
  // Press at the first point, moves through the others, release.
  template <class T>
  T* Stroke(std::initializer_list<TPoint> points, Gdiplus::ARGB color, int width,
            TDrawMode mode = TDrawMode::dmDraw) {
    T* object = Make<T>(color, width, mode);
    auto p = points.begin();
    object->StartFreeHand(*p);
    for (++p; p != points.end(); ++p) object->AddPoint(*p);
    object->EndFreeHand();
    return object;
  }
  TFlat Flatten(TRect r = TRect::Bounds(0, 0, kW, kH), const char* type = "image/png") {
    std::vector<uint8_t> png =
        Overlay->OutPicture(static_cast<float>(r.Left), static_cast<float>(r.Top),
                            static_cast<float>(r.Width()), static_cast<float>(r.Height()), type);
    return {DecodeImageStream(png)};
  }
  void Keep(const TFlat& flat, const std::string& name) {
    TDibSection shot(flat.Width(), flat.Height());
    Gdiplus::Graphics g(shot.GdiPlusBitmap());
    g.DrawImage(flat.Image.get(), 0, 0, flat.Width(), flat.Height());
    g.Flush(Gdiplus::FlushIntentionSync);
    KeepScreenshot(shot, name);
  }
  // Right-clicks the overlay at `at` (its client coordinates), waits for the menu,
  // keeps a screenshot of it (with the whole overlay around it when `wholeOverlay`)
  // when named, and chooses its `visibleIndex`-th shown item with the arrow keys and
  // Enter (-1: Escape). False when no menu opened.
  bool RunMenuItem(TPoint at, int visibleIndex, const std::string& screenshot = "",
                   bool wholeOverlay = false) {
    const TPoint screen = Overlay->ClientToScreen(at);
    MoveMouse(screen.X, screen.Y);
    Pump(80);
    std::atomic<bool> opened = false, done = false;
    std::thread keys([&] {
      HWND menu = nullptr;
      for (int i = 0; i < 300 && !(menu = OpenPopupMenuWindow()); ++i) Sleep(10);
      if (menu) {
        opened = true;
        Sleep(150);  // painted
        if (!screenshot.empty()) {
          RECT r;
          GetWindowRect(menu, &r);
          if (wholeOverlay) {
            const TPoint o = Overlay->ClientToScreen({0, 0});
            r = {std::min<LONG>(r.left, o.X), std::min<LONG>(r.top, o.Y),
                 std::max<LONG>(r.right, o.X + kW), std::max<LONG>(r.bottom, o.Y + kH)};
          } else {
            r = {r.left - 60, r.top - 40, r.right + 20, r.bottom + 10};
          }
          TDibSection shot = GrabScreen(r.left, r.top, r.right - r.left, r.bottom - r.top);
          KeepScreenshot(shot, screenshot);
        }
        if (visibleIndex < 0) {
          PressKeys({VK_ESCAPE});
        } else {
          for (int i = 0; i <= visibleIndex; ++i) PressKeys({VK_DOWN});
          PressKeys({VK_RETURN});
        }
      }
      done = true;
    });
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    PumpUntil([&] { return done.load(); }, 6000);
    keys.join();
    Pump(80);
    return opened;
  }
  TTestForm* Host = nullptr;
  TAttachControl* Overlay = nullptr;
};

}  // namespace qv::test
