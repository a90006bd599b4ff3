#pragma once
// The monitor layout in force ("data.bin"), the capture area derived from it and
// the primary monitor's rectangle. The file codec and the decisions live here so
// that they run without Windows; monitors_win.h feeds them the real monitors.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/ui/geometry.h"

namespace qv {

// One record of the layout file: a monitor's rectangle (right and bottom
// exclusive) and whether screenshots cover it.
struct TSavedMonRects {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool Selected = false;
  friend bool operator==(const TSavedMonRects&, const TSavedMonRects&) = default;
};
using TRects = std::vector<TSavedMonRects>;

inline constexpr const char* kMonitorLayoutFileName = "data.bin";
inline constexpr size_t kMonRectRecordSize = 20;

// One monitor as the enumeration reports it, in enumeration order.
struct TMonitorGeometry {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool Primary = false;
  bool Selected = false;  // the settings dialog's working selection
};

// Main thread only.
extern TRects SavedMonRects;
// 32-bit: a 16-bit area wraps beyond 32767 pixels or virtual coordinates.
extern int32_t CaptureAreaLeft;
extern int32_t CaptureAreaTop;
extern int32_t CaptureAreaWidth;
extern int32_t CaptureAreaHeight;
extern int32_t OriginMonitorHeight;
extern int32_t PrimaryMonitorLeft;
extern int32_t PrimaryMonitorTop;
extern int32_t PrimaryMonitorWidth;
extern int32_t PrimaryMonitorHeight;
extern double MonitorScaleFactor;

// --- File codec: little-endian count N, then N records of 20 bytes, nothing else.
// The records, or nothing when N < 1 or the data is shorter than 4 + 20·N bytes
// (checked before anything is allocated). Bytes behind the last record are ignored.
std::optional<TRects> DecodeMonRects(std::span<const uint8_t> data);
// The number of bytes a file with this count must hold, or nothing for a count
// that no file of `fileSize` bytes can satisfy.
std::optional<uint64_t> MonRectsDataSize(int32_t count, uint64_t fileSize);
std::vector<uint8_t> EncodeMonRects(const TRects& rects);

// --- Decisions.
// One record per monitor in list order; Selected = primary when `primaryOnly`,
// else the monitor's own Selected flag.
TRects BuildMonRects(std::span<const TMonitorGeometry> monitors, bool primaryOnly);
// The file fits these monitors: same count, the same rectangles at every place,
// and at least one record selected (a layout without one has no capture area).
bool MonRectsMatch(const TRects& saved, std::span<const TMonitorGeometry> monitors);

struct TLayoutCheck {
  TRects Rects;
  bool Rebuilt = false;  // the file must be written
};
// The layout in force given the file's records (nothing when it could not be
// read): the file as read when it matches the monitors, else the primary alone.
TLayoutCheck CheckMonitorLayout(std::optional<TRects> file,
                                std::span<const TMonitorGeometry> monitors);

// --- Capture area.
// (Min, Max) of the values; (INT32_MAX, INT32_MIN) for none.
std::pair<int32_t, int32_t> GetMinMax(std::span<const int32_t> values);
// The capture area and OriginMonitorHeight from SavedMonRects. Without a selected
// record nothing changes and the result is false.
bool CalcSelectedMonitorsBounds();
TRect GetSelectedAreaRect();

}  // namespace qv
