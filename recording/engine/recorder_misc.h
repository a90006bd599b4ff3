#pragma once
// Small building blocks of the recorder engine: elapsed times from the performance
// counter, the exact frame comparison of the optimizer and the equality of two
// method references.

#include <cstdint>

#include "recording/engine/image_view.h"

namespace qv {

class TPerformanceCalculator {
 public:
  TPerformanceCalculator() = delete;

  static int64_t GetPerformanceCounter();
  // Counter ticks per second; read once at start-up.
  static int64_t Frequency();
  static void RefreshFrequency();

  // ms since FirstTime, rounded up when its fraction reaches DecimalThreShold.
  static uint32_t GetElapsedMiliSecond(int64_t firstTime, double decimalThreShold);
  static uint32_t GetElapsedMiliSecondWithTrunc(int64_t firstTime);
  static double GetElapsedMiliSecondWithDouble(int64_t firstTime);
  static double GetElapsedSecond(int64_t firstTime);
  // Whole ms between two readings.
  static uint32_t GetElapsedTime(int64_t firstTime, int64_t lastTime);

  // Ceil(ms) when Frac(ms) >= threshold, else Trunc(ms); the rounding the recorder
  // applies to every elapsed time it reports.
  static uint32_t RoundMiliSeconds(double ms, double decimalThreShold);
};

// True when both bitmaps have the same size and bits per pixel and the same pixel
// bytes, byte for byte (alpha included). A bitmap without reachable pixels is
// never equal to anything.
bool CompareBitmaps(const TImageView& a, const TImageView& b);

// A method reference: the code and the object it is called on.
struct TMethod {
  const void* Code = nullptr;
  const void* Data = nullptr;
};

inline bool SameMethod(const TMethod& m1, const TMethod& m2) {
  return m1.Code == m2.Code && m1.Data == m2.Data;
}

}  // namespace qv
