// The optimizer: duplicates merged with their delays, frames in order to the encoder, and
// the end of a pass never losing a frame that was added before the finaliser.
#include "recording/engine/optimizer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "recording/engine/frame_list.h"
#include "tests/native/recording/engine/engine_test_support.h"
#include "tests/native/recording/engine/pipeline_test_support.h"

namespace qv {
namespace {

using test::ShadeFrame;
using test::TDeadlockGuard;
using test::TRecordingEncoder;

struct TRun {
  std::vector<std::unique_ptr<TFrameStream>> Frames;
  std::vector<double> Delays;  // as the encoder got them
  std::string Kept;            // the letters that reached the encoder
  int Dropped = 0;
  int DroppedFlags = 0;
};

// Letters are pictures; 'b' is 'a' with one pixel of the last row changed.
TRun Optimize(TOptimizerMode mode, const std::string& pattern) {
  TRun run;
  TFrameList list;
  TRecordingEncoder encoder;
  TOptimizer optimizer;
  optimizer.SetOptimizerMode(mode);
  optimizer.SetEncoder(&encoder);
  optimizer.SetTaskList(&list);
  for (char c : pattern) {
    run.Frames.push_back(ShadeFrame(c == 'b' ? 'a' : static_cast<uint8_t>(c), 50, c == 'b'));
    list.Add(run.Frames.back().get());
  }
  EXPECT_TRUE(optimizer.SendFinalizerSignal(true));
  EXPECT_FALSE(encoder.IsRunning());
  for (const auto& e : encoder.Encoded()) {
    run.Delays.push_back(e.Delay);
    for (size_t i = 0; i < run.Frames.size(); ++i)
      if (run.Frames[i].get() == e.Frame) run.Kept += pattern[i];
  }
  run.Dropped = optimizer.DroppedFramesCount();
  for (const auto& f : run.Frames) run.DroppedFlags += f->Dropped();
  optimizer.SetEncoder(nullptr);
  return run;
}

TEST(TOptimizer, MergesRepeatsInVFRAndPassesEveryFrameInCFR) {
  struct TCase {
    TOptimizerMode Mode;
    std::string Pattern, Kept;
    std::vector<double> Delays;
  } cases[] = {
      {omVFR, "AAABBC", "ABC", {150, 100, 50}},
      {omCFR, "AAABBC", "AAABBC", {50, 50, 50, 50, 50, 50}},
      {omVFR, "AAAAAAAA", "A", {400}},  // a still screen: one frame, the whole time
      {omVFR, "A", "A", {50}},
      {omVFR, "ABAB", "ABAB", {50, 50, 50, 50}},  // compared with the run's first frame only
      {omVFR, "ab", "ab", {50, 50}},              // one pixel of the last row differs
  };
  TDeadlockGuard guard;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pattern);
    const TRun run = Optimize(c.Mode, c.Pattern);
    EXPECT_EQ(run.Kept, c.Kept);
    EXPECT_EQ(run.Delays, c.Delays);
    const int dropped = static_cast<int>(c.Pattern.size() - c.Kept.size());
    EXPECT_EQ(run.Dropped, dropped);
    EXPECT_EQ(run.DroppedFlags, dropped);
  }
}

// The recorder finalises right after its last frame tick: a frame added just before the
// finaliser, or a finaliser sent right after the start, still reaches the encoder.
TEST(TOptimizer, AFinaliserRightAfterTheLastFrameOrTheStartLosesNothing) {
  TDeadlockGuard guard(std::chrono::seconds(60));
  for (int round = 0; round < 200; ++round) {
    TFrameList list;
    TRecordingEncoder encoder;
    TOptimizer optimizer;
    optimizer.SetOptimizerMode(round % 2 ? omVFR : omCFR);
    optimizer.SetEncoder(&encoder);
    std::vector<std::unique_ptr<TFrameStream>> frames;
    for (int i = 0; i < 3; ++i) frames.push_back(ShadeFrame(static_cast<uint8_t>(i), 40));
    if (round % 4 < 2) {
      optimizer.SetTaskList(&list);
      std::thread adder([&] {
        for (auto& f : frames) list.Add(f.get());
      });
      adder.join();
    } else {
      for (auto& f : frames) list.Add(f.get());
      optimizer.SetTaskList(&list);
      ASSERT_TRUE(optimizer.SendStarterSignal());
    }
    ASSERT_TRUE(optimizer.SendFinalizerSignal(true));
    const auto encoded = encoder.Encoded();
    ASSERT_EQ(encoded.size(), 3u) << "round " << round;
    EXPECT_EQ(encoded.back().Frame, frames.back().get());
    optimizer.SetEncoder(nullptr);
  }
}

TEST(TOptimizer, RequestsAndReportsWithoutAnEncoder) {
  TDeadlockGuard guard;
  TErrorManager errors;
  std::vector<std::string> reports;
  errors.OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
  TFrameList list;
  TOptimizer optimizer;
  optimizer.SetErrorManager(&errors);
  EXPECT_FALSE(optimizer.SendFinalizerSignal(true));  // idle
  EXPECT_FALSE(optimizer.Stop(true));
  EXPECT_FALSE(optimizer.SendStarterSignal());  // no task list
  optimizer.SetTaskList(&list);
  auto a = ShadeFrame(1, 50), b = ShadeFrame(2, 50);
  list.Add(a.get());
  EXPECT_TRUE(optimizer.IsRunning());
  EXPECT_FALSE(optimizer.SetTaskList(&list));  // refused while running
  EXPECT_FALSE(optimizer.SendStarterSignal());
  list.Add(b.get());
  EXPECT_TRUE(optimizer.Stop(true));
  EXPECT_FALSE(optimizer.IsRunning());
  EXPECT_FALSE(a->Dropped() || b->Dropped());
  EXPECT_EQ(reports, std::vector<std::string>{"Encoder is not assigned"});
}

#ifdef __linux__
// An idle pass and its encoder sleep until a frame comes: a poll would wake them every
// millisecond and, on Windows, hand each frame on a whole system tick (15.6 ms) late.
TEST(TOptimizer, AnIdlePassAndItsEncoderSleepUntilAFrameComes) {
  TDeadlockGuard guard;
  for (const TOptimizerMode mode : {omVFR, omCFR}) {
    SCOPED_TRACE(mode == omVFR ? "VFR" : "CFR");
    TFrameList list;
    TRecordingEncoder encoder;
    TOptimizer optimizer;
    optimizer.SetOptimizerMode(mode);
    optimizer.SetEncoder(&encoder);
    optimizer.SetTaskList(&list);
    bool started = false;
    encoder.OnStarted = [&](TObject*) { started = true; };
    ASSERT_TRUE(optimizer.SendStarterSignal());
    int passId = 0, encoderId = 0;
    ASSERT_TRUE(test::WaitUntil([&] {
      MainThread().ProcessPending();  // the encoder's start is synchronised
      passId = test::ThreadIdNamed("TCustomOptimizer.");
      encoderId = test::ThreadIdNamed("TCustomEncoder.StartEncoder");
      return passId && encoderId && started;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both idle by now
    const long passBefore = test::VoluntarySwitches(passId);
    const long encoderBefore = test::VoluntarySwitches(encoderId);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LT(test::VoluntarySwitches(passId) - passBefore, 5) << "the pass woke while idle";
    EXPECT_LT(test::VoluntarySwitches(encoderId) - encoderBefore, 5) << "the encoder woke";

    // In VFR a frame goes on once a different one follows it.
    const auto a = ShadeFrame('a', 50), b = ShadeFrame('b', 50);
    list.Add(a.get());
    list.Add(b.get());
    EXPECT_TRUE(test::WaitUntil([&] { return !encoder.Encoded().empty(); }))
        << "the frame was not handed on";
    EXPECT_TRUE(optimizer.SendFinalizerSignal(true));
    EXPECT_EQ(encoder.Encoded().size(), 2u);
    optimizer.SetEncoder(nullptr);
  }
}
#endif

}  // namespace
}  // namespace qv
