#pragma once
// The periodic clock on Windows: the same grid of ticks, slept on a high-resolution
// waitable timer (a plain one where the system has none), so that the ticks do not
// follow the system's coarse scheduler period.

#include <windows.h>

#include "platform/clock/clock_gen.h"

namespace qv {

class TWinClockGen : public TTLClockGen {
 public:
  explicit TWinClockGen(TMainThreadDispatcher& dispatcher = MainThread());
  ~TWinClockGen() override;

 protected:
  void SleepUntil(TClock::time_point deadline) override;
  void Interrupt() override;

 private:
  HANDLE FTimer = nullptr;
  HANDLE FWake = nullptr;  // auto-reset
};

}  // namespace qv
