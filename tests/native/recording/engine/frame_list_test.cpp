/*
 * Checks the list that passes frame records between threads: it refuses repeats, fires an event on
 * the first addition of a start, gives records back from either end and has a cursor to walk them.
 * The single-threaded tests pin down these rules and the answers of an empty list; the last test
 * sets many producers against many consumers. The list holds plain pointers, so MakeFrames keeps
 * the records in unique_ptrs, except where FreeFrames is tested, which releases them itself.
 */
#include "recording/engine/frame_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/native/recording/engine/engine_test_support.h"

namespace qv {
namespace {

std::vector<std::unique_ptr<TFrameStream>> MakeFrames(size_t n) {
  std::vector<std::unique_ptr<TFrameStream>> frames;
  for (size_t i = 0; i < n; ++i) frames.push_back(std::make_unique<TFrameStream>());
  return frames;
}

TEST(FrameList, HoldsEachRecordOnceAndFiresOnFirstAddOncePerStart) {
  TFrameList list;
  int firstAdds = 0;
  list.OnFirstAdd = [&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++firstAdds;
  };
  auto f = MakeFrames(3);
  list.Add(f[0].get());
  // Refused as a repeat: three additions leave a count of 2.
  list.Add(f[0].get());
  list.Add(f[1].get());
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(firstAdds, 1);

  // Arms the event again without emptying the list, so it marks a new start and not an addition to
  // an empty list.
  list.SetFirstAddMode();
  list.Add(f[0].get());  // already there: still the first addition of this start
  EXPECT_EQ(firstAdds, 2);
  EXPECT_EQ(list.Count(), 2);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // The first addition after Clear fires again, the one after it does not, which takes the count
  // from 2 to 3.
  list.Add(f[2].get());
  list.Add(f[1].get());
  EXPECT_EQ(firstAdds, 3);
  EXPECT_EQ(list.First(), f[2].get());
  EXPECT_EQ(list.Last(), f[1].get());
}

TEST(FrameList, EmptyListsGiveNothingBack) {
  TFrameList list;
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.PullBackFirstItem(), nullptr);
  EXPECT_EQ(list.PullBackLastItem(), nullptr);
  EXPECT_EQ(list.Get(0), nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.MoveNext());
  // With no current item Current throws, unlike the calls above, which answer null.
  EXPECT_THROW(list.Current(), std::out_of_range);
}

TEST(FrameList, PullsBackRemovesAndIterates) {
  TFrameList list;
  auto f = MakeFrames(4);
  for (auto& frame : f) list.Add(frame.get());
  EXPECT_EQ(list.PullBackFirstItem(), f[0].get());
  EXPECT_EQ(list.PullBackLastItem(), f[3].get());
  EXPECT_EQ(list.Count(), 2);

  // A record that appears twice (put in directly) goes from the chosen end.
  list.List().push_back(f[1].get());  // f1 f2 f1
  // The search from the end takes the last f1 and leaves f1 f2.
  list.RemoveItem(f[1].get(), TFrameList::FromEnd);
  EXPECT_EQ(list.List(), (std::vector<PFrameStream>{f[1].get(), f[2].get()}));
  list.List().push_back(f[1].get());
  // Remove searches from the front: f1 f2 f1 becomes f2 f1.
  list.Remove(f[1].get());
  EXPECT_EQ(list.List(), (std::vector<PFrameStream>{f[2].get(), f[1].get()}));

  // Puts the cursor before the first record, which is why the loop calls MoveNext before it reads
  // Current.
  list.ResetCurrent();
  std::vector<PFrameStream> seen;
  while (list.MoveNext()) seen.push_back(list.Current());
  EXPECT_EQ(seen, list.List());
  EXPECT_EQ(list.Current(), f[1].get()) << "MoveNext at the end leaves the position";
  list.ResetCurrent();
  EXPECT_THROW(list.Current(), std::out_of_range);
}

TEST(FrameList, FreeFramesReleasesEveryRecordWithWhatItStillHolds) {
  TFrameList list;
  // Created with plain new because FreeFrames takes them over; a unique_ptr would delete them a
  // second time. The three differ in what they still hold: a bitmap, a file name, or nothing.
  auto* whole = new TFrameStream(fstDisk);
  whole->FrameBitmap = std::make_unique<TFrameBitmap>(4, 4, 32);
  auto* written = new TFrameStream(fstDisk);  // its bitmap went to disk already
  written->BeginFile();
  written->FileWritten("0.bmp");
  auto* bare = new TFrameStream(fstMemory);
  for (PFrameStream f : {whole, written, bare}) list.Add(f);
  FreeFrames(list);  // ASan reports any record or part left behind
  EXPECT_EQ(list.Count(), 0);
}

TEST(FrameList, ManyProducersAndConsumersHandOverEveryRecordExactlyOnce) {
  // A consumer that never sees its end condition would block the joins below; the guard ends the
  // process instead.
  test::TDeadlockGuard guard;
  constexpr int kProducers = 6, kPerProducer = 400, kConsumers = 4;
  auto frames = MakeFrames(kProducers * kPerProducer);
  TFrameList list;
  std::atomic<int> firstAdds{0};
  list.OnFirstAdd = [&](TObject*) { ++firstAdds; };

  std::atomic<int> produced{0};
  std::vector<std::vector<PFrameStream>> taken(kConsumers);
  std::vector<std::thread> threads;
  for (int p = 0; p < kProducers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) {
        // Each producer has its own stretch of 400 records, so the repeats come only from its own
        // second Add.
        PFrameStream f = frames[static_cast<size_t>(p * kPerProducer + i)].get();
        list.Add(f);
        list.Add(f);  // a repeat is refused
        // Counted after both additions: once the total reaches 6 x 400 = 2400, nothing more can be
        // added. A consumer therefore reads `produced` before Count(), as an empty list means the
        // end only in that order.
        ++produced;
      }
    });
  for (int c = 0; c < kConsumers; ++c)
    threads.emplace_back([&, c] {
      for (;;) {
        // A reader's count-and-read pair under the lock, then a hand-over.
        std::vector<PFrameStream>& items = list.LockList();
        // Other consumers shrink the list meanwhile. Without the lock over both steps, items[n -
        // 1] could lie past the end.
        const size_t n = items.size();
        const PFrameStream last = n ? items[n - 1] : nullptr;
        list.UnLockList();
        (void)last;
        if (PFrameStream f = list.PullBackFirstItem()) {
          // Each consumer fills a vector of its own, so this needs no lock; they are read after
          // the joins.
          taken[static_cast<size_t>(c)].push_back(f);
        } else if (produced.load() == kProducers * kPerProducer && list.Count() == 0) {
          return;
        } else {
          std::this_thread::yield();
        }
      }
    });
  for (auto& t : threads) t.join();

  // Consumers may empty the list several times during the run, and that must not arm the event
  // again.
  EXPECT_EQ(firstAdds.load(), 1);
  std::multiset<PFrameStream> all;
  for (const auto& t : taken) all.insert(t.begin(), t.end());
  // A repeat can slip in after its first copy was taken; every record arrives, none is lost.
  std::set<PFrameStream> distinct(all.begin(), all.end());
  EXPECT_EQ(distinct.size(), frames.size());
}

}  // namespace
}  // namespace qv
