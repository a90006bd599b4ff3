/*
 * Measures elapsed time from steady clock ticks and compares two bitmaps exactly. Time differences
 * pass through ElapsedMs as doubles, and integer results end in ToCardinal, which clamps them.
 */
#include "recording/engine/recorder_misc.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

using TCounterClock = std::chrono::steady_clock;

// Inverts the clock's period: a tick of 1/1000000000 s gives 1000000000 ticks per second.
constexpr int64_t ReadFrequency() {
  return static_cast<int64_t>(TCounterClock::period::den / TCounterClock::period::num);
}

// Set when the module is loaded, before anything can read it.
constinit std::atomic<int64_t> gFrequency{ReadFrequency()};

double ElapsedMs(int64_t firstTime, int64_t lastTime) {
  return static_cast<double>(lastTime - firstTime) /
         static_cast<double>(TPerformanceCalculator::Frequency()) * 1000.0;
}

uint32_t ToCardinal(double value) {
  // Written as a negation so that NaN gives 0 too, as negative spans do; converting either
  // directly would be undefined.
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return 0xFFFFFFFF;
  return static_cast<uint32_t>(value);
}

}  // namespace

int64_t TPerformanceCalculator::GetPerformanceCounter() {
  return static_cast<int64_t>(TCounterClock::now().time_since_epoch().count());
}

int64_t TPerformanceCalculator::Frequency() {
  return gFrequency.load(std::memory_order_relaxed);
}

void TPerformanceCalculator::RefreshFrequency() {
  gFrequency.store(ReadFrequency());
}

uint32_t TPerformanceCalculator::RoundMiliSeconds(double ms, double decimalThreShold) {
  const double whole = std::trunc(ms);
  // With a threshold of 0.5, 12.5 gives 13 and 12.4 gives 12.
  return ToCardinal(ms - whole >= decimalThreShold ? std::ceil(ms) : whole);
}

uint32_t TPerformanceCalculator::GetElapsedMiliSecond(int64_t firstTime, double decimalThreShold) {
  return RoundMiliSeconds(ElapsedMs(firstTime, GetPerformanceCounter()), decimalThreShold);
}

uint32_t TPerformanceCalculator::GetElapsedMiliSecondWithTrunc(int64_t firstTime) {
  return ToCardinal(std::trunc(ElapsedMs(firstTime, GetPerformanceCounter())));
}

double TPerformanceCalculator::GetElapsedMiliSecondWithDouble(int64_t firstTime) {
  return ElapsedMs(firstTime, GetPerformanceCounter());
}

double TPerformanceCalculator::GetElapsedSecond(int64_t firstTime) {
  return static_cast<double>(GetPerformanceCounter() - firstTime) /
         static_cast<double>(Frequency());
}

uint32_t TPerformanceCalculator::GetElapsedTime(int64_t firstTime, int64_t lastTime) {
  return ToCardinal(std::trunc(ElapsedMs(firstTime, lastTime)));
}

bool CompareBitmaps(const TImageView& a, const TImageView& b) {
  if (!a.Bits || !b.Bits) return false;
  if (a.Width != b.Width || a.Height != b.Height || a.BitsPerPixel != b.BitsPerPixel) return false;
  const size_t rowBytes = a.RowBytes();
  // Two empty images of the same shape count as equal, provided both have a pixel pointer.
  if (a.Height <= 0 || rowBytes == 0) return true;
  // Frames are DIBs of one layout: then the pixels are one block of memory.
  if (a.BottomUp == b.BottomUp && a.Stride == b.Stride && static_cast<size_t>(a.Stride) == rowBytes)
    return std::memcmp(a.Bits, b.Bits, rowBytes * static_cast<size_t>(a.Height)) == 0;
  // Goes row by row through ScanLine when orientation or stride differs or rows are padded; only
  // rowBytes of each row count, so padding cannot make equal pictures differ.
  for (int row = 0; row < a.Height; ++row)
    if (std::memcmp(a.ScanLine(row), b.ScanLine(row), rowBytes) != 0) return false;
  return true;
}

}  // namespace qv
