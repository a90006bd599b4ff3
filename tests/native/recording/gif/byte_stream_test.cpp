#include "recording/gif/byte_stream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "recording/gif/gif_image.h"
#include "tests/native/recording/gif/gif_test_support.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

TEST(MemoryByteStream, ReadsWritesAndSeeks) {
  MemoryByteStream S;
  S.Write("abcdef", 6);
  EXPECT_EQ(S.Size(), 6);
  S.SetPosition(2);
  S.Write("XY", 2);
  char Buf[8] = {};
  S.SetPosition(0);
  EXPECT_EQ(S.Read(Buf, 8), 6u);
  EXPECT_STREQ(Buf, "abXYef");
  EXPECT_EQ(S.Read(Buf, 1), 0u);
  EXPECT_EQ(S.Seek(-2, SeekOrigin::End), 4);
  EXPECT_THROW(S.Seek(-1, SeekOrigin::Begin), ByteStreamError);
}

class SaveToFileTest : public ::testing::Test {
 protected:
  SaveToFileTest() { Folder = Temp.Path(); }

  std::string Name(const std::string& Leaf) const {
    const std::u8string U8 =
        (Folder / fs::path(std::u8string(Leaf.begin(), Leaf.end()))).u8string();
    return std::string(U8.begin(), U8.end());
  }
  static Bytes Read(const std::string& Utf8) {
    std::ifstream In(fs::path(std::u8string(Utf8.begin(), Utf8.end())), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(In), {});
  }
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Folder), {}));
  }

  qv::test::TTempFolder Temp{"-gif"};
  fs::path Folder;
};

TEST_F(SaveToFileTest, AFailedSaveLeavesNoPartialFile_AndKeepsWhatWasThere) {
  TGIFImage Image;
  test::AddFrame(Image, 300, 300, 2, Bytes(90000, 1));
  Image.Images().GetImage(0)->Data()[89999] = 5;  // fails only near the end of the data

  const std::string Fresh = Name("Qvarlix_1.gif");
  EXPECT_THROW(Image.SaveToFile(Fresh), GIFException);
  EXPECT_FALSE(fs::exists(fs::path(std::u8string(Fresh.begin(), Fresh.end()))));
  EXPECT_EQ(FilesInFolder(), 0u);

  const std::string Existing = Name("Qvarlix_2.gif");
  std::ofstream(fs::path(std::u8string(Existing.begin(), Existing.end())), std::ios::binary)
      << "old";
  EXPECT_THROW(Image.SaveToFile(Existing), GIFException);
  EXPECT_EQ(Read(Existing), test::Text("old"));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SaveToFileTest, ASuccessfulSaveReplacesTheFile) {
  TGIFImage Image;
  test::AddFrame(Image, 3, 1, 2, Bytes{0, 1, 0});
  const std::string Target = Name("\xC3\xBC\x62\x65r.gif");  // a non-ASCII name
  std::ofstream(fs::path(std::u8string(Target.begin(), Target.end())), std::ios::binary)
      << "older and longer than the new file";
  Image.SaveToFile(Target);
  EXPECT_EQ(Read(Target), test::SaveBytes(Image));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SaveToFileTest, AFolderThatDoesNotExistIsReportedByName) {
  TGIFImage Image;
  test::AddFrame(Image, 1, 1, 2, Bytes{0});
  const std::string Target = Name("missing/x.gif");
  try {
    Image.SaveToFile(Target);
    FAIL();
  } catch (const ByteStreamError& E) {
    EXPECT_EQ(std::string(E.what()), "Cannot create file \"" + Target + "\"");
  }
}

TEST_F(SaveToFileTest, FileStreamsReadBack) {
  const std::string Target = Name("data.bin");
  {
    FileByteStream Out(Target, FileByteStream::Mode::Create);
    Out.Write("12345", 5);
    EXPECT_EQ(Out.Position(), 5);
    Out.Close();
  }
  FileByteStream In(Target, FileByteStream::Mode::Read);
  EXPECT_EQ(In.Size(), 5);
  In.SetPosition(3);
  char Buf[4] = {};
  EXPECT_EQ(In.Read(Buf, 4), 2u);
  EXPECT_STREQ(Buf, "45");
  EXPECT_THROW(FileByteStream(Name("none.bin"), FileByteStream::Mode::Read), ByteStreamError);
}

}  // namespace
}  // namespace qv
