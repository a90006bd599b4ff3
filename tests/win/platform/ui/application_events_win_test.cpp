/*
 * Runs idle listeners and the screen's list of forms against the live message loop of the
 * fixture's App. The idle tests hang handlers on App and on listeners it owns, then let the loop
 * go idle; the handlers share locals of the test, so the recorded calls show who ran and in what
 * order. The form test makes and deletes forms and reads the list back through Screen().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/application_events_win.h"
#include "platform/ui/timer_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

using ApplicationEvents = TUiTest;

TEST_F(ApplicationEvents, EveryListenerGetsEachIdleInCreationOrderUntilItIsDestroyed) {
  std::vector<std::string> calls;
  App->OnIdle = [&](TObject*, bool&) { calls.push_back("app"); };
  auto* first = new TApplicationEvents(App.get());
  auto* second = new TApplicationEvents(App.get());
  auto* third = new TApplicationEvents(App.get());
  first->OnIdle = [&](TObject* sender, bool&) {
    EXPECT_EQ(sender, first);
    calls.push_back("first");
    // The list of listeners shrinks while it is being walked: third must not be called any more,
    // and second must not be skipped.
    delete third;  // gone before its turn in this very idle
    third = nullptr;
  };
  second->OnIdle = [&](TObject*, bool&) { calls.push_back("second"); };
  third->OnIdle = [&](TObject*, bool&) { calls.push_back("third"); };
  TTimer timer(App.get());  // ends the waits after each idle
  timer.SetInterval(10);
  timer.SetOnTimer([](TObject*) {});
  auto nextIdle = [&] {
    // One HandleMessage may serve a message without going idle, so the loop repeats until some
    // handler has recorded a call.
    calls.clear();
    while (calls.empty()) App->HandleMessage();
  };
  nextIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"app", "first", "second"}));

  delete first;
  nextIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"app", "second"}));
}

TEST_F(ApplicationEvents, AListenerThatIsNotDoneKeepsTheLoopFromWaiting) {
  int idles = 0;
  auto* events = new TApplicationEvents(App.get());
  auto* other = new TApplicationEvents(App.get());
  events->OnIdle = [&](TObject*, bool& done) {
    // Each idle answers not done, so the next follows at once; the third ends Run, which leaves
    // idles at 3.
    done = false;
    if (++idles == 3) App->Terminate();
  };
  other->OnIdle = [&](TObject*, bool& done) { EXPECT_FALSE(done); };  // shared by all
  App->Run();  // no message ever arrives: only not waiting lets it end
  EXPECT_EQ(idles, 3);
}

using ScreenForms = TUiTest;

TEST_F(ScreenForms, ListsTheFormsInTheOrderTheyWereMadeUntilTheyAreDestroyed) {
  // Positions count from the forms already there, so the list need not start empty.
  const size_t before = Screen().FormCount();
  auto* a = new TTestForm(App.get());
  auto* b = new TTestForm(App.get());
  auto* c = new TTestForm(App.get());
  ASSERT_EQ(Screen().FormCount(), before + 3);
  EXPECT_EQ(Screen().Forms(before), a);
  EXPECT_EQ(Screen().Forms(before + 1), b);
  EXPECT_EQ(Screen().Forms(before + 2), c);
  delete b;
  ASSERT_EQ(Screen().FormCount(), before + 2);
  // The gap closes: c moves from before + 2 to before + 1.
  EXPECT_EQ(Screen().Forms(before + 1), c);
  delete a;
  delete c;
  EXPECT_EQ(Screen().FormCount(), before);
}

}  // namespace
}  // namespace qv::test
