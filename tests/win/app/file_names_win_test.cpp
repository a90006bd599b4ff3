/*
 * Runs the folder and file name helpers against the real disk and checks both the returned text
 * and what exists afterwards. The naming tests share a fixture that turns the date and time stamps
 * off, so names are predictable until a test turns them on. A name is only a proposal: the tests
 * create the file or folder themselves before asking again, and that is what moves the next answer
 * on.
 */
#include "app/file_names_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <chrono>
#include <fstream>

#include "app/settings_store.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

// The temporary stream closes at the end of the statement, so the file is on disk when the call
// returns. A missing folder gives no file and no error.
void Touch(const std::string& file) {
  std::ofstream(ToWide(file).c_str()) << "x";
}

TEST(Folders, TempFoldersLieUnderTheLocalAppDataFolder) {
  const std::string appData = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true);
  ASSERT_FALSE(appData.empty());
  EXPECT_EQ(GetLocalTempFolder(), appData + "\\Temp");
  const std::string appTemp = GetAppTempFolder();
  EXPECT_EQ(appTemp, appData + "\\Temp\\Quenvarlix\\Temp");
  EXPECT_TRUE(DirectoryExists(appTemp));
  const std::string frames = GetGIFFramesFolder();
  EXPECT_EQ(frames, appTemp + "\\GIF\\Frames");
  EXPECT_TRUE(DirectoryExists(frames));
  // The encoder is placed beside every program.
  EXPECT_TRUE(FileExists(GetProgramFolder() + "\\cwebp.exe"));
}

TEST(Folders, ForceDirectoriesCreatesParentsAndReportsFailure) {
  const test::TTempFolder temp;
  const std::string root = temp.File("force");
  ForceDirectories(root + "\\a\\b\\c\\");
  EXPECT_TRUE(DirectoryExists(root + "\\a\\b\\c"));
  ForceDirectories(root + "\\a\\b\\c");  // already there
  Touch(root + "\\file");
  // A plain file stands where a parent folder is needed, so the path cannot be made.
  EXPECT_THROW(ForceDirectories(root + "\\file\\sub"), EOSError);
}

class UniqueNames : public ::testing::Test {
 protected:
  void SetUp() override { CheckAddDateInf = CheckAddTimeInf = false; }
  void TearDown() override { CheckAddDateInf = CheckAddTimeInf = false; }
  test::TTempFolder Temp;
  // Initialised from Temp, so it has to stay declared after it.
  const std::string Folder = Temp.File("unique");  // made by the first name asked for
};

TEST_F(UniqueNames, SavesCountFromOneAndReuseTheFirstFreeNumber) {
  const std::string prefix = MakeFileNamePrefix("");
  for (const char* expected : {"Qvarlix_1.png", "Qvarlix_2.png", "Qvarlix_3.png"}) {
    const std::string name = GetUniqueFileName(Folder, prefix, "_", true, ".png");
    EXPECT_EQ(name, Folder + "\\" + expected);
    Touch(name);
  }
  // With 2 and 3 still present, the answer must be the gap at 1, not 4.
  DeleteFileW(ToWide(Folder + "\\Qvarlix_1.png").c_str());
  EXPECT_EQ(GetUniqueFileName(Folder, prefix, "_", false, ".png"), Folder + "\\Qvarlix_1.png");
}

// A folder that holds a picture's name is taken: the picture goes to the next number,
// and that name can be written.
TEST_F(UniqueNames, AFolderOfThatNameIsSkipped) {
  const std::string prefix = MakeFileNamePrefix("");
  ForceDirectories(Folder + "\\Qvarlix_1.png");
  const std::string name = GetUniqueFileName(Folder, prefix, "_", true, ".png");
  EXPECT_EQ(name, Folder + "\\Qvarlix_2.png");
  std::ofstream out(ToWide(name).c_str(), std::ios::binary);
  EXPECT_TRUE(out << "x") << name;
}

TEST_F(UniqueNames, DateAndTimeStampsHoldNoPathCharacters) {
  CheckAddDateInf = CheckAddTimeInf = true;
  const TDateTimeTexts now = NowDateTimeTexts();
  ASSERT_FALSE(now.Date.empty());
  ASSERT_FALSE(now.Time.empty());
  const std::string prefix = MakeFileNamePrefix("Tmp_");
  // A backward search from position 0 can match only there, which makes this a "starts with" test.
  EXPECT_EQ(prefix.rfind("Tmp_Qvarlix_", 0), 0u);
  EXPECT_EQ(prefix.find_first_of(kPathChars), std::string::npos) << prefix;
  const std::string stamp = DateTimeStamp();
  EXPECT_EQ(stamp.find_first_of(kPathChars), std::string::npos) << stamp;
  const std::string name = GetUniqueFileName(Folder, prefix, "_", true, ".png");
  EXPECT_EQ(name, Folder + "\\" + prefix + "_1.png");
}

TEST_F(UniqueNames, AFolderNameWaitsForTheNextSecond) {
  const std::string first = GetUniqueFolderName(Folder, "Frames", true);
  EXPECT_EQ(first.rfind(Folder + "\\Frames_", 0), 0u);
  // Skips Folder plus the 8 characters of "\Frames_", since the folder part has separators of its
  // own; only the stamp is searched.
  EXPECT_EQ(first.substr(Folder.size() + 8).find_first_of(kPathChars), std::string::npos);
  // Succeeds only if the name is still free, so asking for it did not create the folder.
  ASSERT_TRUE(CreateDirectoryW(ToWide(first).c_str(), nullptr));
  const auto start = std::chrono::steady_clock::now();
  const std::string second = GetUniqueFolderName(Folder, "Frames", false);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_NE(second, first);
  // The stamp changes within one second; the other half second is slack for a slow machine.
  EXPECT_LT(waited, std::chrono::milliseconds(1500));
}

TEST(FileSizeText, UsesTheLocalesDecimalSeparator) {
  wchar_t sep[8];
  // The count includes the closing null, so more than 1 means a real separator.
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8), 1);
  // 1536 / 1024 = 1.5, so one decimal is shown.
  EXPECT_EQ(FormatFileSize(1536), "1" + FromWide(sep) + "5 KB");
}

}  // namespace
}  // namespace qv
