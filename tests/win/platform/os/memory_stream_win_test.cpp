// The encoders' memory stream reads back what was written wherever it was written, as a
// plain byte array would, across the blocks it grows by.
#include "platform/os/memory_stream_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<uint8_t>;

LARGE_INTEGER Offset(int64_t value) {
  LARGE_INTEGER l{};
  l.QuadPart = value;
  return l;
}

uint64_t PositionOf(IStream& stream) {
  ULARGE_INTEGER at{};
  EXPECT_EQ(stream.Seek(Offset(0), STREAM_SEEK_CUR, &at), S_OK);
  return at.QuadPart;
}

Bytes BlocksOf(const TMemoryStream& stream) {
  Bytes all;
  stream.ForEachBlock(
      [&](std::span<const uint8_t> block) { all.insert(all.end(), block.begin(), block.end()); });
  return all;
}

// Writes, seeks past the end, reads, cuts and grows at random, against a byte vector.
TEST(MemoryStream, ReadsBackWhatAPlainArrayHolds) {
  std::mt19937 random(55);
  const auto stream = TMemoryStream::New();
  Bytes model;
  uint64_t position = 0;
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    const int what = static_cast<int>(random() % 10);
    if (what < 5) {  // writes of every size, some larger than a block
      Bytes piece(random() % 4 ? random() % 5000 : random() % 300000);
      for (uint8_t& b : piece) b = static_cast<uint8_t>(random());
      ULONG written = 0;
      ASSERT_EQ(stream->Write(piece.data(), static_cast<ULONG>(piece.size()), &written), S_OK);
      ASSERT_EQ(written, piece.size());
      if (model.size() < position + piece.size()) model.resize(position + piece.size());
      std::copy(piece.begin(), piece.end(), model.begin() + static_cast<ptrdiff_t>(position));
      position += piece.size();
    } else if (what < 7) {  // anywhere, also beyond the end
      position = random() % (model.size() + 70000);
      ASSERT_EQ(stream->Seek(Offset(static_cast<int64_t>(position)), STREAM_SEEK_SET, nullptr),
                S_OK);
    } else if (what < 9) {
      Bytes got(random() % 200000, 0xEE);
      ULONG read = 0;
      ASSERT_EQ(stream->Read(got.data(), static_cast<ULONG>(got.size()), &read), S_OK);
      const size_t expected = position < model.size()
                                  ? size_t(std::min<uint64_t>(got.size(), model.size() - position))
                                  : 0;
      ASSERT_EQ(read, expected);
      ASSERT_TRUE(std::equal(
          got.begin(), got.begin() + static_cast<ptrdiff_t>(read),
          model.begin() + static_cast<ptrdiff_t>(std::min<uint64_t>(position, model.size()))));
      position += read;
    } else {  // cut or grown: what comes back reads as zeros
      const size_t size = random() % (model.size() + 100000);
      ASSERT_EQ(stream->SetSize(ULARGE_INTEGER{{static_cast<DWORD>(size), 0}}), S_OK);
      model.resize(size);
    }
    ASSERT_EQ(PositionOf(*stream.Get()), position);
    ASSERT_EQ(stream->Size(), model.size());
  }
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, model.size());
  EXPECT_TRUE(BlocksOf(*stream.Get()) == model);
  EXPECT_TRUE(stream->TakeBytes() == model);
  EXPECT_EQ(stream->Size(), 0u);
  EXPECT_TRUE(BlocksOf(*stream.Get()).empty());
}

TEST(MemoryStream, ASeekBeforeTheStartOrFromNowhereFailsAndStays) {
  const auto stream = TMemoryStream::New();
  const uint8_t bytes[10] = {};
  ASSERT_EQ(stream->Write(bytes, 10, nullptr), S_OK);
  EXPECT_EQ(stream->Seek(Offset(-11), STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(Offset(-1), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(Offset(INT64_MAX), STREAM_SEEK_CUR, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(stream->Seek(Offset(0), 7, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(PositionOf(*stream.Get()), 10u);
  // Far beyond what memory holds: refused, nothing allocated.
  ASSERT_EQ(
      stream->Seek(Offset(std::numeric_limits<ptrdiff_t>::max() / 2 - 4), STREAM_SEEK_SET, nullptr),
      S_OK);
  EXPECT_EQ(stream->Write(bytes, 10, nullptr), STG_E_MEDIUMFULL);
  EXPECT_EQ(stream->Size(), 10u);
}

}  // namespace
}  // namespace qv
