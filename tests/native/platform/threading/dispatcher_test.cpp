/*
 * Drives TMainThreadDispatcher with the test thread as its main thread and std::thread workers
 * beside it. Queue leaves a call for later and returns, while Synchronize holds a worker until its
 * call has run or been cancelled. ProcessPending and the waits run calls on the test thread. A
 * worker held in Synchronize must be served or cancelled before it is joined, or the join would
 * never return.
 */
#include "platform/threading/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/threading/thread.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

// Keeps serving until the worker has finished (what the main thread's loop does).
void ServeUntil(TMainThreadDispatcher& d, const std::atomic<bool>& done) {
  ASSERT_TRUE(d.WaitServing([&] { return done.load(); }, 10s));
}

TEST(Dispatcher, QueuedCallsRunOnTheMainThreadInOrderAndNeverAtOnce) {
  TMainThreadDispatcher d;
  std::vector<int> order;
  d.Queue(nullptr, [&] { order.push_back(1); });
  EXPECT_TRUE(order.empty());  // also when queued on the main thread
  std::thread worker([&] {
    d.Queue(nullptr, [&] { order.push_back(2); });
    d.Queue(nullptr, [&] { order.push_back(3); });
  });
  worker.join();
  // The result counts the calls that ran: one queued here and two by the worker, which was joined
  // first so that both are in the queue.
  EXPECT_EQ(d.ProcessPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(Dispatcher, SynchronizeWaitsForTheCallAndRethrowsItsError) {
  TMainThreadDispatcher d;
  std::atomic<bool> done{false};
  std::thread::id ranOn;
  bool ran = false;
  std::string error;
  std::thread worker([&] {
    ran = d.Synchronize(nullptr, [&] { ranOn = std::this_thread::get_id(); });
    try {
      d.Synchronize(nullptr, [] { throw std::runtime_error("in the call"); });
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // Set before the notification, so that the woken wait finds its condition true.
    done = true;
    d.NotifyWaiters();  // what a TThread does when it ends
  });
  ServeUntil(d, done);
  // The join puts the worker's writes to ran and error before the checks that read them.
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(error, "in the call");
}

TEST(Dispatcher, CancelDropsOnlyThatOwnersCallsAndReleasesItsWaiters) {
  TMainThreadDispatcher d;
  int window = 0, other = 0;
  std::atomic<bool> queued{false};
  // The wake tells this thread that the worker's Synchronize is in the queue. A Cancel before that
  // would miss the call, and the join would hang with nobody serving it.
  d.SetWakeHandler([&] { queued = true; });
  // -1 stands for "not returned yet"; false and true from Synchronize become 0 and 1.
  std::atomic<int> result{-1};
  std::thread worker([&] { result = d.Synchronize(&window, [] {}); });
  while (!queued) std::this_thread::sleep_for(1ms);
  std::vector<const char*> ran;
  d.Queue(&window, [&] { ran.push_back("window"); });
  d.Queue(&other, [&] { ran.push_back("other"); });
  d.Cancel(&window);
  worker.join();
  EXPECT_EQ(result, 0);  // released without running
  // Three calls were waiting; the two of window went with Cancel, which leaves the one of other.
  EXPECT_EQ(d.ProcessPending(), 1u);
  EXPECT_EQ(ran, (std::vector<const char*>{"other"}));
}

TEST(Dispatcher, ACancelledSynchronizeReturnsFalse) {
  TMainThreadDispatcher d;
  int owner = 0;
  std::atomic<bool> queued{false};
  d.SetWakeHandler([&] { queued = true; });
  std::atomic<int> result{-1};
  std::thread worker([&] { result = d.Synchronize(&owner, [] {}); });
  while (!queued) std::this_thread::sleep_for(1ms);
  d.Cancel(&owner);
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(d.ProcessPending(), 0u);
}

TEST(Dispatcher, WakesOnceUntilTheQueueIsServed) {
  TMainThreadDispatcher d;
  std::atomic<int> wakes{0};
  d.SetWakeHandler([&] { ++wakes; });
  d.Queue(nullptr, [] {});
  d.Queue(nullptr, [] {});
  // The second call finds a wake still outstanding and gives none. Serving the queue ends that
  // state, so the next call raises the count to 2.
  EXPECT_EQ(wakes, 1);
  d.ProcessPending();
  d.Queue(nullptr, [] {});
  EXPECT_EQ(wakes, 2);
}

TEST(Dispatcher, ACallQueuedByACallWaitsForTheNextRoundAndGetsAWake) {
  TMainThreadDispatcher d;
  std::atomic<int> wakes{0};
  d.SetWakeHandler([&] { ++wakes; });
  int runs = 0;
  d.Queue(nullptr, [&] {
    ++runs;
    d.Queue(nullptr, [&] { ++runs; });
  });
  EXPECT_EQ(d.ProcessPending(), 1u);
  EXPECT_EQ(runs, 1);
  // One wake for the outer call and one for the inner call, which was queued during the round and
  // is not part of it.
  EXPECT_EQ(wakes, 2);
  EXPECT_EQ(d.ProcessPending(), 1u);
  EXPECT_EQ(runs, 2);
}

TEST(Dispatcher, AFailingQueuedCallGoesToTheHandlerAndTheNextOnesStillRun) {
  TMainThreadDispatcher d;
  std::string reported;
  // An exception_ptr shows nothing of what it holds, so it is rethrown here to get at the text.
  d.SetExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported = x.what();
    }
  });
  bool second = false;
  d.Queue(nullptr, [] { throw std::runtime_error("queued failure"); });
  d.Queue(nullptr, [&] { second = true; });
  d.ProcessPending();
  EXPECT_EQ(reported, "queued failure");
  EXPECT_TRUE(second);
}

TEST(Dispatcher, SynchronizeOnTheMainThreadRunsAtOnce) {
  TMainThreadDispatcher d;
  bool ran = false;
  EXPECT_TRUE(d.Synchronize(nullptr, [&] { ran = true; }));
  EXPECT_TRUE(ran);
}

// A wait for a worker runs what holds a worker up and nothing else: what was queued
// (a time-out, an error report) keeps its place for the loop and its order.
TEST(Dispatcher, WaitServingWorkersRunsOnlySynchronisedCalls) {
  TMainThreadDispatcher d;
  int wakes = 0;
  d.SetWakeHandler([&] { ++wakes; });
  std::vector<int> order;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    d.Queue(nullptr, [&] { order.push_back(1); });
    d.Synchronize(nullptr, [&] { order.push_back(2); });
    d.Queue(nullptr, [&] { order.push_back(3); });
    done = true;
    d.NotifyWaiters();
  });
  ASSERT_TRUE(d.WaitServingWorkers([&] { return done.load(); }, 10s));
  worker.join();
  EXPECT_EQ(order, std::vector<int>{2});
  EXPECT_EQ(wakes, 1);  // the loop was told once and still is
  EXPECT_EQ(d.ProcessPending(), 2u);
  // 2 ran during the wait, ahead of 1 although 1 was queued earlier; ProcessPending then runs 1
  // and 3 in their own order.
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  EXPECT_FALSE(d.WaitServingWorkers([] { return false; }, 20ms));
}

TEST(Dispatcher, WaitServingTimesOut) {
  TMainThreadDispatcher d;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(d.WaitServing([] { return false; }, 50ms));
  // The limit is 5 ms below the time asked for, so a slightly early wake-up still passes.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
}

}  // namespace
}  // namespace qv
