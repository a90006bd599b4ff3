// Times the overlay under Wine (GDI has no native stand-in): the editor's capture
// (window list, screen copy, dimming) of the whole screen, one drag step of a large
// selection (what it repaints) next to a full repaint, and, given the program, the
// time from the capture hotkey to the overlay on the screen. Run it on an Xvfb of the
// size to measure: overlay_timing.exe [path\to\Quenvarlix.exe [ms from its window to the
// first key, 1500 by default]]
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "editor/attach_control_win.h"
#include "editor/ellipse_draw_win.h"
#include "editor/line_draw_win.h"
#include "editor/random_draw_line_win.h"
#include "editor/rectangle_draw_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/message_handlers_win.h"

namespace {

using TClock = std::chrono::steady_clock;

double Ms(TClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

class THost : public qv::TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TOverlayTimingHost"; }
};

void TimeCaptureAndDrag() {
  qv::TApplication app;
  qv::InstallMessageMulticast();
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  auto* form = new THost(&app);
  form->BorderStyle = qv::TFormBorderStyle::bsNone;
  form->SetBounds(0, 0, w, h);
  auto* overlay = new qv::TAttachControl(form);
  overlay->SetParent(form);
  overlay->SetBounds(0, 0, w, h);
  auto* selection = new qv::TSelective(form);
  selection->SetParent(overlay);
  overlay->SetSelective(selection);
  const qv::TRect area = qv::TRect::Bounds(0, 0, w, h);

  std::vector<double> captures, copies, lists;
  for (int i = 0; i < 15; ++i) {
    auto t = TClock::now();
    overlay->GetScreenSnap(qv::TGetScreenType::gstScreen, &area);
    captures.push_back(Ms(TClock::now() - t));
    qv::TDibSection copy;
    t = TClock::now();
    overlay->GetScreen(qv::TGetScreenType::gstScreen, copy, &area);
    copies.push_back(Ms(TClock::now() - t));
    t = TClock::now();
    overlay->GetDisplayInScreen(area);
    lists.push_back(Ms(TClock::now() - t));
  }
  form->Show();
  UpdateWindow(overlay->Handle());
  app.ProcessMessages();
  selection->SetBounds(w / 10, h / 10, w * 8 / 10, h * 8 / 10);
  selection->Show();
  UpdateWindow(overlay->Handle());
  app.ProcessMessages();
  std::vector<double> steps, full;
  for (int i = 0; i < 40; ++i) {
    const int d = i % 2 ? -3 : 3;
    auto t = TClock::now();
    // A body drag step as the sizer makes it: one move, up and left or down and right.
    selection->SetBounds(selection->Left() + d, selection->Top() + d, selection->Width(),
                         selection->Height());
    UpdateWindow(overlay->Handle());
    GdiFlush();
    steps.push_back(Ms(TClock::now() - t));
    t = TClock::now();
    InvalidateRect(overlay->Handle(), nullptr, FALSE);
    UpdateWindow(overlay->Handle());
    GdiFlush();
    full.push_back(Ms(TClock::now() - t));
  }
  std::printf("screen %dx%d\n", w, h);
  std::printf("GetScreenSnap (window list, copy, dimming): median %.1f ms\n", Median(captures));
  std::printf("  of which the screen copy %.1f ms, the window list %.1f ms\n", Median(copies),
              Median(lists));
  std::printf("drag step of a %dx%d selection: median %.2f ms (full repaint %.1f ms)\n",
              selection->Width(), selection->Height(), Median(steps), Median(full));
  if (w >= 3840 && h >= 2160)
    std::printf("target: a drag step at most 8 ms: %s\n", Median(steps) <= 8 ? "met" : "missed");
  form->Hide();
}

// 50 annotation objects of every kind spread over the overlay: a full repaint, and
// one move step of one of them (only the old and the new place are painted).
void TimeObjects() {
  qv::TApplication app;
  qv::InstallMessageMulticast();
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  auto* form = new THost(&app);
  form->BorderStyle = qv::TFormBorderStyle::bsNone;
  form->SetBounds(0, 0, w, h);
  auto* overlay = new qv::TAttachControl(form);
  overlay->SetParent(form);
  overlay->SetBounds(0, 0, w, h);
  const qv::TRect area = qv::TRect::Bounds(0, 0, w, h);
  overlay->GetScreenSnap(qv::TGetScreenType::gstScreen, &area);
  std::vector<qv::TBaseDrawTool*> objects;
  for (int i = 0; i < 50; ++i) {
    const int x = (i % 10) * w / 10 + 20, y = (i / 10) * h / 5 + 20;
    const int ow = w / 14, oh = h / 8;
    qv::TBaseDrawTool* object;
    if (i % 5 < 2)
      object = new qv::TRectangleDraw(overlay);
    else if (i % 5 == 2)
      object = new qv::TEllipseDraw(overlay);
    else if (i % 5 == 3)
      object = new qv::TLineDraw(overlay);
    else
      object = new qv::TRandomDrawLine(overlay);
    object->OwnerAttachControl = overlay;
    object->SetParent(overlay);
    object->SetColorDraw(0xFFE02020);
    object->SetWidthDraw(4);
    if (i % 5 == 1) object->SetDrawMode(qv::TDrawMode::dmFill);
    if (auto* l = dynamic_cast<qv::TLineDraw*>(object)) {
      l->SetDrawMode(qv::TDrawMode::dmArrow);
      l->StartFreeHand({x, y});
      l->AddPoint({x + ow, y + oh});
      l->EndFreeHand();
    } else if (auto* p = dynamic_cast<qv::TRandomDrawLine*>(object)) {
      p->StartFreeHand({x, y});
      for (int k = 1; k <= 20; ++k) p->AddPoint({x + ow * k / 20, y + (k % 2) * oh});
      p->EndFreeHand();
    } else {
      object->DrawToPoints(x, y, x + ow, y + oh, 0);
    }
    objects.push_back(object);
  }
  form->Show();
  UpdateWindow(overlay->Handle());
  app.ProcessMessages();
  std::vector<double> full, steps;
  qv::TBaseDrawTool* moved = objects[22];
  for (int i = 0; i < 30; ++i) {
    auto t = TClock::now();
    InvalidateRect(overlay->Handle(), nullptr, FALSE);
    UpdateWindow(overlay->Handle());
    GdiFlush();
    full.push_back(Ms(TClock::now() - t));
    const int d = i % 2 ? -3 : 3;
    t = TClock::now();
    moved->MoveBy(d, d);
    UpdateWindow(overlay->Handle());
    GdiFlush();
    steps.push_back(Ms(TClock::now() - t));
  }
  std::printf("overlay %dx%d with %zu objects: full repaint median %.1f ms\n", w, h, objects.size(),
              Median(full));
  std::printf("move step of one %dx%d object: median %.2f ms\n", moved->Width(), moved->Height(),
              Median(steps));
  form->Hide();
}

// A white window over the whole screen on a thread of its own, so that whatever the overlay
// shows in the middle of the screen differs from what was there before it.
class TBackdrop {
 public:
  TBackdrop() {
    FThread = std::thread([this] {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DefWindowProcW;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      wc.lpszClassName = L"QvOverlayTimingBackdrop";
      RegisterClassW(&wc);
      HWND w = CreateWindowExW(WS_EX_NOACTIVATE, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                               nullptr, nullptr, wc.hInstance, nullptr);
      FThreadId = GetCurrentThreadId();
      FWindow = w;
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      DestroyWindow(w);
    });
    while (!FWindow.load()) Sleep(10);
  }
  ~TBackdrop() {
    PostThreadMessageW(FThreadId.load(), WM_QUIT, 0, 0);
    FThread.join();
  }

 private:
  std::thread FThread;
  std::atomic<HWND> FWindow{nullptr};
  std::atomic<DWORD> FThreadId{0};
};

// The program under test answers the capture hotkey; the clock runs from the key to
// its main window shown and the overlay painted over the known colour below.
void TimeHotkey(const std::wstring& exe, int settleMs) {
  const TBackdrop backdrop;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  const std::wstring dir = exe.substr(0, exe.find_last_of(L"\\/"));
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                      &si, &pi)) {
    std::printf("cannot start the program\n");
    return;
  }
  HWND main = nullptr;
  for (int i = 0; i < 3000 && !main; ++i) {
    main = FindWindowW(L"TMainForm", L"Quenvarlix-Brisquell");
    Sleep(10);
  }
  Sleep(settleMs);
  std::vector<double> times;
  for (int i = 0; main && i < 10; ++i) {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = VK_SNAPSHOT;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    HDC screen = GetDC(nullptr);
    // The middle of the screen: the tool box at the left edge is painted before the overlay.
    const int px = GetSystemMetrics(SM_CXSCREEN) / 2, py = GetSystemMetrics(SM_CYSCREEN) / 2;
    const COLORREF before = GetPixel(screen, px, py);
    const auto t = TClock::now();
    SendInput(2, in, sizeof(INPUT));
    // Shown, and the dimmed picture painted (the pixel changes).
    while (!IsWindowVisible(main) || GetPixel(screen, px, py) == before) {
      if (TClock::now() - t > std::chrono::seconds(10)) break;
      Sleep(1);
    }
    times.push_back(Ms(TClock::now() - t));
    ReleaseDC(nullptr, screen);
    Sleep(300);
    in[0].ki.wVk = in[1].ki.wVk = VK_ESCAPE;
    SendInput(2, in, sizeof(INPUT));
    for (int k = 0; k < 500 && IsWindowVisible(main); ++k) Sleep(10);
    Sleep(300);
  }
  if (!times.empty())
    std::printf(
        "hotkey to the painted overlay: median %.0f ms (min %.0f, max %.0f); the first "
        "capture after start %.0f ms\n",
        Median(times), *std::min_element(times.begin(), times.end()),
        *std::max_element(times.begin(), times.end()), times.front());
  if (!times.empty()) {
    std::printf(
        "target at 1920x1080: median at most 150 ms: %s; the first at most 300 ms: %s "
        "(%.1fx the median)\n",
        Median(times) <= 150 ? "met" : "missed", times.front() <= 300 ? "met" : "missed",
        times.front() / Median(times));
  }
  TerminateProcess(pi.hProcess, 0);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    TimeCaptureAndDrag();
    TimeObjects();
    if (argc > 1) TimeHotkey(argv[1], argc > 2 ? _wtoi(argv[2]) : 1500);
  } catch (const std::exception& e) {
    std::printf("failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
