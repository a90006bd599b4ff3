#include "recording/gif/gif_item.h"

#include <gtest/gtest.h>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_stream.h"
#include "tests/native/recording/gif/gif_test_support.h"

namespace qv {
namespace {

using test::Bytes;

TEST(StreamHelpers, ShortReadsAreAnError) {
  MemoryByteStream Stream(Bytes{7, 8});
  EXPECT_EQ(StreamReadByte(Stream), 7);
  std::uint8_t Buffer[2];
  try {
    ReadExact(Stream, Buffer, 2);
    FAIL();
  } catch (const GIFException& E) {
    EXPECT_STREQ(E.what(), "Premature end of data");
  }
  MemoryByteStream Empty;
  EXPECT_THROW(StreamReadByte(Empty), GIFException);
}

TEST(StreamHelpers, StringsBecomeSubBlocksOfAtMost255Bytes) {
  const std::string Long(300, 'x');
  MemoryByteStream Stream;
  WriteStringsAsSubBlocks(Stream, {"ab", "", Long});
  const Bytes& Out = Stream.Bytes();
  // "ab", nothing for the empty line, 255 + 45 for the long one, then the terminator.
  ASSERT_EQ(Out.size(), 1 + 2 + 1 + 255 + 1 + 45 + 1u);
  EXPECT_EQ(Out[0], 2);
  EXPECT_EQ(Out[3], 255);
  EXPECT_EQ(Out[3 + 256], 45);
  EXPECT_EQ(Out.back(), 0);

  // Read back, every sub-block is a line of its own.
  Stream.SetPosition(0);
  TGIFStrings Lines{"old"};
  ReadStringsFromSubBlocks(Stream, Lines);
  ASSERT_EQ(Lines.size(), 3u);
  EXPECT_EQ(Lines[0], "ab");
  EXPECT_EQ(Lines[1], std::string(255, 'x'));
  EXPECT_EQ(Lines[2], std::string(45, 'x'));
}

TEST(StreamHelpers, ReadingStringsStopsAtAZeroByteAndQuietlyAtTheEnd) {
  MemoryByteStream Stream(Bytes{3, 'a', 0, 'b', 1, 'c'});
  TGIFStrings Lines;
  ReadStringsFromSubBlocks(Stream, Lines);
  EXPECT_EQ(Lines, (TGIFStrings{"a", "c"}));
}

TEST(GIFList, OwnsItsItems) {
  TGIFImage Image;
  TGIFImageList& List = Image.Images();
  TGIFSubImage* A = test::AddFrame(Image, 1, 1, 2, {});
  TGIFSubImage* B = test::AddFrame(Image, 1, 1, 2, {});
  TGIFSubImage* C = test::AddFrame(Image, 1, 1, 2, {});
  List.Move(2, 0);
  EXPECT_EQ(List.GetImage(0), C);
  List.Exchange(1, 2);
  EXPECT_EQ(List.GetImage(1), B);
  EXPECT_EQ(List.IndexOf(A), 2);

  std::unique_ptr<TGIFItem> Taken = List.Remove(A);
  EXPECT_EQ(Taken.get(), A);
  EXPECT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Remove(A), nullptr);
  List.Delete(0);
  EXPECT_EQ(List.First(), B);
  EXPECT_THROW(List.GetItem(1), std::out_of_range);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
}

// The writer's sub-blocks for N bytes written in one call or byte by byte.
std::vector<int> BlockSizes(std::size_t N, bool OneByOne) {
  MemoryByteStream Out;
  {
    TGIFWriter Writer(Out);
    const Bytes Data(N, 0xAB);
    if (OneByOne) {
      for (std::uint8_t B : Data) Writer.WriteByte(B);
    } else {
      Writer.Write(Data.data(), Data.size());
    }
    Writer.Finish();
  }
  std::vector<int> Sizes;
  for (std::size_t P = 0; P < Out.Bytes().size(); P += Out.Bytes()[P] + 1u) {
    Sizes.push_back(Out.Bytes()[P]);
  }
  return Sizes;
}

TEST(GIFWriter, FullSubBlocksThenTheRest_NeverAnEmptyOne) {
  const std::pair<std::size_t, std::vector<int>> Cases[] = {
      {0, {}},         {1, {1}},          {254, {254}},         {255, {255}},
      {256, {255, 1}}, {510, {255, 255}}, {600, {255, 255, 90}}};
  for (const auto& [N, Expected] : Cases) {
    EXPECT_EQ(BlockSizes(N, false), Expected) << N;
    EXPECT_EQ(BlockSizes(N, true), Expected) << N;
  }
}

TEST(GIFWriter, RefusesReadingAndSeeking) {
  MemoryByteStream Out;
  TGIFWriter Writer(Out);
  std::uint8_t B;
  EXPECT_THROW(Writer.Read(&B, 1), ByteStreamError);
  EXPECT_THROW(Writer.Seek(0, SeekOrigin::Begin), ByteStreamError);
}

}  // namespace
}  // namespace qv
