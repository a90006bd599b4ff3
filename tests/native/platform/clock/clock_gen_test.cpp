// The periodic clock: its rate, its switch, and turning it off while a tick runs or waits
// for the main thread.
#include "platform/clock/clock_gen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/threading/dispatcher.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Keeps the moments the clock sleeps to: where it means its ticks to lie, which a loaded
// machine can make late but cannot move.
class TDeadlineClock : public TTLClockGen {
 public:
  using TTLClockGen::TTLClockGen;
  ~TDeadlineClock() override { StopThread(); }
  std::vector<TClock::time_point> Deadlines() {
    std::lock_guard lock(FLock);
    return FDeadlines;
  }

 protected:
  void SleepUntil(TClock::time_point deadline) override {
    {
      std::lock_guard lock(FLock);
      if (FDeadlines.empty() || FDeadlines.back() != deadline) FDeadlines.push_back(deadline);
    }
    TTLClockGen::SleepUntil(deadline);
  }

 private:
  std::mutex FLock;
  std::vector<TClock::time_point> FDeadlines;
};

TEST(TTLClockGen, TicksAtItsRateOnItsOwnThreadOnlyWhileEnabled) {
  TMainThreadDispatcher dispatcher;
  TDeadlineClock clock(dispatcher);
  std::mutex lock;
  std::vector<TClock::time_point> ticks;
  std::atomic<bool> onMain{false};
  const auto count = [&] {
    std::lock_guard l(lock);
    return ticks.size();
  };
  clock.OnClock = [&](TObject*) {
    if (dispatcher.IsMainThread()) onMain = true;
    std::lock_guard l(lock);
    ticks.push_back(TClock::now());
  };
  EXPECT_THROW(clock.SetRate(0), std::invalid_argument);
  clock.SetRate(100);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(count(), 0u);
  const auto start = TClock::now();
  clock.SetEnabled(true);
  const auto deadline = start + 10s;
  while (count() < 30 && TClock::now() < deadline) std::this_thread::sleep_for(5ms);
  clock.SetEnabled(false);
  const size_t counted = count();
  ASSERT_GE(counted, 30u);
  EXPECT_FALSE(onMain.load());
  // A loaded machine may make ticks late or lose them, never bring one early.
  for (size_t i = 0; i < counted; ++i)
    EXPECT_GE(ticks[i] - start, static_cast<int>(i + 1) * 10ms) << "tick " << i;
  // On the 10 ms grid from the moment of enabling; a late tick skips grid points, and at
  // least one tick came on time for the next to lie one period later.
  const std::vector<TClock::time_point> grid = clock.Deadlines();
  ASSERT_GE(grid.size(), counted);
  TClock::duration shortest = 1h;
  for (size_t i = 1; i < grid.size(); ++i) {
    const TClock::duration step = grid[i] - grid[i - 1];
    EXPECT_GT(step.count(), 0);
    EXPECT_EQ(step % 10ms, TClock::duration::zero()) << "step " << i;
    shortest = std::min(shortest, step);
  }
  EXPECT_EQ(shortest, 10ms);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(count(), counted);
}

TEST(TTLClockGen, TurningOffWaitsForTheTickInProgress) {
  TMainThreadDispatcher dispatcher;
  TTLClockGen clock(dispatcher);
  std::atomic<bool> inTick{false}, tickEnded{false};
  clock.OnClock = [&](TObject*) {
    inTick = true;
    std::this_thread::sleep_for(100ms);
    tickEnded = true;
  };
  clock.SetRate(50);
  clock.SetEnabled(true);
  while (!inTick) std::this_thread::sleep_for(1ms);
  // From a thread other than the main one, and from the main one while the tick waits
  // for it: both return once the tick has ended, neither deadlocks.
  std::thread([&] { clock.SetEnabled(false); }).join();
  EXPECT_TRUE(tickEnded.load());

  std::atomic<bool> served{false};
  tickEnded = false;
  inTick = false;
  clock.OnClock = [&](TObject*) {
    inTick = true;
    dispatcher.Synchronize(nullptr, [&] { served = true; });
    tickEnded = true;
  };
  clock.SetEnabled(true);
  while (!inTick) std::this_thread::sleep_for(1ms);
  clock.SetEnabled(false);
  EXPECT_TRUE(tickEnded.load());
  EXPECT_TRUE(served.load());
}

}  // namespace
}  // namespace qv
