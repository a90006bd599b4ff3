// A recording's large buffers go back to the system the moment they are freed, whatever
// their size, and come zeroed.
#include "platform/os/system_blocks.h"
#include "tests/support/private_bytes_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qv {
namespace {

bool Zeroed(const uint8_t* bytes, size_t size) {
  return std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; });
}

TEST(SystemBlocks, FreedBlocksGoBackToTheSystem) {
  // The 8-bit frames and the pixels of a 1280x720 recording lie below and above the size
  // from which the heap itself gives memory back.
  for (const size_t size : {size_t{64} << 10, size_t{1280 * 720}, size_t{1280 * 720 * 4}}) {
    SCOPED_TRACE(size);
    const int64_t before = OwnPrivateBytes();
    {
      std::vector<TSystemBlock> blocks;
      for (size_t total = 0; total < (size_t{160} << 20); total += size) {
        blocks.emplace_back(size);
        ASSERT_EQ(blocks.back().Size(), size);
        EXPECT_EQ(blocks.back()[0], 0);
        EXPECT_EQ(blocks.back()[size - 1], 0);
        std::memset(blocks.back().Data(), 0x5A, size);
      }
      EXPECT_GT(OwnPrivateBytes() - before, int64_t{150} << 20);
    }
    EXPECT_LT(OwnPrivateBytes() - before, int64_t{4} << 20) << "kept after the blocks went";
  }
}

TEST(SystemBlocks, EverySizeComesZeroedAndAContainerGrowsInThem) {
  for (const size_t size :
       {size_t{1}, size_t{4095}, size_t{65535}, size_t{65536}, size_t{1} << 20}) {
    SCOPED_TRACE(size);
    for (int round = 0; round < 3; ++round) {  // also where a freed block of the size was
      TSystemBlock block(size);
      ASSERT_TRUE(block);
      EXPECT_TRUE(Zeroed(block.Data(), size));
      std::memset(block.Data(), 0xFF, size);
    }
  }
  EXPECT_FALSE(TSystemBlock(0));
  TSystemBlockVector<uint32_t> pixels;
  for (uint32_t i = 0; i < 300000; ++i) pixels.push_back(i);
  EXPECT_EQ(pixels[299999], 299999u);
  TSystemBlock moved(1000);
  moved[999] = 7;
  TSystemBlock to = std::move(moved);
  EXPECT_FALSE(moved);  // NOLINT(bugprone-use-after-move): a moved block is empty
  EXPECT_EQ(to[999], 7);
}

}  // namespace
}  // namespace qv
