#include "platform/threading/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/threading/dispatcher.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

class TCountingThread : public TThread {
 public:
  using TThread::TThread;
  ~TCountingThread() override { Stop(); }
  std::atomic<int> Synced{0};
  bool ThrowAtEnd = false;

 protected:
  void Execute() override {
    while (!Terminated()) {
      Synchronize([this] { ++Synced; });
      std::this_thread::sleep_for(1ms);
    }
    if (ThrowAtEnd) throw std::runtime_error("worker failed");
  }
};

TEST(Thread, WaitForOnTheMainThreadServesASynchronisingWorker) {
  TMainThreadDispatcher d;
  TCountingThread worker(d);
  worker.Start();
  while (worker.Synced < 3) d.WaitServing([&] { return worker.Synced >= 3; }, 1s);
  worker.Terminate();
  worker.WaitFor();  // would deadlock if the wait did not serve Synchronize
  EXPECT_TRUE(worker.Finished());
  EXPECT_GE(worker.Synced, 3);
}

TEST(Thread, AnExceptionEndsExecuteAndIsKeptNotThrown) {
  TMainThreadDispatcher d;
  TCountingThread worker(d);
  worker.ThrowAtEnd = true;
  TThread* ended = nullptr;
  worker.OnTerminate = [&](TThread* t) { ended = t; };
  worker.Start();
  worker.Stop();
  EXPECT_EQ(worker.FatalException(), "worker failed");
  EXPECT_EQ(ended, nullptr);  // queued at the end: the wait serves only synchronised calls
  d.ProcessPending();
  EXPECT_EQ(ended, &worker);
}

class TQuickThread : public TThread {
 public:
  using TThread::TThread;

 protected:
  void Execute() override {}
};

TEST(Thread, AnOnTerminateStillQueuedWhenTheThreadObjectGoesNeverRuns) {
  TMainThreadDispatcher d;
  bool called = false;
  {
    TQuickThread worker(d);
    worker.OnTerminate = [&](TThread*) { called = true; };
    worker.Start();
    while (!worker.Finished()) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(d.HasPending());
  }
  d.ProcessPending();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qv
