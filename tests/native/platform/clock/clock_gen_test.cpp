// The periodic clock: its rate, its switch, and turning it off while a tick runs or waits
// for the main thread.
#include "platform/clock/clock_gen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/threading/dispatcher.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

TEST(TTLClockGen, TicksAtItsRateOnItsOwnThreadOnlyWhileEnabled) {
  TMainThreadDispatcher dispatcher;
  TTLClockGen clock(dispatcher);
  std::atomic<int> ticks{0};
  std::atomic<bool> onMain{false};
  clock.OnClock = [&](TObject*) {
    if (dispatcher.IsMainThread()) onMain = true;
    ++ticks;
  };
  EXPECT_THROW(clock.SetRate(0), std::invalid_argument);
  clock.SetRate(100);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks.load(), 0);
  const auto start = TClock::now();
  clock.SetEnabled(true);
  std::this_thread::sleep_for(500ms);
  clock.SetEnabled(false);
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  const int counted = ticks.load();
  // A loaded machine may lose ticks, never gain them.
  EXPECT_LE(counted, static_cast<int>(seconds * 100) + 1);
  EXPECT_GE(counted, 25);
  EXPECT_FALSE(onMain.load());
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(ticks.load(), counted);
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
