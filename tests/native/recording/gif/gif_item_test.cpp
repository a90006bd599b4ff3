/*
 * Checks the layers the GIF reader and writer stand on: exact reads, text stored as sub-blocks,
 * the owning item list, and the writer that cuts a run of bytes into sub-blocks. A sub-block is a
 * size byte followed by that many bytes, 255 at most. The tests write to a memory stream, then
 * inspect its raw bytes or set the position back to 0 and read them. The writer collects bytes
 * until a block is full, so Finish must run before its output is examined.
 */
#include "recording/gif/gif_item.h"

#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_stream.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

TEST(StreamHelpers, ShortReadsAreAnError) {
  TMemoryByteStream stream(Bytes{7, 8});
  EXPECT_EQ(StreamReadByte(stream), 7);
  uint8_t buffer[2];
  try {
    ReadExact(stream, buffer, 2);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
  TMemoryByteStream empty;
  EXPECT_THROW(StreamReadByte(empty), GIFException);
}

TEST(StreamHelpers, StringsBecomeSubBlocksOfAtMost255Bytes) {
  const std::string longLine(300, 'x');
  TMemoryByteStream stream;
  WriteStringsAsSubBlocks(stream, {"ab", "", longLine});
  const Bytes& out = stream.Bytes();
  // "ab", nothing for the empty line, 255 + 45 for the longLine one, then the terminator.
  ASSERT_EQ(out.size(), 1 + 2 + 1 + 255 + 1 + 45 + 1u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[3 + 256], 45);
  EXPECT_EQ(out.back(), 0);

  // Read back, every sub-block is a line of its own.
  stream.SetPosition(0);
  TGIFStrings lines{"old"};
  ReadStringsFromSubBlocks(stream, lines);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ab");
  EXPECT_EQ(lines[1], std::string(255, 'x'));
  EXPECT_EQ(lines[2], std::string(45, 'x'));
}

TEST(StreamHelpers, ReadingStringsStopsAtAZeroByteAndQuietlyAtTheEnd) {
  // The block of 3 holds a, 0, b: the zero cuts the line to a, and b is skipped. After the block
  // with c the data ends without a terminator, which is no error here, unlike a short ReadExact.
  TMemoryByteStream stream(Bytes{3, 'a', 0, 'b', 1, 'c'});
  TGIFStrings lines;
  ReadStringsFromSubBlocks(stream, lines);
  EXPECT_EQ(lines, (TGIFStrings{"a", "c"}));
}

TEST(GIFList, OwnsItsItems) {
  TGIFImage image;
  TGIFImageList& list = image.Images();
  TGIFSubImage* a = test::AddFrame(image, 1, 1, 2, {});
  TGIFSubImage* b = test::AddFrame(image, 1, 1, 2, {});
  TGIFSubImage* c = test::AddFrame(image, 1, 1, 2, {});
  // From a, b, c this gives c, a, b, and the exchange then c, b, a.
  list.Move(2, 0);
  EXPECT_EQ(list.GetImage(0), c);
  list.Exchange(1, 2);
  EXPECT_EQ(list.GetImage(1), b);
  EXPECT_EQ(list.IndexOf(a), 2);

  // Remove hands the item to the caller, so a stays alive while taken holds it; Delete destroys
  // the item.
  std::unique_ptr<TGIFItem> taken = list.Remove(a);
  EXPECT_EQ(taken.get(), a);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Remove(a), nullptr);
  list.Delete(0);
  EXPECT_EQ(list.First(), b);
  EXPECT_THROW(list.GetItem(1), std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// The writer's sub-blocks for N bytes written in one call or byte by byte.
std::vector<int> BlockSizes(size_t n, bool oneByOne) {
  TMemoryByteStream out;
  {
    TGIFWriter writer(out);
    const Bytes data(n, 0xAB);
    if (oneByOne) {
      for (uint8_t b : data) writer.WriteByte(b);
    } else {
      writer.Write(data.data(), data.size());
    }
    writer.Finish();
  }
  std::vector<int> sizes;
  // Hops from size byte to size byte. A terminator would show up as a 0, so Finish writes none.
  for (size_t p = 0; p < out.Bytes().size(); p += out.Bytes()[p] + 1u) {
    sizes.push_back(out.Bytes()[p]);
  }
  return sizes;
}

TEST(GIFWriter, FullSubBlocksThenTheRest_NeverAnEmptyOne) {
  const std::pair<size_t, std::vector<int>> cases[] = {
      {0, {}},         {1, {1}},          {254, {254}},         {255, {255}},
      {256, {255, 1}}, {510, {255, 255}}, {600, {255, 255, 90}}};
  for (const auto& [N, Expected] : cases) {
    EXPECT_EQ(BlockSizes(N, false), Expected) << N;
    EXPECT_EQ(BlockSizes(N, true), Expected) << N;
  }
}

TEST(GIFWriter, RefusesReadingAndSeeking) {
  TMemoryByteStream out;
  TGIFWriter writer(out);
  uint8_t b;
  EXPECT_THROW(writer.Read(&b, 1), EByteStreamError);
  EXPECT_THROW(writer.Seek(0, SeekOrigin::Begin), EByteStreamError);
}

}  // namespace
}  // namespace qv
