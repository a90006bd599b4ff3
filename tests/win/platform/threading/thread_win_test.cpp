// A thread's priority reaches the Windows thread: when it starts, and while it runs.
#include "platform/threading/thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace qv {
namespace {

using namespace std::chrono_literals;

// Reports the priority Windows gives it whenever asked, until terminated.
class TPriorityProbe : public TThread {
 public:
  ~TPriorityProbe() override { Stop(); }
  std::atomic<int> Asked{0};
  std::atomic<int> Seen{-100};
  std::atomic<int> Answered{0};

 protected:
  void Execute() override {
    while (!Terminated()) {
      if (Answered != Asked) {
        Seen = GetThreadPriority(GetCurrentThread());
        Answered = Asked.load();
      }
      Sleep(1);
    }
  }
};

int Ask(TPriorityProbe& probe) {
  const int question = ++probe.Asked;
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (probe.Answered != question && std::chrono::steady_clock::now() < end) Sleep(1);
  return probe.Seen;
}

TEST(ThreadWin, APriorityReachesTheWindowsThread) {
  (void)MainThread();
  struct Case {
    TThreadPriority Priority;
    int Windows;
  };
  const Case cases[] = {
      {tpIdle, THREAD_PRIORITY_IDLE},           {tpLowest, THREAD_PRIORITY_LOWEST},
      {tpLower, THREAD_PRIORITY_BELOW_NORMAL},  {tpNormal, THREAD_PRIORITY_NORMAL},
      {tpHigher, THREAD_PRIORITY_ABOVE_NORMAL}, {tpHighest, THREAD_PRIORITY_HIGHEST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Priority);
    TPriorityProbe probe;
    probe.SetPriority(c.Priority);  // before the start
    probe.Start();
    EXPECT_EQ(Ask(probe), c.Windows);
    probe.SetPriority(tpNormal);  // while it runs
    EXPECT_EQ(Ask(probe), THREAD_PRIORITY_NORMAL);
    probe.SetPriority(c.Priority);
    EXPECT_EQ(Ask(probe), c.Windows);
  }
}

}  // namespace
}  // namespace qv
