#pragma once
// Each frame's display delay, measured with the performance counter: the time
// between its grab and the previous grab. The first frame after Start or Stop gets
// the first-frame delay instead, so pause gaps never become delays. One state for
// the whole program.

namespace qv {

class TFrameDelay {
 public:
  TFrameDelay() = delete;

  // Stores the first-frame delay (ms) and reads the counter frequency.
  static void Start(int firstFrameDelay);
  // The next GetDelay returns the first-frame delay again.
  static void Stop();
  // Call once per frame, right after the grab.
  static double GetDelay();
};

}  // namespace qv
