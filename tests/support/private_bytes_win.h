#pragma once
// The private memory this test process has committed, what Windows shows as its private
// bytes: the figure that tells whether large buffers went back to the system.

#include <windows.h>

#include <cstdint>

namespace qv {

inline int64_t OwnPrivateBytes() {
  int64_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

}  // namespace qv
