#include "recording/engine/frame_delay.h"

#include <cstdint>
#include <mutex>

#include "recording/engine/recorder_misc.h"

namespace qv {

namespace {

struct TFrameDelayState {
  std::mutex Lock;
  int FirstFrameDelay = 0;
  int64_t Frequency = TPerformanceCalculator::Frequency();
  int64_t Previous = 0;
  bool First = true;
};

TFrameDelayState& State() {
  static TFrameDelayState state;
  return state;
}

}  // namespace

void TFrameDelay::Start(int firstFrameDelay) {
  TFrameDelayState& s = State();
  std::lock_guard lock(s.Lock);
  s.FirstFrameDelay = firstFrameDelay;
  s.Frequency = TPerformanceCalculator::Frequency();
}

void TFrameDelay::Stop() {
  TFrameDelayState& s = State();
  std::lock_guard lock(s.Lock);
  s.First = true;
}

double TFrameDelay::GetDelay() {
  TFrameDelayState& s = State();
  std::lock_guard lock(s.Lock);
  const int64_t now = TPerformanceCalculator::GetPerformanceCounter();
  const int64_t previous = s.Previous;
  // The reading measured is the one kept: no time between two readings is lost,
  // so the delays of a segment add up to its length.
  s.Previous = now;
  if (s.First) {
    s.First = false;
    return s.FirstFrameDelay;
  }
  return static_cast<double>(now - previous) / static_cast<double>(s.Frequency) * 1000.0;
}

}  // namespace qv
