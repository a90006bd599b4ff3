#include "recording/engine/waitable_timer.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/native/recording/engine/engine_test_support.h"

namespace qv {
namespace {

using std::chrono::milliseconds;
using TClock = std::chrono::steady_clock;

struct TFirings {
  TClock::time_point Start = TClock::now();
  std::vector<double> AtMs;  // since Start
  std::vector<std::thread::id> Threads;
  std::mutex Lock;

  TNotifyEvent Handler() {
    return [this](TObject*) {
      std::lock_guard lock(Lock);
      AtMs.push_back(std::chrono::duration<double, std::milli>(TClock::now() - Start).count());
      Threads.push_back(std::this_thread::get_id());
    };
  }
  size_t Count() {
    std::lock_guard lock(Lock);
    return AtMs.size();
  }
};

// Serves the main thread's calls until `count` firings arrived or `limit` passed.
bool PumpUntil(TFirings& f, size_t count, milliseconds limit = milliseconds(3000)) {
  return MainThread().WaitServing([&] { return f.Count() >= count; }, limit);
}

void PumpFor(milliseconds time) {
  MainThread().WaitServing([] { return false; }, time);
}

TEST(WaitableTimer, FiresOnTheMainThreadEveryIntervalWhileEnabled) {
  test::TDeadlockGuard guard;
  TWaitableTimer timer;
  TFirings f;
  timer.OnTimer = f.Handler();
  // Long enough for a late turn of the main thread not to pass for a second interval.
  timer.SetInterval(400);
  f.Start = TClock::now();
  timer.Start();
  ASSERT_TRUE(PumpUntil(f, 2));
  // That turn may come late, which can bring two firings close together: the second still
  // comes no sooner than two intervals after the start.
  EXPECT_GE(f.AtMs[0], 395);
  EXPECT_LT(f.AtMs[0], 800);
  EXPECT_GE(f.AtMs[1], 795);
  EXPECT_EQ(f.Threads[0], std::this_thread::get_id());

  timer.Stop();
  const size_t fired = f.Count();
  PumpFor(milliseconds(400));
  EXPECT_EQ(f.Count(), fired) << "disabled";
}

// The delivery waits in the main thread's queue while its owner may switch the timer off
// or start a new count: such a delivery is stale and fires nothing.
TEST(WaitableTimer, AQueuedDeliveryOfACountNoLongerRunningFiresNothing) {
  test::TDeadlockGuard guard;
  for (const bool reenable : {false, true}) {
    SCOPED_TRACE(reenable ? "off and on again" : "off");
    TWaitableTimer timer;
    TFirings f;
    timer.OnTimer = f.Handler();
    timer.SetInterval(50);
    timer.Start();
    ASSERT_TRUE(test::WaitUntil([] { return MainThread().HasPending(); }));
    timer.Stop();
    if (reenable) timer.Start();
    MainThread().ProcessPending();
    EXPECT_EQ(f.Count(), 0u);
    if (reenable) {
      ASSERT_TRUE(PumpUntil(f, 1));  // the new count still fires
      timer.Stop();
    }
  }
}

TEST(WaitableTimer, ANewIntervalStartsTheCountAgain) {
  test::TDeadlockGuard guard;
  TWaitableTimer timer;
  TFirings f;
  timer.OnTimer = f.Handler();
  timer.SetInterval(30000);  // far beyond the wait below: a firing comes from the new one
  timer.Start();
  PumpFor(milliseconds(100));
  f.Start = TClock::now();
  timer.SetInterval(200);  // the time already waited is not counted
  ASSERT_TRUE(PumpUntil(f, 1, milliseconds(10000))) << "the old interval kept";
  EXPECT_GE(f.AtMs[0], 195);
}

TEST(WaitableTimer, DeliversWhereItsSyncMethodSays) {
  test::TDeadlockGuard guard;
  {
    TWaitableTimer timer;
    TFirings f;
    timer.OnTimer = f.Handler();
    timer.SetSyncMethod(smThread);
    timer.SetInterval(30);
    timer.Start();
    ASSERT_TRUE(test::WaitUntil([&] { return f.Count() >= 1; }));  // no pumping needed
    EXPECT_NE(f.Threads[0], std::this_thread::get_id());
  }
  {
    // Synchronised: the timer waits for the main thread, so a slow handler delays
    // the next firing.
    TWaitableTimer timer;
    TFirings f;
    timer.SetSyncMethod(smSynchronize);
    timer.SetInterval(30);
    timer.OnTimer = [&](TObject* sender) {
      EXPECT_EQ(sender, &timer);
      f.Handler()(sender);
      std::this_thread::sleep_for(milliseconds(100));
    };
    timer.Start();
    ASSERT_TRUE(PumpUntil(f, 2));
    EXPECT_EQ(f.Threads[0], std::this_thread::get_id());
    EXPECT_GE(f.AtMs[1] - f.AtMs[0], 125);
  }
}

// The time limit's thread carries its name and, at a higher priority, keeps time under load.
TEST(WaitableTimer, ItsThreadHasItsDebugNameAndAHigherPriority) {
  test::TDeadlockGuard guard;
  TWaitableTimer timer;
  EXPECT_EQ(timer.ThreadPriority(), tpHigher);
  std::mutex lock;
  std::string name;
  int priority = -100;
  std::atomic<int> fired{0};
  timer.OnTimer = [&](TObject*) {
    char buffer[64] = {};
    sched_param param{};
    int policy = 0;
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    pthread_getschedparam(pthread_self(), &policy, &param);
    std::lock_guard l(lock);
    name = buffer;
    priority = param.sched_priority;
    ++fired;
  };
  timer.SetSyncMethod(smThread);
  timer.SetDebugName("TWaitableTimer.CaptureTimeOut");  // after the thread has started
  timer.SetInterval(20);
  timer.Start();
  ASSERT_TRUE(test::WaitUntil([&] { return fired.load() >= 1; }));
  std::lock_guard l(lock);
  EXPECT_EQ(timer.DebugName(), "TWaitableTimer.CaptureTimeOut");
#ifdef _WIN32
  EXPECT_EQ(name, "TWaitableTimer.CaptureTimeOut");
  EXPECT_EQ(priority, 1) << "THREAD_PRIORITY_ABOVE_NORMAL";
#else
  EXPECT_EQ(name, "TWaitableTimer.");  // Linux keeps 15 bytes and one priority
#endif
}

TEST(WaitableTimer, RefusesAnUnknownSyncMethodAndThenDeliversNothing) {
  test::TDeadlockGuard guard;
  TWaitableTimer timer;
  TFirings f;
  timer.OnTimer = f.Handler();
  try {
    timer.SetSyncMethod(static_cast<TSyncMethod>(7));
    ADD_FAILURE() << "accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Sync Method not assigned!");
  }
  timer.SetInterval(20);
  timer.Start();
  PumpFor(milliseconds(150));
  EXPECT_EQ(f.Count(), 0u);
}

TEST(WaitableTimer, DestroyingReturnsAtOnceAndNeverFires) {
  test::TDeadlockGuard guard;
  TFirings f;
  {
    auto timer = std::make_unique<TWaitableTimer>();
    timer->SetInterval(15000);  // a wait for its end would outlast the bound by far
    const auto t0 = TClock::now();
    timer.reset();
    EXPECT_LT(TClock::now() - t0, milliseconds(5000)) << "disabled timer";
  }
  for (TSyncMethod method : {smQueue, smSynchronize}) {
    auto timer = std::make_unique<TWaitableTimer>();
    timer->OnTimer = f.Handler();
    timer->SetSyncMethod(method);
    timer->SetInterval(10);
    timer->Start();
    // Not serving the main thread: deliveries wait (queued) or the timer waits
    // (synchronised) when it goes away.
    ASSERT_TRUE(test::WaitUntil([] { return MainThread().HasPending(); }));
    timer.reset();
    PumpFor(milliseconds(50));
    EXPECT_EQ(f.Count(), 0u) << "method " << method;
  }
}

}  // namespace
}  // namespace qv
