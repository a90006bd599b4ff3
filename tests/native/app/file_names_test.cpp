/*
 * Pins down how names for saved pictures, frame folders and temporary folders are built, and how a
 * byte count is shown. The tests pass in the date and time texts, the check for existing names and
 * the clock, so nothing here depends on the disk or the real time. The state they share is a pair
 * of global switches, for the date and for the time, which the fixture clears before and after
 * each of its tests.
 */
#include "app/file_names.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "app/settings_store.h"

namespace qv {
namespace {

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override { Set(false, false); }
  void TearDown() override { Set(false, false); }
  static void Set(bool date, bool time) {
    CheckAddDateInf = date;
    CheckAddTimeInf = time;
  }
  // 14 December 2024, 10:41:05, in dd.mm.yyyy and hh:nn:ss.
  const TDateTimeTexts kNow{"14.12.2024", "10:41:05"};
};

TEST_F(FileNames, ReplaceCharsWorksThroughTheListInOrder) {
  // The dot is one of the path characters too, which is why "14.12.2024" ends up as "14122024" in
  // a suffix.
  EXPECT_EQ(ReplaceChars(kPathChars, "a\\b/c:d*e?f\"g<h>i|j.k", ""), "abcdefghijk");
  EXPECT_EQ(ReplaceChars(kPathChars, "14/12/2024 10:41", "-"), "14-12-2024 10-41");
  EXPECT_EQ(ReplaceChars("ab", "abcab", "b"), "bbcbb");  // 'b' replaced after 'a' became 'b'
  EXPECT_EQ(ReplaceChars(kPathChars, "Ümlaut.ç", ""), "Ümlautç");
}

TEST_F(FileNames, DateTimeSuffixFollowsTheSettings) {
  const struct {
    bool date, time;
    const char* expected;
  } cases[] = {
      {true, true, "14122024-104105"},
      {true, false, "14122024"},
      {false, true, "104105"},
      {false, false, ""},
  };
  for (const auto& c : cases) {
    Set(c.date, c.time);
    EXPECT_EQ(DateTimeSuffix(kNow), c.expected) << c.date << c.time;
  }
}

TEST_F(FileNames, LocaleFormatsLoseOnlyPathCharacters) {
  Set(true, true);
  // US short date and a day-period marker: the blank stays.
  EXPECT_EQ(DateTimeSuffix({"12/14/2024", "10:41:05 AM"}), "12142024-104105 AM");
  EXPECT_EQ(DateTimeStamp({"12/14/2024", "10:41:05 AM"}), "12-14-2024_10-41-05 AM");
  EXPECT_EQ(DateTimeStamp(kNow), "14-12-2024_10-41-05");
}

TEST_F(FileNames, MakeFileNamePrefixExamples) {
  EXPECT_EQ(MakeFileNamePrefix("", kNow), "Qvarlix");
  EXPECT_EQ(MakeFileNamePrefix("Tmp_", kNow), "Tmp_Qvarlix");
  Set(true, true);
  EXPECT_EQ(MakeFileNamePrefix("Tmp_", kNow), "Tmp_Qvarlix_14122024-104105");
  Set(false, true);
  EXPECT_EQ(MakeFileNamePrefix("", kNow), "Qvarlix_104105");
}

TEST_F(FileNames, FirstFreeFileNameTakesTheLowestFreeCounter) {
  std::set<std::string> files;
  auto exists = [&](const std::string& p) { return files.count(p) > 0; };
  for (const char* expected :
       {"C:\\S\\Qvarlix_1.png", "C:\\S\\Qvarlix_2.png", "C:\\S\\Qvarlix_3.png"}) {
    const std::string name = FirstFreeFileName("C:\\S", "Qvarlix", "_", ".png", exists);
    EXPECT_EQ(name, expected);
    files.insert(name);
  }
  // Names 2 and 3 stay taken, so getting 1 again shows that the search starts from 1 on each call.
  // The folder now ends in a delimiter, which must not be doubled.
  files.erase("C:\\S\\Qvarlix_1.png");
  EXPECT_EQ(FirstFreeFileName("C:\\S\\", "Qvarlix", "_", ".png", exists), "C:\\S\\Qvarlix_1.png");
  Set(true, true);
  EXPECT_EQ(FirstFreeFileName("C:\\S", MakeFileNamePrefix("", kNow), "_", ".jpg", exists),
            "C:\\S\\Qvarlix_14122024-104105_1.jpg");
}

TEST_F(FileNames, FirstFreeFolderNameWaitsForTheClockToMoveOn) {
  const std::set<std::string> folders{"C:\\F\\Frames_14-12-2024_10-41-05"};
  int calls = 0, waits = 0;
  // Calls 1 to 3 give the taken name and are each followed by a wait; call 4 gives a free one,
  // hence three waits.
  auto now = [&] {
    // The same second three times, then the next one.
    return ++calls <= 3 ? TDateTimeTexts{"14.12.2024", "10:41:05"}
                        : TDateTimeTexts{"14.12.2024", "10:41:06"};
  };
  auto exists = [&](const std::string& p) { return folders.count(p) > 0; };
  EXPECT_EQ(FirstFreeFolderName("C:\\F", "Frames", now, exists, [&] { ++waits; }),
            "C:\\F\\Frames_14-12-2024_10-41-06");
  EXPECT_EQ(waits, 3);
  // The clock has already moved on, so the first name is free and the empty wait is not needed. A
  // blank prefix is kept but gets no underscore.
  EXPECT_EQ(FirstFreeFolderName("C:\\F", "  ", now, exists, {}), "C:\\F\\  14-12-2024_10-41-06");
}

TEST_F(FileNames, TempFoldersJoinWithOneDelimiter) {
  const char* const base = "C:\\Users\\u\\AppData\\Local";
  EXPECT_EQ(LocalTempFolderOf(base), "C:\\Users\\u\\AppData\\Local\\Temp");
  EXPECT_EQ(LocalTempFolderOf(std::string(base) + "\\"), "C:\\Users\\u\\AppData\\Local\\Temp");
  EXPECT_EQ(AppTempFolderOf(base), "C:\\Users\\u\\AppData\\Local\\Temp\\Quenvarlix\\Temp");
  EXPECT_EQ(GIFFramesFolderOf(base),
            "C:\\Users\\u\\AppData\\Local\\Temp\\Quenvarlix\\Temp\\GIF\\Frames");
  EXPECT_EQ(JoinPath("C:\\a\\", "\\b\\"), "C:\\a\\b");
}

TEST_F(FileNames, AnUnknownAppDataFolderIsAnErrorNotTheDriveRoot) {
  // Blanks count as unknown too: joined as they are, they would not lead to the user's folder.
  for (const char* blank : {"", "   "}) {
    EXPECT_THROW(LocalTempFolderOf(blank), std::runtime_error);
    EXPECT_THROW(AppTempFolderOf(blank), std::runtime_error);
    EXPECT_THROW(GIFFramesFolderOf(blank), std::runtime_error);
  }
}

TEST(FormatFileSize, Examples) {
  // The unit changes only above 1024, not at it: 1024 stays in bytes while 1025 / 1024 = 1.0009
  // shows as "1.0 KB". 1280 / 1024 is exactly 1.25, the half that rounds up to 1.3.
  const struct {
    int64_t size;
    const char* expected;
  } cases[] = {
      {0, "0.0 Byte"},       {1024, "1024.0 Byte"},  {1025, "1.0 KB"},
      {1280, "1.3 KB"},  // halves round away from zero
      {1536, "1.5 KB"},      {1048576, "1024.0 KB"}, {1048577, "1.0 MB"},
      {5LL << 30, "5.0 GB"}, {3LL << 40, "3.0 TB"},  {INT64_MAX, "8.0 EB"},
      {-1, "-1.0 Byte"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFileSize(c.size, "."), c.expected) << c.size;
  EXPECT_EQ(FormatFileSize(1536, ","), "1,5 KB");
}

}  // namespace
}  // namespace qv
