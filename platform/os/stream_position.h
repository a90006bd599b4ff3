#pragma once
// The position arithmetic of a stream over bytes in memory, safe at every width of size_t: a
// seek or a write that would pass what the buffer can hold is refused, never wrapped.

#include <cstdint>
#include <limits>
#include <optional>

namespace qv {

// Where a seek of `move` bytes from `base` lands, or nothing when that is before the start or
// past `limit` (the most the buffer can hold).
constexpr std::optional<uint64_t> StreamSeekTarget(uint64_t base, int64_t move, uint64_t limit) {
  if (move < 0) {
    const uint64_t back = uint64_t{0} - static_cast<uint64_t>(move);
    if (back > base) return std::nullopt;
    return base - back;
  }
  if (static_cast<uint64_t>(move) > limit || base > limit - static_cast<uint64_t>(move))
    return std::nullopt;
  return base + static_cast<uint64_t>(move);
}

// Whether `count` bytes more at `position` stay within `limit`.
constexpr bool StreamRoomFor(uint64_t position, uint64_t count, uint64_t limit) {
  return position <= limit && count <= limit - position;
}

}  // namespace qv
