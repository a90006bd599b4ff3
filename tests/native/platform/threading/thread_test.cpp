/*
 * Runs small TThread subclasses against a local TMainThreadDispatcher to check thread names,
 * waits, a failing Execute and the OnTerminate call. Two of the classes loop in Execute until they
 * are terminated. Each test declares the dispatcher before its threads, so it is destroyed after
 * them.
 */
#include "platform/threading/thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/threading/dispatcher.h"

namespace qv {
namespace {

using namespace std::chrono_literals;

class TCountingThread : public TThread {
 public:
  using TThread::TThread;
  // Stops the thread while Synced still exists. By the time the base destructor runs, the members
  // of this class are gone, and Execute could still be using them.
  ~TCountingThread() override { Stop(); }
  std::atomic<int> Synced{0};
  // Not atomic, so it is set before Start; Execute reads it once, after its loop.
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

// The name as the system reports it from the thread itself.
std::string OwnName() {
  // A failed query gives an empty name. No case expects one, so a failure cannot pass as a match.
  char name[256] = {};
  return pthread_getname_np(pthread_self(), name, sizeof name) == 0 ? name : "";
}

// Reads its own name over and over, as a debugger attached at any moment would see it.
class TNameReader : public TThread {
 public:
  using TThread::TThread;
  // Must come before FLock and FSeen are destroyed, because Execute uses both.
  ~TNameReader() override { Stop(); }
  std::string Seen() {
    std::lock_guard lock(FLock);
    return FSeen;
  }

 protected:
  void Execute() override {
    while (!Terminated()) {
      // Read outside the lock, which then covers only the copy into FSeen.
      const std::string name = OwnName();
      {
        std::lock_guard lock(FLock);
        FSeen = name;
      }
      std::this_thread::sleep_for(1ms);
    }
  }

 private:
  std::mutex FLock;
  std::string FSeen;
};

TEST(Thread, TakesItsNameBeforeItStartsAndWhileItRuns) {
  // Shown is what the system reports. On Linux "Kayıt.Zamanla" takes 14 bytes, as ı needs two; the
  // next ı would make 16, so the cut falls before it.
  struct TCase {
    std::string Name, Shown;
  };
#ifdef __linux__
  // The kernel keeps 15 bytes; a character is not cut in two.
  const TCase cases[] = {{"TWaitableTimer.CaptureTimeOut", "TWaitableTimer."},
                         {"Kayıt.Zamanlaıcı", "Kayıt.Zamanla"},
                         {"Short", "Short"}};
#else
  const TCase cases[] = {{"TWaitableTimer.CaptureTimeOut", "TWaitableTimer.CaptureTimeOut"},
                         {"Kayıt.Zamanlaıcı", "Kayıt.Zamanlaıcı"}};
#endif
  TMainThreadDispatcher d;
  for (const TCase& c : cases) {
    TNameReader before(d);
    before.SetName(c.Name);
    before.Start();
    TNameReader after(d);
    after.Start();
    after.SetName(c.Name);
    for (TNameReader* t : {&before, &after}) {
      // A reader may have stored its old name just before the change, so the name is polled for up
      // to 5 seconds and not checked once.
      const auto until = std::chrono::steady_clock::now() + 5s;
      while (t->Seen() != c.Shown && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
      EXPECT_EQ(t->Seen(), c.Shown) << (t == &before ? "named before the start" : "named later");
      // The object keeps the full name even where the system shows a shorter one.
      EXPECT_EQ(t->Name(), c.Name);
    }
  }
}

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
  // Ends the loop, after which Execute throws; the text of the exception is then found in
  // FatalException and Stop itself returns normally.
  worker.Stop();
  EXPECT_EQ(worker.FatalException(), "worker failed");
  EXPECT_EQ(ended, nullptr);  // queued at the end: the wait serves only synchronised calls
  d.ProcessPending();
  EXPECT_EQ(ended, &worker);
}

// Ends at once and needs nothing from the main thread, so a test can wait for Finished without
// serving the dispatcher.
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
    // The thread is over but its OnTerminate call still waits. Without this state the test would
    // prove nothing, as there would be no call left to drop.
    EXPECT_TRUE(d.HasPending());
  }
  d.ProcessPending();
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace qv
