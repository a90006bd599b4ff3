#pragma once
// The control bar's texts: the recorded area's size and its hint, and the elapsed
// and maximum time of the recording.

#include <cstdint>
#include <string>

#include "platform/ui/geometry.h"

namespace qv {

// "640 x 480".
std::string CapturingAreaText(const TRect& area);
// "100,50 - 640 x 480".
std::string CapturingAreaHint(const TRect& area);
// Milliseconds as minutes and seconds of the clock, "nn:ss" (hours drop out).
std::string MinutesSecondsText(uint32_t milliseconds);
// "<capturing> [00:03 - 00:12]".
std::string PassingTimeText(const std::string& capturing, uint32_t currentMs, uint32_t recordMs);

}  // namespace qv
