#include "platform/os/stream_position.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A 32-bit process's buffer holds at most 2^31 - 1 bytes: a 64-bit seek target or a write past
// that is refused, where a cast to its size_t would have wrapped to a small position.
TEST(StreamPosition, ASeekOrWritePastWhatTheBufferHoldsIsRefusedNotWrapped) {
  constexpr uint64_t k32 = 0x7FFFFFFF;
  constexpr int64_t kMax = INT64_MAX, kMin = INT64_MIN;
  const struct {
    uint64_t Base;
    int64_t Move;
    uint64_t Limit;
    std::optional<uint64_t> To;
  } seeks[] = {
      {0, 10, k32, 10},
      {100, -100, k32, 0},
      {100, -101, k32, std::nullopt},
      {0, k32, k32, k32},
      {0, int64_t{k32} + 1, k32, std::nullopt},
      {0, int64_t{1} << 32, k32, std::nullopt},  // 4 GiB: was position 0 on i686
      {10, kMax, UINT64_MAX, uint64_t{kMax} + 10},
      {10, kMax, uint64_t{kMax}, std::nullopt},  // no signed overflow either
      {0, kMin, UINT64_MAX, std::nullopt},
      {uint64_t{1} << 63, kMin, UINT64_MAX, 0},
  };
  for (const auto& c : seeks)
    EXPECT_EQ(StreamSeekTarget(c.Base, c.Move, c.Limit), c.To) << c.Base << " " << c.Move;
  EXPECT_TRUE(StreamRoomFor(0, k32, k32));
  EXPECT_TRUE(StreamRoomFor(k32, 0, k32));
  EXPECT_FALSE(StreamRoomFor(k32, 1, k32));
  EXPECT_FALSE(StreamRoomFor(0xFFFFFFF0, 0x20, 0xFFFFFFFF));  // the sum wraps in 32 bits
  EXPECT_FALSE(StreamRoomFor(k32 + 1, 0, k32));
}

}  // namespace
}  // namespace qv
