/*
 * Runs the message loop of the main thread and ties the dispatcher and the release queue to it
 * through a hidden window. A call or release that waits posts WM_QV_WAKE there, and the window
 * procedure then runs the dispatcher's calls, in whichever loop takes the message. HandleMessage
 * takes one message or goes idle; ProcessMessages and WaitUntil are the nested loops, and all of
 * them stop once WM_QUIT has set FTerminated. Exceptions from hooks and calls end in
 * HandleException instead of leaving through system code.
 */
#include "platform/ui/application_win.h"

#include <ole2.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>

#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"
#include "platform/threading/dispatcher.h"
#include "platform/ui/application_events_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/utility_window_win.h"

namespace qv {

namespace {

constexpr UINT WM_QV_WAKE = WM_APP + 0x51;  // on the hidden window: calls or releases wait
constexpr wchar_t kClassName[] = L"TApplication";

TMsg ToMsg(const MSG& m) {
  return {reinterpret_cast<uintptr_t>(m.hwnd),
          m.message,
          m.wParam,
          m.lParam,
          static_cast<uint32_t>(m.time),
          static_cast<int32_t>(m.pt.x),
          static_cast<int32_t>(m.pt.y)};
}

void FromMsg(const TMsg& t, MSG& m) {
  m.hwnd = reinterpret_cast<HWND>(t.Hwnd);
  m.message = t.Message;
  m.wParam = t.WParam;
  m.lParam = t.LParam;
  m.time = t.Time;
  m.pt = {t.PtX, t.PtY};
}

}  // namespace

std::string ExceptionMessage(std::exception_ptr error) {
  try {
    // A null pointer throws nothing and falls through to the general text.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "Unknown error";
}

TApplication::TOleSession::TOleSession() : FResult(OleInitialize(nullptr)) {}

TApplication::TOleSession::~TOleSession() {
  // S_FALSE, meaning OLE was already initialised on this thread, counts as success and needs its
  // own OleUninitialize too.
  if (SUCCEEDED(FResult)) OleUninitialize();
}

TApplication::TApplication() {
  if (FInstance) throw std::logic_error("There is an application object already");
  FHandle = CreateUtilityWindow(kClassName, WindowProc, 0, WS_POPUP, nullptr, nullptr);
  FInstance = this;
  HWND wake = FHandle;
  auto post = [wake] { PostMessageW(wake, WM_QV_WAKE, 0, 0); };
  MainThread().SetExceptionHandler([this](std::exception_ptr e) { HandleException(e); });
  // The window must exist by now, as this posts at once when calls are already queued.
  MainThread().SetWakeHandler(post);
  TReleaseQueue::Instance().SetWakeHandler(post);
}

TApplication::~TApplication() {
  // The handlers go first: they refer to this object and its window, which are about to end.
  MainThread().SetWakeHandler({});
  MainThread().SetExceptionHandler({});
  TReleaseQueue::Instance().SetWakeHandler({});
  DestroyForms();
  DestroyWindow(FHandle);
  MSG quit;  // a quit not taken by a loop must not end the next one
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  // Cleared last, since a TApplicationEvents destroyed by DestroyForms still looks up the instance
  // to leave FEvents.
  FInstance = nullptr;
}

LRESULT CALLBACK TApplication::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_QV_WAKE) {
    TReleaseQueue::TDepthGuard depth;
    // An exception must not unwind through the system code that called this procedure.
    try {
      MainThread().ProcessPending();
    } catch (...) {
      HandleCallbackException();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TApplication::DestroyForms() {
  TReleaseQueue::Instance().Drain(INT_MIN);
  FMainForm = nullptr;
  DestroyComponents();
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    // Counts as a message taken, so HandleMessage does not go idle and its caller sees
    // FTerminated.
    FTerminated = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) {
    TMsg hooked = ToMsg(msg);
    TReleaseQueue::TDepthGuard depth;  // handlers may release components
    try {
      OnMessage(hooked, handled);
    } catch (...) {
      HandleCallbackException();
    }
    // What the handler changed takes effect even when it threw; with `handled` still false the
    // message is then dispatched.
    FromMsg(hooked, msg);
  }
  if (!handled) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void TApplication::HandleMessage() {
  const int depth = TReleaseQueue::Depth();
  MSG msg;
  if (!ProcessMessage(msg)) Idle(depth);
  TReleaseQueue::Instance().Drain(depth);
}

void TApplication::ProcessMessages() {
  const int depth = TReleaseQueue::Depth();
  MSG msg;
  while (ProcessMessage(msg)) {
    TReleaseQueue::Instance().Drain(depth);
    if (FTerminated) break;
  }
}

bool TApplication::WaitUntil(const std::function<bool()>& done) {
  while (!done() && !FTerminated) {
    ProcessMessages();
    if (done() || FTerminated) break;
    // Wakes for a message; the time-out also notices a condition set elsewhere.
    MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  // False when a quit ended the wait before the condition held.
  return done();
}

void TApplication::Idle(int loopDepth) {
  TReleaseQueue::Instance().Drain(loopDepth);
  bool done = true;
  {
    TReleaseQueue::TDepthGuard depth;
    try {
      if (OnIdle) OnIdle(this, done);
    } catch (...) {
      HandleCallbackException();
    }
    // A handler may destroy other listeners: each is looked up before its call.
    const std::vector<TApplicationEvents*> listeners = FEvents;
    for (TApplicationEvents* events : listeners) {
      if (std::find(FEvents.begin(), FEvents.end(), events) == FEvents.end()) continue;
      if (!events->OnIdle) continue;
      try {
        events->OnIdle(events, done);
      } catch (...) {
        // Caught per listener, so a failing one does not cost the others their turn.
        HandleCallbackException();
      }
    }
  }
  // Sleeps until a message comes; a call queued by a worker ends the sleep through its posted
  // wake.
  if (done && !FTerminated) WaitMessage();
}

void TApplication::Terminate() {
  // Terminated becomes true when the loop takes WM_QUIT, so that the messages
  // queued before it are still handled.
  PostQuitMessage(0);
}

void TApplication::HandleException(std::exception_ptr error) noexcept {
  try {
    if (OnException) {
      OnException(this, error);
      return;
    }
    const std::string text = ExceptionMessage(error);
    // A failing paint would otherwise stack up boxes while the first one is shown.
    if (FShowingError) {
      std::fprintf(stderr, "%s\n", text.c_str());
      return;
    }
    // The box runs a message loop of its own, so paints and calls go on meanwhile and may fail
    // again.
    FShowingError = true;
    const std::string title = ErrorTitle ? ErrorTitle() : Title;
    MessageBoxW(nullptr, ToWide(text).c_str(), ToWide(title).c_str(),
                MB_OK | MB_ICONERROR | MB_TASKMODAL);
    FShowingError = false;
  } catch (...) {
    FShowingError = false;
  }
}

TApplication& Application() {
  if (!TApplication::Instance()) throw std::logic_error("No application object");
  return *TApplication::Instance();
}

void HandleCallbackException() noexcept {
  // Works only inside a catch block; elsewhere the pointer is null and the text becomes "Unknown
  // error".
  const std::exception_ptr error = std::current_exception();
  if (TApplication* app = TApplication::Instance()) {
    app->HandleException(error);
    return;
  }
  try {
    std::fprintf(stderr, "%s\n", ExceptionMessage(error).c_str());
  } catch (...) {
  }
}

}  // namespace qv
