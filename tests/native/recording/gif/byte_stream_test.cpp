/*
 * Checks reading, writing and seeking on memory and file streams, and what saving a GIF leaves on
 * disk. The save tests share a fixture that owns a temporary folder; GoogleTest builds a new
 * fixture object for each test, so file counts start from zero. Names travel as UTF-8 strings and
 * become paths only at the file system calls. Counting the folder's entries after a save reveals
 * leftovers under any name, not just the target's.
 */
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

TEST(TMemoryByteStream, ReadsWritesAndSeeks) {
  TMemoryByteStream s;
  s.Write("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  s.SetPosition(2);
  s.Write("XY", 2);
  char buf[8] = {};
  s.SetPosition(0);
  EXPECT_EQ(s.Read(buf, 8), 6u);
  // The two bytes written at position 2 replace "cd" without inserting. The buffer starts zeroed,
  // so the six bytes read are already terminated.
  EXPECT_STREQ(buf, "abXYef");
  EXPECT_EQ(s.Read(buf, 1), 0u);
  EXPECT_EQ(s.Seek(-2, SeekOrigin::End), 4);
  EXPECT_THROW(s.Seek(-1, SeekOrigin::Begin), EByteStreamError);
}

class SaveToFileTest : public ::testing::Test {
 protected:
  SaveToFileTest() { Folder = Temp.Path(); }

  // The detour through `std::u8string` keeps the name UTF-8 even where narrow path strings use
  // another encoding.
  std::string Name(const std::string& leaf) const {
    const std::u8string u8 =
        (Folder / fs::path(std::u8string(leaf.begin(), leaf.end()))).u8string();
    return std::string(u8.begin(), u8.end());
  }
  static Bytes Read(const std::string& utf8) {
    std::ifstream in(fs::path(std::u8string(utf8.begin(), utf8.end())), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  size_t FilesInFolder() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(Folder), {}));
  }

  qv::test::TTempFolder Temp{"-gif"};
  fs::path Folder;
};

TEST_F(SaveToFileTest, AFailedSaveLeavesNoPartialFile_AndKeepsWhatWasThere) {
  TGIFImage image;
  test::AddFrame(image, 300, 300, 2, Bytes(90000, 1));
  image.Images().GetImage(0)->Data()[89999] = 5;  // fails only near the end of the data

  const std::string fresh = Name("Qvarlix_1.gif");
  EXPECT_THROW(image.SaveToFile(fresh), GIFException);
  EXPECT_FALSE(fs::exists(fs::path(std::u8string(fresh.begin(), fresh.end()))));
  EXPECT_EQ(FilesInFolder(), 0u);

  const std::string existing = Name("Qvarlix_2.gif");
  std::ofstream(fs::path(std::u8string(existing.begin(), existing.end())), std::ios::binary)
      << "old";
  EXPECT_THROW(image.SaveToFile(existing), GIFException);
  EXPECT_EQ(Read(existing), test::Text("old"));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SaveToFileTest, ASuccessfulSaveReplacesTheFile) {
  TGIFImage image;
  test::AddFrame(image, 3, 1, 2, Bytes{0, 1, 0});
  // "be" is escaped too, because a hex escape takes in all hex digits that follow and would
  // swallow a plain "be" after \xBC.
  const std::string target = Name("\xC3\xBC\x62\x65r.gif");  // a non-ASCII name
  std::ofstream(fs::path(std::u8string(target.begin(), target.end())), std::ios::binary)
      << "older and longer than the new file";
  image.SaveToFile(target);
  // Comparing the whole content also catches a tail of the longer old file.
  EXPECT_EQ(Read(target), test::SaveBytes(image));
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SaveToFileTest, AFolderThatDoesNotExistIsReportedByName) {
  TGIFImage image;
  test::AddFrame(image, 1, 1, 2, Bytes{0});
  const std::string target = Name("missing/x.gif");
  try {
    image.SaveToFile(target);
    FAIL();
  } catch (const EByteStreamError& e) {
    // The message quotes the path exactly as the caller passed it.
    EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + target + "\"");
  }
}

TEST_F(SaveToFileTest, FileStreamsReadBack) {
  const std::string target = Name("data.bin");
  {
    TFileByteStream out(target, TFileByteStream::Mode::Create);
    out.Write("12345", 5);
    EXPECT_EQ(out.Position(), 5);
    out.Close();
  }
  TFileByteStream in(target, TFileByteStream::Mode::Read);
  EXPECT_EQ(in.Size(), 5);
  in.SetPosition(3);
  char buf[4] = {};
  // Only two bytes remain after position 3 of 5, so the read is short and does not throw.
  EXPECT_EQ(in.Read(buf, 4), 2u);
  EXPECT_STREQ(buf, "45");
  EXPECT_THROW(TFileByteStream(Name("none.bin"), TFileByteStream::Mode::Read), EByteStreamError);
}

}  // namespace
}  // namespace qv
