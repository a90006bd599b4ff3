/*
 * Converts monitor rectangles to and from the bytes of the layout file, decides whether a stored
 * layout still fits the monitors present, and derives the capture area from the selected records.
 * CheckMonitorLayout hands back the records to use, and CalcSelectedMonitorsBounds works on
 * whatever SavedMonRects holds. The records must therefore be in place before the bounds are
 * calculated, and the bounds before GetSelectedAreaRect is asked for the rectangle.
 */
#include "app/monitor_layout.h"

#include <algorithm>
#include <limits>

namespace qv {

TRects SavedMonRects;
int32_t CaptureAreaLeft;
int32_t CaptureAreaTop;
int32_t CaptureAreaWidth;
int32_t CaptureAreaHeight;
int32_t OriginMonitorHeight;
int32_t PrimaryMonitorLeft;
int32_t PrimaryMonitorTop;
int32_t PrimaryMonitorWidth;
int32_t PrimaryMonitorHeight;
double MonitorScaleFactor = 0.1;

namespace {

int32_t GetInt32(const uint8_t* p) {
  // Each byte is widened to unsigned before the shift, so the top byte never lands in a signed
  // int's sign bit. FE FF FF FF becomes 0xFFFFFFFE and then -2, as needed for monitors left of or
  // above the primary.
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                              uint32_t{p[3]} << 24);
}

void PutInt32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The difference of two int32_t values can need 33 bits, so callers widen to int64_t first:
// 2147483647 - (-1) = 2147483648 comes back as 2147483647 instead of wrapping to a negative size.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

std::optional<uint64_t> MonRectsDataSize(int32_t count, uint64_t fileSize) {
  // Must come before the conversion below, which would turn a negative count into a huge unsigned
  // one. Two records need 4 + 20 * 2 = 44 bytes.
  if (count < 1) return std::nullopt;
  const uint64_t need = 4 + kMonRectRecordSize * static_cast<uint64_t>(count);
  if (need > fileSize) return std::nullopt;
  return need;
}

std::optional<TRects> DecodeMonRects(std::span<const uint8_t> data) {
  if (data.size() < 4) return std::nullopt;
  const int32_t count = GetInt32(data.data());
  if (!MonRectsDataSize(count, data.size())) return std::nullopt;
  TRects rects(static_cast<size_t>(count));
  const uint8_t* p = data.data() + 4;
  for (TSavedMonRects& r : rects) {
    r.Left = GetInt32(p);
    r.Top = GetInt32(p + 4);
    r.Right = GetInt32(p + 8);
    r.Bottom = GetInt32(p + 12);
    // Any non-zero byte counts as selected; the three bytes after it are skipped.
    r.Selected = p[16] != 0;
    p += kMonRectRecordSize;
  }
  return rects;
}

std::vector<uint8_t> EncodeMonRects(const TRects& rects) {
  // The zero fill also covers the three unused bytes of each record, so equal layouts give
  // identical files.
  std::vector<uint8_t> data(4 + kMonRectRecordSize * rects.size(), 0);
  PutInt32(data.data(), static_cast<int32_t>(rects.size()));
  uint8_t* p = data.data() + 4;
  for (const TSavedMonRects& r : rects) {
    PutInt32(p, r.Left);
    PutInt32(p + 4, r.Top);
    PutInt32(p + 8, r.Right);
    PutInt32(p + 12, r.Bottom);
    p[16] = r.Selected ? 1 : 0;
    p += kMonRectRecordSize;
  }
  return data;
}

TRects BuildMonRects(std::span<const TMonitorGeometry> monitors, bool primaryOnly) {
  TRects rects;
  rects.reserve(monitors.size());
  for (const TMonitorGeometry& m : monitors)
    rects.push_back({m.Left, m.Top, m.Right, m.Bottom, primaryOnly ? m.Primary : m.Selected});
  return rects;
}

bool MonRectsMatch(const TRects& saved, std::span<const TMonitorGeometry> monitors) {
  if (saved.size() != monitors.size()) return false;
  // Compared place by place: the same monitors enumerated in another order do not match.
  for (size_t i = 0; i < saved.size(); ++i) {
    const TSavedMonRects& r = saved[i];
    const TMonitorGeometry& m = monitors[i];
    if (r.Left != m.Left || r.Top != m.Top || r.Right != m.Right || r.Bottom != m.Bottom)
      return false;
  }
  return std::any_of(saved.begin(), saved.end(),
                     [](const TSavedMonRects& r) { return r.Selected; });
}

TLayoutCheck CheckMonitorLayout(std::optional<TRects> file,
                                std::span<const TMonitorGeometry> monitors) {
  if (file && MonRectsMatch(*file, monitors)) return {std::move(*file), false};
  return {BuildMonRects(monitors, true), true};
}

std::pair<int32_t, int32_t> GetMinMax(std::span<const int32_t> values) {
  int32_t lo = std::numeric_limits<int32_t>::max();
  int32_t hi = std::numeric_limits<int32_t>::min();
  for (int32_t v : values) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

// With (0, 0, 1920, 1080) and (-1280, 0, 0, 1024) selected, the area starts at (-1280, 0) and is
// 3200 wide and 1080 high. OriginMonitorHeight comes from the record at that corner, here 1024.
bool CalcSelectedMonitorsBounds() {
  std::vector<int32_t> xs, ys;
  for (const TSavedMonRects& r : SavedMonRects) {
    if (!r.Selected) continue;
    xs.insert(xs.end(), {r.Left, r.Right});
    ys.insert(ys.end(), {r.Top, r.Bottom});
  }
  // No selection has no bounds; GetMinMax's start values would make a garbage area.
  if (xs.empty()) return false;
  const auto [minX, maxX] = GetMinMax(xs);
  const auto [minY, maxY] = GetMinMax(ys);
  CaptureAreaLeft = minX;
  CaptureAreaWidth = Saturate(int64_t{maxX} - minX);
  CaptureAreaTop = minY;
  CaptureAreaHeight = Saturate(int64_t{maxY} - minY);
  for (const TSavedMonRects& r : SavedMonRects) {
    if (r.Left == CaptureAreaLeft && r.Top == CaptureAreaTop) {
      OriginMonitorHeight = Saturate(int64_t{r.Bottom} - r.Top);
      break;
    }
  }
  return true;
}

TRect GetSelectedAreaRect() {
  return {CaptureAreaLeft, CaptureAreaTop, Saturate(int64_t{CaptureAreaLeft} + CaptureAreaWidth),
          Saturate(int64_t{CaptureAreaTop} + CaptureAreaHeight)};
}

}  // namespace qv
