// The monitor-layout file is outside input: whatever it holds, the loader decodes
// it within its size or refuses it, and the layout in force has a capture area.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "app/monitor_layout.h"

namespace {

const qv::TMonitorGeometry kMonitors[] = {{0, 0, 1920, 1080, true, false},
                                          {-1280, 0, 0, 1024, false, false}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  std::optional<qv::TRects> rects = qv::DecodeMonRects(bytes);
  if (rects) {
    // Never more records than the data holds, and they read back the same.
    if (4 + qv::kMonRectRecordSize * rects->size() > size) std::abort();
    if (qv::DecodeMonRects(qv::EncodeMonRects(*rects)) != rects) std::abort();
    // Any rectangles, however hostile: the area arithmetic must not overflow.
    qv::SavedMonRects = *rects;
    qv::CalcSelectedMonitorsBounds();
  }
  const qv::TLayoutCheck check = qv::CheckMonitorLayout(std::move(rects), kMonitors);
  qv::SavedMonRects = check.Rects;
  if (!qv::CalcSelectedMonitorsBounds()) std::abort();
  if (check.Rebuilt && check.Rects != qv::BuildMonRects(kMonitors, true)) std::abort();
  return 0;
}
