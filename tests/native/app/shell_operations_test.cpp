/*
 * Checks the decisions around shell work: quoting a command line, judging whether a path may be
 * deleted, placing a window beside the taskbar, accepting a conversion, writing all bytes and
 * recognising temporary names. The tests pass in plain strings, numbers and small writer lambdas,
 * so a case needs no real taskbar, converter or full disk. Quoting is checked twice, against
 * literal text and by splitting the built line again with ParseArguments.
 */
#include "app/shell_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The parsing rules of CommandLineToArgvW for the arguments after argv[0].
std::vector<std::string> ParseArguments(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  // argv[0]: up to the closing quote, no escapes.
  if (line[i] == '"') {
    i = line.find('"', 1) + 1;
  } else {
    // With no space in the line, i becomes npos and the size check below ends the loop with no
    // arguments.
    i = line.find(' ');
  }
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        // Backslashes count as escapes only in front of a quote. Each pair gives one backslash,
        // and an odd one left over makes the quote literal: three and a quote give one backslash
        // and a quote, while two and a quote give one backslash and switch quoting.
        arg.append(slashes / 2, '\\');
        if (slashes % 2) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // A doubled quote inside quotes stands for one quote and leaves quoting on. Both
          // characters are consumed, one here and one below.
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        // The run of backslashes may have ended at a blank or at the end of the line, so the test
        // is repeated before a character is taken.
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

TEST(QuoteArgument, EscapesOnlyWhatTheParserWouldMisread) {
  const struct {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"-q", R"("-q")"},
      {"", R"("")"},
      {"C:\\Program Files\\x.png", R"("C:\Program Files\x.png")"},
      {"C:\\dir\\", R"("C:\dir\\")"},  // a trailing backslash would eat the quote
      {"a\"b", R"("a\"b")"},
      {"a\\\"b", R"("a\\\"b")"},
      {"a\\\\b", R"("a\\b")"},  // backslashes not before a quote stay as they are
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.arg), c.quoted) << c.arg;
}

TEST(QuoteArgument, EveryArgumentSurvivesTheRoundTrip) {
  const std::vector<std::string> args{
      "-q",         "100",           "C:\\Users\\A B\\Tmp_Qvarlix_1.png",
      "-o",         "D:\\out dir\\", "",
      "\"quoted\"", "x\\\\\"y",      "trailing\\\\",
      "a b",        "weird & | ^ %", "ünïcödé"};
  // The argument x\\"y needs five backslashes before its quote: two pairs for its own two and one
  // to escape the quote. An argument ending in two needs four, or the closing quote would be
  // misread.
  const std::string line = BuildCommandLine("C:\\Program Files\\Q\\cwebp.exe", args);
  EXPECT_EQ(line.rfind("\"C:\\Program Files\\Q\\cwebp.exe\" ", 0), 0u);
  EXPECT_EQ(ParseArguments(line), args);
}

// Case, forward slashes and doubled separators make no difference, but the path must go below the
// folder, so the folder itself and TempOther, which merely shares its beginning, are refused.
// Wildcards and parts made of dots and spaces are refused wherever they stand, because the path
// could then name something other than it seems to.
TEST(IsDeletablePath, OnlyPathsInsideTheTempFolder) {
  const std::string temp = "C:\\Users\\u\\AppData\\Local\\Temp\\Quenvarlix\\Temp";
  const struct {
    std::string path;
    bool ok;
  } cases[] = {
      {temp + "\\GIF\\Frames\\Frames_14-12-2024_10-41-05", true},
      {temp + "\\Tmp_Qvarlix_1.png", true},
      {"c:\\users\\U\\appdata\\local\\temp\\quenvarlix\\temp\\x", true},
      {"C:/Users/u/AppData/Local/Temp/Quenvarlix/Temp/x", true},
      {temp + "\\\\x", true},
      {"", false},
      {"Frames_1", false},
      {"\\Frames_1", false},  // root of the current drive
      {"C:Frames_1", false},
      {"C:\\", false},
      {temp, false},
      {temp + "\\", false},
      {temp + "\\*", false},
      {temp + "\\x\\?.bmp", false},
      {temp + "\\..\\..\\Other", false},
      {temp + "\\x\\..", false},
      {temp + "\\.\\x", false},
      {temp + "\\...", false},
      {temp + "\\x\\. .", false},
      {"C:\\Users\\u\\AppData\\Local\\Temp\\Quenvarlix\\TempOther\\x", false},
      {"C:\\Users\\u\\AppData\\Local\\Temp\\x", false},
      {"D:\\Users\\u\\AppData\\Local\\Temp\\Quenvarlix\\Temp\\x", false},
      {"\\\\?\\" + temp + "\\x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeletablePath(c.path, temp), c.ok) << c.path;
}

// A drive root or a bare share is too wide to serve as the temp folder, so everything under it is
// refused. One folder below the share is enough.
TEST(IsDeletablePath, NeedsARealTempFolder) {
  EXPECT_FALSE(IsDeletablePath("C:\\x\\y", ""));
  EXPECT_FALSE(IsDeletablePath("C:\\x\\y", "C:\\"));
  EXPECT_FALSE(IsDeletablePath("\\\\srv\\share\\x", "\\\\srv\\share"));
  EXPECT_TRUE(IsDeletablePath("\\\\srv\\share\\t\\x", "\\\\srv\\share\\t"));
  EXPECT_FALSE(IsDeletablePath("\\\\srv\\other\\t\\x", "\\\\srv\\share\\t"));
}

TEST(TaskbarPlacement, BottomRightCornerClearOfTheTaskbar) {
  const TRect primary{0, 0, 1920, 1080};
  const int w = 300, h = 120;
  // The window keeps 5 pixels from the edges: 1920 - 300 - 5 = 1615 and 1080 - 120 - 5 = 955. Only
  // a right or bottom taskbar reaches that corner, and it takes off its thickness, not its length:
  // 1615 - 60 = 1555.
  const struct {
    const char* name;
    std::optional<TTaskbarInfo> taskbar;
    TPoint at;
  } cases[] = {
      {"left", TTaskbarInfo{tbeLeft, 60, 1080}, {1615, 955}},
      {"top", TTaskbarInfo{tbeTop, 1920, 40}, {1615, 955}},
      {"right", TTaskbarInfo{tbeRight, 60, 1080}, {1555, 955}},
      // 40 pixels of taskbar lift the window to 45 above the monitor's bottom edge.
      {"bottom", TTaskbarInfo{tbeBottom, 1920, 40}, {1615, 915}},
      {"no taskbar found", std::nullopt, {1615, 955}},
  };
  for (const auto& c : cases) {
    const auto at = TaskbarPlacement(c.taskbar, primary, w, h);
    ASSERT_TRUE(at) << c.name;
    EXPECT_EQ(*at, c.at) << c.name;
    if (c.taskbar && c.taskbar->Edge == tbeBottom) {
      EXPECT_EQ(1080 - (at->Y + h), 45);
    }
  }
  // An unknown edge gives no position, unlike a missing taskbar, which still gets the corner.
  EXPECT_FALSE(TaskbarPlacement(TTaskbarInfo{7, 10, 10}, primary, w, h));
}

TEST(TaskbarPlacement, UsesThePrimaryMonitorsOrigin) {
  const TRect primary = TRect::Bounds(100, 50, 1280, 800);
  // Right and bottom are 100 + 1280 = 1380 and 50 + 800 = 850, hence 1380 - 200 - 5 = 1175 and 850
  // - 30 - 100 - 5 = 715.
  EXPECT_EQ(TaskbarPlacement(TTaskbarInfo{tbeBottom, 1280, 30}, primary, 200, 100),
            (TPoint{1175, 715}));
  EXPECT_EQ(TaskbarPlacement(TTaskbarInfo{tbeRight, 40, 800}, primary, 200, 100),
            (TPoint{1135, 745}));
}

TEST(WebPConverted, NeedsExitCodeZeroAndANonEmptyFile) {
  EXPECT_TRUE(WebPConverted(true, 0, 120));
  EXPECT_FALSE(WebPConverted(true, 0, 0));
  EXPECT_FALSE(WebPConverted(true, 0, -1));  // no file
  EXPECT_FALSE(WebPConverted(true, 255, 120));
  EXPECT_FALSE(WebPConverted(false, 0, 120));
}

// A full disk takes part of a write and then nothing: never a success.
TEST(WriteAll, EndsOnlyWhenEveryByteWentAndFailsOnAShortOrFailedWrite) {
  const std::vector<uint8_t> bytes(1000, 7);
  std::vector<uint8_t> sink;
  auto taking = [&](uint32_t most) {
    // most is captured by value because this lambda outlives the call that made it.
    return [&sink, most](const uint8_t* data, uint32_t size, uint32_t& written) {
      written = std::min(size, most);
      sink.insert(sink.end(), data, data + written);
      return true;
    };
  };
  EXPECT_TRUE(WriteAll(bytes, taking(300)));  // pieces: the rest goes on
  EXPECT_EQ(sink, bytes);
  sink.clear();
  int calls = 0;
  const auto fullDisk = [&](const uint8_t*, uint32_t size, uint32_t& written) {
    written = ++calls == 1 ? size / 2 : 0;
    return true;
  };
  // The writer reports success while taking 500 bytes and then none. Exactly two calls show that a
  // write without progress ends the loop instead of being retried forever.
  EXPECT_FALSE(WriteAll(bytes, fullDisk));
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(WriteAll(bytes, [](const uint8_t*, uint32_t, uint32_t& w) { return w = 0, false; }));
  EXPECT_TRUE(WriteAll({}, taking(0)));  // nothing to write
}

// Only the names the program gives the files it writes before a rename are its own.
TEST(TempSiblingNames, OnlyTheProgramsOwnNamesAreTakenForIts) {
  // The form is a tilde, an image file name, a counter from 1 without leading zeros, and .tmp. The
  // image extension may be in capitals; .tmp may not.
  for (const char* own : {"~shot.png.1.tmp", "~Qvarlix_17-12-2026_1.jpg.12.tmp", "~Photo.PNG.2.tmp",
                          "~a b.jpeg.1.tmp", "~rec.gif.3.tmp", "~x.webp.1.tmp", "~y.bmp.9.tmp"})
    EXPECT_TRUE(IsOwnTempSiblingName(own)) << own;
  for (const char* other :
       {"~notes.txt.1.tmp", "~shot.png.tmp", "~shot.png.0.tmp", "~shot.png.01.tmp",
        "~shot.png.1a.tmp", "shot.png.1.tmp", "~$report.docx", "~WRL0001.tmp", "~shot.png.1.TMP",
        "~shot.png.1.tmp.bak", "~sub\\shot.png.1.tmp", "~", ""})
    EXPECT_FALSE(IsOwnTempSiblingName(other)) << other;
}

}  // namespace
}  // namespace qv
