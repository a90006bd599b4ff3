/*
 * Formats a rectangle and two times as the control bar's short texts, the longer ones built from
 * the shorter.
 */
#include "recording/ui/header_recorder_controller.h"

#include <cstdio>

namespace qv {

std::string CapturingAreaText(const TRect& area) {
  return std::to_string(area.Width()) + " x " + std::to_string(area.Height());
}

std::string CapturingAreaHint(const TRect& area) {
  return std::to_string(area.Left) + "," + std::to_string(area.Top) + " - " +
         CapturingAreaText(area);
}

std::string MinutesSecondsText(uint32_t milliseconds) {
  const uint32_t seconds = milliseconds / 1000;
  char text[8];
  // 3725000 ms is 3725 s: 62 % 60 gives 2 minutes and 5 seconds remain, so "02:05".
  std::snprintf(text, sizeof(text), "%02u:%02u", seconds / 60 % 60, seconds % 60);
  return text;
}

std::string PassingTimeText(const std::string& capturing, uint32_t currentMs, uint32_t recordMs) {
  return capturing + " [" + MinutesSecondsText(currentMs) + " - " + MinutesSecondsText(recordMs) +
         "]";
}

}  // namespace qv
