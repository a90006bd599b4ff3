/*
 * Gives the clock thread a sleep on two kernel objects: a timer that marks the deadline and an
 * event that Interrupt sets. The event resets itself when a wait takes it, so a signal sent before
 * the sleep starts still ends that sleep.
 */
#include "platform/clock/clock_gen_win.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace qv {

namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x00000002;
#endif

HANDLE MakeTimer() {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  return timer;
}

}  // namespace

TWinClockGen::TWinClockGen(TMainThreadDispatcher& dispatcher)
    : TTLClockGen(dispatcher),
      FTimer(MakeTimer()),
      FWake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  if (!FTimer || !FWake) {
    if (FTimer) CloseHandle(FTimer);
    if (FWake) CloseHandle(FWake);
    throw std::runtime_error("Clock cannot be created");
  }
}

TWinClockGen::~TWinClockGen() {
  // The thread must end before the handles close and while this class's overrides still exist; the
  // base destructor would run too late for both.
  StopThread();
  CloseHandle(FTimer);
  CloseHandle(FWake);
}

void TWinClockGen::SleepUntil(TClock::time_point deadline) {
  const auto wait = deadline - TClock::now();
  if (wait <= TClock::duration::zero()) return;
  // Relative due time in 100 ns units.
  LARGE_INTEGER due;
  // Negative means relative: 2.5 ms becomes -25000. The minimum of 1 keeps a wait below 100 ns
  // from being cut to 0.
  due.QuadPart = -std::max<LONGLONG>(
      1, std::chrono::duration_cast<std::chrono::duration<LONGLONG, std::ratio<1, 10000000>>>(wait)
             .count());
  if (!SetWaitableTimer(FTimer, &due, 0, nullptr, nullptr, FALSE)) {
    // With no timer set, the event's timeout does the sleeping, rounded up so that 0.4 ms does not
    // become 0.
    WaitForSingleObject(
        FWake, static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    return;
  }
  const HANDLE handles[] = {FWake, FTimer};
  if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0)
    CancelWaitableTimer(FTimer);
}

void TWinClockGen::Interrupt() {
  SetEvent(FWake);
}

}  // namespace qv
