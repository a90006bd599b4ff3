/*
 * Checks the path helpers in two ways: a UTF-8 name goes to a real temporary folder and is read
 * back from the folder's listing, and the trailing delimiter is tested on plain strings from a
 * table.
 */
#include "platform/text/paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/test_paths.h"

namespace qv {
namespace {

TEST(Paths, AUtf8NameReachesTheFileSystemAndComesBackTheSame) {
  test::TTempFolder folder;
  const std::string name = "Görüntü ş 😀.txt";
  const std::string file = Utf8FromPath(folder.Path() / PathFromUtf8(name));
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // folder is listed.
  std::ofstream(PathFromUtf8(file)) << "x";
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
  const std::filesystem::path found = std::filesystem::directory_iterator(folder.Path())->path();
  EXPECT_EQ(Utf8FromPath(found.filename()), name);
  EXPECT_EQ(Utf8FromPath(found), file);
}

TEST(Paths, IncludeTrailingPathDelimiterAddsOnlyAMissingOne) {
  const struct {
    const char* folder;
    char delimiter;
    const char* expected;
  } cases[] = {
      {"C:\\a", '\\', "C:\\a\\"}, {"C:\\a\\", '\\', "C:\\a\\"}, {"", '\\', "\\"},
      {"/tmp/a", '/', "/tmp/a/"}, {"/tmp/a/", '/', "/tmp/a/"},  {"C:/a/", '\\', "C:/a/\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.folder, c.delimiter), c.expected) << c.folder;
  // With no second argument the delimiter is PathDelim.
  EXPECT_EQ(IncludeTrailingPathDelimiter("x"), std::string("x") + PathDelim);
}

}  // namespace
}  // namespace qv
