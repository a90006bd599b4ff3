#pragma once
// Jobs handed in one after another run on a few helper threads at once; their results are
// taken back in the order the jobs were handed in, so that whoever takes them sees what a
// serial run would have given, only sooner. A job's exception comes back with its result.

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qv {

// Helper threads worth starting for work that keeps every core busy: at least 1.
int MachineConcurrency();

template <class TResult>
class TOrderedWork {
 public:
  explicit TOrderedWork(int helpers) {
    for (int i = 0; i < helpers; ++i) FHelpers.emplace_back([this] { Serve(); });
  }
  TOrderedWork(const TOrderedWork&) = delete;
  TOrderedWork& operator=(const TOrderedWork&) = delete;
  // Jobs not yet started are dropped; running ones end first.
  ~TOrderedWork() {
    {
      std::lock_guard lock(FLock);
      FClosing = true;
    }
    FJobReady.notify_all();
    for (std::thread& helper : FHelpers) helper.join();
  }

  void Add(std::function<TResult()> job) {
    {
      std::lock_guard lock(FLock);
      FSlots.push_back(std::make_unique<TSlot>());
      FSlots.back()->Job = std::move(job);
      ++FWaiting;
    }
    FJobReady.notify_one();
  }
  // Jobs handed in and not yet taken back.
  size_t Pending() const {
    std::lock_guard lock(FLock);
    return FSlots.size();
  }
  // The oldest job's result, once it has run; rethrows what the job threw.
  TResult Take() {
    std::unique_ptr<TSlot> slot;
    {
      std::unique_lock lock(FLock);
      FJobDone.wait(lock, [this] { return FSlots.front()->Done; });
      slot = std::move(FSlots.front());
      FSlots.pop_front();
    }
    if (slot->Error) std::rethrow_exception(slot->Error);
    return std::move(*slot->Result);
  }

 private:
  struct TSlot {
    std::function<TResult()> Job;
    bool Started = false;
    bool Done = false;
    std::optional<TResult> Result;
    std::exception_ptr Error;
  };

  void Serve() {
    std::unique_lock lock(FLock);
    for (;;) {
      FJobReady.wait(lock, [this] { return FClosing || FWaiting > 0; });
      if (FClosing) return;
      TSlot* slot = nullptr;
      for (const std::unique_ptr<TSlot>& s : FSlots) {
        if (!s->Started) {
          slot = s.get();
          break;
        }
      }
      slot->Started = true;
      --FWaiting;
      lock.unlock();
      try {
        slot->Result.emplace(slot->Job());
      } catch (...) {
        slot->Error = std::current_exception();
      }
      slot->Job = nullptr;
      lock.lock();
      slot->Done = true;
      FJobDone.notify_all();
    }
  }

  mutable std::mutex FLock;
  std::condition_variable FJobReady;
  std::condition_variable FJobDone;
  // Slots are taken from the front only once done, so a helper's slot outlives its job.
  std::deque<std::unique_ptr<TSlot>> FSlots;
  size_t FWaiting = 0;
  bool FClosing = false;
  std::vector<std::thread> FHelpers;
};

}  // namespace qv
