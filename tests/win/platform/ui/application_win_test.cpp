/*
 * Drives the application object and its forms through real window messages, timers and worker
 * threads. A test posts input or starts a timer or worker, then runs the loop by Pump, PumpUntil,
 * WaitUntil, Run or ShowModal, and reads what the handlers left in its locals. Modal calls block,
 * so whatever must happen during one is arranged beforehand, here with a timer. Several tests
 * check when a form goes: destruction is put off until the loop runs again, and a flag outside the
 * form tells of it.
 */
#include <ole2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/threading/thread.h"
#include "platform/ui/timer_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The recorders accept ten numbers from here, of which the tests use three, so the window's
// ordinary traffic stays out of the compared lists.
constexpr UINT WM_PROBE = WM_APP + 7;

// Records the probe messages that reach its window procedure, and reports its own end through
// Destroyed. That flag belongs to the test, because a member could not be read once the form is
// gone; it must outlive the form.
class TRecordingForm : public TTestForm {
 public:
  using TTestForm::TTestForm;
  std::string ClassName() const override { return "TMainForm"; }
  std::vector<UINT> Received;
  bool* Destroyed = nullptr;
  ~TRecordingForm() override {
    if (Destroyed) *Destroyed = true;
  }

 protected:
  void WndProc(TMessage& message) override {
    if (message.Msg >= WM_PROBE && message.Msg < WM_PROBE + 10) Received.push_back(message.Msg);
    TTestForm::WndProc(message);
  }
};

using Application = TUiTest;

TEST_F(Application, EveryQueuedMessageGoesThroughTheHookFirstAlsoInModalLoops) {
  auto* form = new TRecordingForm(App.get());
  std::vector<UINT> hooked;
  App->OnMessage = [&](TMsg& msg, bool& handled) {
    if (msg.Message >= WM_PROBE && msg.Message < WM_PROBE + 10) hooked.push_back(msg.Message);
    // Set for each message, so only WM_PROBE + 1 is held back. It therefore shows up in hooked but
    // not in the form's Received.
    handled = msg.Message == WM_PROBE + 1;  // swallowed: never dispatched
  };
  HWND hwnd = form->Handle();
  PostMessageW(hwnd, WM_PROBE, 0, 0);
  PostMessageW(hwnd, WM_PROBE + 1, 0, 0);
  Pump(50);
  EXPECT_EQ(hooked, (std::vector<UINT>{WM_PROBE, WM_PROBE + 1}));
  EXPECT_EQ(form->Received, (std::vector<UINT>{WM_PROBE}));

  auto* dialog = new TTestForm(App.get());
  TTimer timer(App.get());
  timer.SetInterval(20);
  int ticks = 0;
  timer.SetOnTimer([&](TObject*) {
    // The first tick posts and the third closes. The tick between them gives the modal loop time
    // to dispatch the message before it ends.
    if (++ticks == 1) PostMessageW(hwnd, WM_PROBE + 2, 0, 0);
    if (ticks == 3) dialog->SetModalResult(mrOk);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(hooked.back(), WM_PROBE + 2u);  // seen by the hook inside the modal loop
  EXPECT_EQ(form->Received.back(), WM_PROBE + 2u);
}

TEST_F(Application, WorkerCallsReachTheMainThreadWhileTheLoopWaits) {
  const std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  struct TWorker : TThread {
    std::vector<std::thread::id>* RanOn;
    TApplication* App;
    // Stop belongs in this destructor: Execute uses RanOn and App, which no longer exist once the
    // base class destructor runs.
    ~TWorker() override { Stop(); }
    void Execute() override {
      Queue([this] { RanOn->push_back(std::this_thread::get_id()); });
      Synchronize([this] { RanOn->push_back(std::this_thread::get_id()); });
      // Terminating comes last, after both recording calls, so Run cannot end before the blocking
      // one has been served.
      Synchronize([this] { App->Terminate(); });
    }
  } worker;
  // The fields are filled in before Start, so the thread never reads them unset.
  worker.RanOn = &ranOn;
  worker.App = App.get();
  worker.Start();
  App->Run();  // ends when the worker's last call terminates it
  worker.WaitFor();
  ASSERT_EQ(ranOn.size(), 2u);
  EXPECT_EQ(ranOn[0], mainThread);
  EXPECT_EQ(ranOn[1], mainThread);
}

TEST_F(Application, WaitUntilServesWindowsAndWorkerCallsUntilItsConditionHolds) {
  auto* form = new TRecordingForm(App.get());
  form->Show();
  bool queued = false;
  struct TWorker : TThread {
    bool* Queued;
    ~TWorker() override { Stop(); }
    void Execute() override {
      // The pause lets the main thread get into WaitUntil and serve the posted probe first; the
      // condition then comes true while it is waiting, and the queued call has to wake it.
      Sleep(50);
      Queue([this] { *Queued = true; });
    }
  } worker;
  worker.Queued = &queued;
  PostMessageW(form->Handle(), WM_PROBE, 0, 0);
  worker.Start();
  App->WaitUntil([&] { return queued; });
  EXPECT_EQ(form->Received, std::vector<UINT>{WM_PROBE});
  worker.WaitFor();
}

TEST_F(Application, IdleProcessingRunsWhenTheQueueIsEmptyAndMayAskForMore) {
  int idles = 0;
  App->OnIdle = [&](TObject*, bool& done) {
    // Calls 1 and 2 answer false and are followed at once. From call 3 on the answer is true, so
    // calls 4 and 5 each come only after a message, here a timer tick.
    done = ++idles >= 3;  // not done: called again without waiting for a message
    if (idles == 5) App->Terminate();
  };
  TTimer timer(App.get());
  timer.SetInterval(10);
  timer.SetOnTimer([](TObject*) {});  // wakes the wait after the third idle call
  App->Run();
  EXPECT_EQ(idles, 5);
}

TEST_F(Application, ReleaseWaitsUntilTheHandlerAndItsModalLoopHaveReturned) {
  bool destroyed = false;
  auto* form = new TRecordingForm(App.get());
  form->Destroyed = &destroyed;
  auto* button = new TProbeControl(form, "Button", clRed);
  button->SetParent(form);
  button->SetBounds(10, 10, 50, 30);
  form->Show();
  Pump(50);
  bool aliveAfterRelease = false, aliveInNestedLoop = false;
  button->OnClick = [&](TObject*) {
    // The click comes from a child of the form being released. Destroying the form here would take
    // the button, and the handler now running, with it.
    form->Release();
    aliveAfterRelease = !destroyed;
    auto* dialog = new TTestForm(App.get());
    TTimer timer(App.get());
    timer.SetInterval(30);
    timer.SetOnTimer([&](TObject*) {
      // A loop that destroyed released forms at its first chance would do it here, in the dialog's
      // loop, with the click handler still on the stack below.
      aliveInNestedLoop = !destroyed;
      dialog->Close();
    });
    dialog->ShowModal();
    delete dialog;
    button->Caption();  // the handler still uses its objects
  };
  // The point (20, 20) lies in the button, which covers x 10 to 60 and y 10 to 40. Posted rather
  // than sent, the click is handled inside PumpUntil, whose loop can destroy the form after the
  // handler returns.
  PostMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
  PostMessageW(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_TRUE(PumpUntil([&] { return destroyed; }));
  EXPECT_TRUE(aliveAfterRelease);
  EXPECT_TRUE(aliveInNestedLoop);
}

TEST_F(Application, AModalFormReleasedFromItsOwnHandlerEndsItsLoopAndGoesAfterIt) {
  bool destroyed = false;
  auto* dialog = new TRecordingForm(App.get());
  dialog->Destroyed = &destroyed;
  TTimer timer(App.get());
  timer.SetInterval(20);
  timer.SetOnTimer([&](TObject*) { dialog->Release(); });
  EXPECT_EQ(dialog->ShowModal(), mrCancel);
  // Another tick during the Pump below could call Release on a form that no longer exists.
  timer.SetEnabled(false);
  EXPECT_FALSE(destroyed);  // ShowModal is still using it
  EXPECT_FALSE(dialog->Visible());
  Pump(30);
  EXPECT_TRUE(destroyed);
}

TEST_F(Application, AlphaBlendAndTransparentColorMakeALayeredWindow) {
  auto* form = new TTestForm(App.get());
  form->SetAlphaBlend(true, 175);
  HWND hwnd = form->Handle();
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
  BYTE alpha = 0;
  DWORD flags = 0;
  COLORREF key = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags));
  EXPECT_EQ(alpha, 175);
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
  // Adding the colour key must keep the blending set before, so both flags are expected together.
  form->SetTransparentColor(true, clTeal);
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags));
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA | LWA_COLORKEY));
  EXPECT_EQ(key, ColorToRGB(clTeal));
  form->SetAlphaBlend(false);
  form->SetTransparentColor(false);
  // The layered style goes only when neither effect needs it any more.
  EXPECT_FALSE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(Application, AnExceptionInAHandlerIsReportedAndGoesNoFurther) {
  auto* form = new TTestForm(App.get());
  // An exception must not travel out through the system's frames that called the window procedure,
  // so it has to be caught and reported on this side.
  form->OnClick = [](TObject*) { throw std::runtime_error("handler failed"); };
  PostMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageW(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  Pump(50);
  ASSERT_EQ(Errors, (std::vector<std::string>{"handler failed"}));
  Errors.clear();
}

class TAppWindowForm : public TTestForm {
 public:
  using TTestForm::TTestForm;
  std::string ClassName() const override { return "TControlPnl"; }

 protected:
  void CreateParams(TCreateParams& params) override {
    TTestForm::CreateParams(params);
    // Added after the base class has filled in its own styles, so it extends them.
    params.ExStyle |= WS_EX_APPWINDOW;
  }
};

TEST_F(Application, AFormsWindowClassIsItsClassNameAndTheHiddenWindowOwnsIt) {
  auto* main = new TRecordingForm(App.get());
  main->SetCaption("Quenvarlix-Brisquell");
  HWND hwnd = main->Handle();
  EXPECT_EQ(FindWindowW(L"TMainForm", L"Quenvarlix-Brisquell"), hwnd);
  EXPECT_EQ(GetWindow(hwnd, GW_OWNER), App->Handle());  // owned: no taskbar button
  EXPECT_FALSE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_TRUE(GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
  auto* dialog = new TAppWindowForm(App.get());
  EXPECT_TRUE(GetWindowLongW(dialog->Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_FALSE(IsWindowVisible(App->Handle()));
}

TEST_F(Application, ATimerTicksOnTheMainThreadUntilDisabled) {
  TTimer timer(App.get());
  int ticks = 0;
  timer.SetInterval(15);
  timer.SetOnTimer([&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
  });
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }, 2000));
  timer.SetEnabled(false);
  // Counted after disabling. The 100 ms that follow hold six intervals of 15 ms, so a timer still
  // running would show.
  const int stopped = ticks;
  Pump(100);
  EXPECT_EQ(ticks, stopped);
}

TEST_F(Application, ShowModalDisablesTheOtherWindowsAndReturnsTheResult) {
  auto* owner = new TTestForm(App.get());
  owner->Show();
  auto* dialog = new TTestForm(App.get());
  TTimer timer(App.get());
  timer.SetInterval(30);
  bool ownerDisabled = false;
  timer.SetOnTimer([&](TObject*) {
    // The owner is disabled only while the dialog is modal, so the tick looks before it ends the
    // loop; afterwards the owner must be enabled again.
    ownerDisabled = !IsWindowEnabled(owner->Handle());
    dialog->SetModalResult(mrOk);
  });
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
  EXPECT_FALSE(dialog->Visible());
  EXPECT_FALSE(IsWindowVisible(dialog->Handle()));
}

TEST_F(Application, CloseHonoursTheCloseActionAndClosingTheMainFormTerminates) {
  auto* form = new TTestForm(App.get());
  TCloseAction action = TCloseAction::caNone;
  // The handler reads action by reference, so the test changes the answer between closes without
  // attaching a new handler.
  form->OnClose = [&](TObject*, TCloseAction& a) { a = action; };
  form->Show();
  form->Close();
  EXPECT_TRUE(form->Visible());
  action = TCloseAction::caHide;
  SendMessageW(form->Handle(), WM_CLOSE, 0, 0);  // as the system closes it
  EXPECT_FALSE(form->Visible());

  bool destroyed = false;
  auto* released = new TRecordingForm(App.get());
  released->Destroyed = &destroyed;
  released->OnClose = [](TObject*, TCloseAction& a) { a = TCloseAction::caFree; };
  released->Show();
  released->Close();
  // With caFree, Close only hides the form and leaves its destruction to the loop, so the form can
  // still be asked for its handle below.
  EXPECT_FALSE(destroyed);
  EXPECT_FALSE(IsWindowVisible(released->Handle())) << "a released form stays on the screen";
  Pump(30);
  EXPECT_TRUE(destroyed);

  action = TCloseAction::caHide;
  // The handler still answers caHide; it is being the main form that makes this close end the
  // application.
  App->SetMainForm(form);
  form->Close();
  EXPECT_TRUE(PumpUntil([&] { return App->Terminated(); }));
}

// The shell's folder views, context menus and handlers want OLE on the main thread for
// the whole run; the application object is the program's first and last.
TEST(ApplicationOle, TheApplicationObjectHoldsOleOnItsThreadForItsLife) {
  {
    TApplication app;
    // Already initialised, as an apartment: the call only counts once more.
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    // Undoes only the test's own call. The application's hold remains, so asking for the
    // multithreaded mode is refused below.
    OleUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  }
  // Released with it.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  // Balances the successful call above, which returned S_OK and not S_FALSE because nothing was
  // initialised on the thread any more.
  CoUninitialize();
}

}  // namespace
}  // namespace qv::test
