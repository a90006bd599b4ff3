/*
 * Exercises the link history in two layers: tagged one-line records edited as plain text, and the
 * same records kept in a file. The text tests pass strings straight through the functions. The
 * LinkHistoryFile tests write a file in a temporary folder, call an append, read, update, delete
 * or replace function on it, and mostly compare the raw bytes that result. Bytes matter because a
 * history can be UTF-8, UTF-16 or ANSI, and an edit has to keep the encoding, the mark and the
 * lines it does not concern. One test installs its own move function and must take it out again
 * before it ends.
 */
#include "online/link_history.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <stdexcept>

#include "online/upload_replies.h"
#include "platform/text/utf.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Binary mode brings line breaks and marks back exactly as they are on disk. A file that cannot be
// opened gives an empty string and no error, so a missing file shows up as a failed comparison in
// the caller.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name is joined to the folder as plain text; no separator is put between them here.
std::string ReadFixture(const std::string& name) {
  return ReadAll(test::FixturesDir() + name);
}

class LinkHistoryFile : public ::testing::Test {
 protected:
  // The order of these three members matters: each is initialised from the one before it, and the
  // folder object is destroyed last.
  test::TTempFolder FFolder;
  fs::path FDir = FFolder.Path();
  fs::path FFile = FDir / std::string(kLinksFileName);
};

TEST_F(LinkHistoryFile, LinesMatchTheGoldenFile) {
  AppendLinkLine(FFile, FormatLinkLine({"https://i.example/aB3dE5f.png", "Xy12Zz", "",
                                        "16.12.2026 05:40:00"}));
  // A pretty-printed reply's line breaks and a pasted title's must not split the record.
  AppendLinkLine(FFile, FormatLinkLine({"\nhttps://i.example/split.png\r\n", "Q1\n",
                                        "two\r\n lines", "16.12.2026\t"}));
  EXPECT_EQ(ReadAll(FFile), ReadFixture("online/sessionlinks.golden"));
}

TEST_F(LinkHistoryFile, TornFileIsReadLineByLineAndAppendedWithoutLoss) {
  // The torn bytes are written through a temporary stream that dies at the end of its statement.
  // That flushes and closes the file before anything reads it back.
  const std::string torn = ReadFixture("online/sessionlinks_torn.txt");
  { std::ofstream(FFile, std::ios::binary) << torn; }
  const auto before = ReadLinkRecords(ReadAll(FFile));
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0].Link, "https://a.example/1");
  EXPECT_EQ(before[0].Title, "first");
  EXPECT_EQ(before[1].Link, "https://a.example/2");
  EXPECT_EQ(before[1].DeleteHash, "");  // torn inside its delete hash
  EXPECT_EQ(before[2].Link, "https://a.example/3");
  EXPECT_EQ(before[2].Date, "d4");

  // The torn file ends without a line break, so the append has to supply one before its own line.
  // Otherwise the new record would run on from the third one, and the count below would not reach
  // four.
  AppendLinkLine(FFile, FormatLinkLine({"https://a.example/new", "N1", "", "d"}));
  const std::string after = ReadAll(FFile);
  EXPECT_EQ(after.substr(0, torn.size()), torn);  // not one earlier byte changed
  const auto records = ReadLinkRecords(after);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2].Link, "https://a.example/3");  // the unterminated last line stays whole
  EXPECT_EQ(records[3].Link, "https://a.example/new");
  EXPECT_EQ(records[3].DeleteHash, "N1");
}

TEST(LinkHistoryText, UpdateAndDeleteChangeOnlyTheFirstMatch) {
  // Two records share the link L with a line between them that is no record. The edits must stop
  // after the first match and pass the junk line through unchanged. The new title "T\r\n" also
  // loses its line break, since a break inside a value would split the record in two.
  const std::string text =
      "<link>L</link><deletehash>h1</deletehash><linktitle></linktitle><linkdate>d1</linkdate>\r\n"
      "junk line\r\n"
      "<link>L</link><deletehash>h2</deletehash><linktitle></linktitle><linkdate>d2</linkdate>\r\n";
  EXPECT_EQ(UpdateLinkTitleInText(text, "L", "T\r\n"),
            "<link>L</link><deletehash>h1</deletehash><linktitle>T</linktitle><linkdate>d1"
            "</linkdate>\r\njunk line\r\n"
            "<link>L</link><deletehash>h2</deletehash><linktitle></linktitle><linkdate>d2"
            "</linkdate>\r\n");
  EXPECT_EQ(DeleteLinkInText(text, "L"),
            "junk line\r\n"
            "<link>L</link><deletehash>h2</deletehash><linktitle></linktitle><linkdate>d2"
            "</linkdate>\r\n");
  EXPECT_EQ(DeleteLinkInText(text, "l"), text);  // links compare case-sensitively
}

TEST(LinkHistoryText, NoValueCanCloseOrForgeATag) {
  // Values lose their angle brackets when the line is formatted, so "h</deletehash>" is stored as
  // "h/deletehash". The rest of the text stays readable, and the parser finds just the tags the
  // formatter wrote. The change is one way: parsing does not bring the brackets back.
  const std::string line = FormatLinkLine({"L", "h</deletehash>", "a</linktitle>b", "<linkdate>d"});
  EXPECT_EQ(line.find("</linktitle>b"), std::string::npos);
  TLinkRecord record;
  ASSERT_TRUE(ParseLinkLine(line, record));
  EXPECT_EQ(record.DeleteHash, "h/deletehash");
  EXPECT_EQ(record.Title, "a/linktitleb");
  EXPECT_EQ(record.Date, "linkdated");
}

TEST(LinkHistoryText, TitleCannotOpenOrCloseATag) {
  // Brackets and line breaks are both dropped here, with nothing put in their place, which is why
  // "x\r\nb" comes out as "xb". The date is still "d": the tag pasted into the title did not take
  // over the real field.
  const std::string line = FormatLinkLine({"L", "h", "a</linktitle><linkdate>x\r\nb", "d"});
  EXPECT_EQ(line,
            "<link>L</link><deletehash>h</deletehash><linktitle>a/linktitlelinkdatexb</linktitle>"
            "<linkdate>d</linkdate>");
  TLinkRecord record;
  ASSERT_TRUE(ParseLinkLine(line, record));
  EXPECT_EQ(record.Title, "a/linktitlelinkdatexb");
  EXPECT_EQ(record.Date, "d");
}

TEST_F(LinkHistoryFile, ReplaceKeepsNoTemporaryFile) {
  AppendLinkLine(FFile, "x");
  ReplaceLinksFile(FFile, "y\r\n");
  EXPECT_EQ(ReadAll(FFile), "y\r\n");
  // Counts the entries of the folder: one means that the links file is alone there and the
  // temporary file used for the replacement is gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);
}

// Latin-1 as the ANSI code page; what it cannot hold becomes "?", as a real one does.
const TAnsiCodePage kLatin1{[](std::string_view bytes) {
                              std::u16string units;
                              // The loop variable must be unsigned: a negative char would be
                              // sign-extended, turning byte 0xFC into 0xFFFC instead of U+00FC.
                              // With the right value, 0xFC comes out as the two UTF-8 bytes C3 BC.
                              for (unsigned char c : bytes) units += char16_t(c);
                              return Utf16ToUtf8(units);
                            },
                            [](std::string_view text) {
                              std::string bytes;
                              // Works on UTF-16 units, so "ü" (U+00FC) fits in one byte while "ğ"
                              // (U+011F) becomes "?". A character that takes a surrogate pair
                              // would give two question marks.
                              for (char16_t c : Utf8ToUtf16(text))
                                bytes += c < 0x100 ? char(c) : '?';
                              return bytes;
                            }};

// Splits each unit into two bytes in the order asked for: "ğ", U+011F, becomes 1F 01 in little
// endian and 01 1F in big endian. No byte order mark is written, so callers put their own in
// front.
std::string Utf16Bytes(std::u16string_view units, bool little) {
  std::string bytes;
  for (char16_t u : units) {
    bytes += char(little ? u & 0xFF : u >> 8);
    bytes += char(little ? u >> 8 : u & 0xFF);
  }
  return bytes;
}

const std::string kLineA =
    "<link>https://a.example/1</link><deletehash>h1</deletehash><linktitle>\xC4\x9F\xC3\xBC"
    "\xC5\x9F</linktitle><linkdate>d1</linkdate>";  // the title "ğüş"
// The same text as kLineA in UTF-16. The two must be changed together, because tests write one
// form and expect the other to be read back or appended.
const std::u16string kLineA16 =
    u"<link>https://a.example/1</link><deletehash>h1</deletehash><linktitle>\u011F\u00FC\u015F"
    u"</linktitle><linkdate>d1</linkdate>";
const std::string kLineB =
    "<link>https://a.example/2</link><deletehash>h2</deletehash><linktitle>\xC3\xA7"
    "</linktitle><linkdate>d2</linkdate>";  // "ç"
const std::u16string kLineB16 =
    u"<link>https://a.example/2</link><deletehash>h2</deletehash><linktitle>\u00E7"
    u"</linktitle><linkdate>d2</linkdate>";

TEST_F(LinkHistoryFile, ANewFileIsUtf8WithItsMarkAndKeepsIt) {
  // No file exists yet, so this append creates it and writes the mark; the second append must not
  // repeat it. The code page passed in plays no part in a new file: Latin-1 would have turned two
  // letters of this title into "?".
  AppendLinkRecord(FFile, kLineA, kLatin1);
  AppendLinkRecord(FFile, kLineB, kLatin1);
  EXPECT_EQ(ReadAll(FFile), "\xEF\xBB\xBF" + kLineA + "\r\n" + kLineB + "\r\n");
  UpdateLinkTitleInFile(FFile, kLatin1, "https://a.example/1", "\xC5\x9F");
  const std::string bytes = ReadAll(FFile);
  EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF<link>https://a.example/1")) << bytes;
  const auto records = ReadLinkRecordsFromFile(FFile, kLatin1);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Title, "\xC5\x9F");
  EXPECT_EQ(records[1].Title, "\xC3\xA7");
}

// A file written by an older version or another program: read, appended to and
// rewritten in its own encoding, its mark kept.
TEST_F(LinkHistoryFile, AFileKeepsTheEncodingItHas) {
  // Each row follows one file through an append and a delete. Rewritten equals Before except in
  // the torn row, where the append had to end line A first and that line break stays after line B
  // is deleted. In the ANSI row the "ç" of line B is stored as the single byte E7, and no mark is
  // added.
  const struct {
    const char* What;
    std::string Before;     // the file holding line A
    std::string After;      // with line B appended
    std::string TitleA;     // as read back
    std::string Rewritten;  // line B deleted
  } cases[] = {
      {"UTF-16 LE", "\xFF\xFE" + Utf16Bytes(kLineA16 + u"\r\n", true),
       "\xFF\xFE" + Utf16Bytes(kLineA16 + u"\r\n" + kLineB16 + u"\r\n", true),
       "\xC4\x9F\xC3\xBC\xC5\x9F", "\xFF\xFE" + Utf16Bytes(kLineA16 + u"\r\n", true)},
      {"UTF-16 BE, torn", "\xFE\xFF" + Utf16Bytes(kLineA16, false),
       "\xFE\xFF" + Utf16Bytes(kLineA16 + u"\r\n" + kLineB16 + u"\r\n", false),
       "\xC4\x9F\xC3\xBC\xC5\x9F", "\xFE\xFF" + Utf16Bytes(kLineA16 + u"\r\n", false)},
      {"UTF-8", "\xEF\xBB\xBF" + kLineA + "\r\n",
       "\xEF\xBB\xBF" + kLineA + "\r\n" + kLineB + "\r\n", "\xC4\x9F\xC3\xBC\xC5\x9F",
       "\xEF\xBB\xBF" + kLineA + "\r\n"},
      // The ANSI code page holds "ü" and "ç" but not "ğ" or "ş".
      {"ANSI",
       "<link>https://a.example/1</link><deletehash>h1</deletehash><linktitle>?\xFC?"
       "</linktitle><linkdate>d1</linkdate>\r\n",
       "<link>https://a.example/1</link><deletehash>h1</deletehash><linktitle>?\xFC?"
       "</linktitle><linkdate>d1</linkdate>\r\n<link>https://a.example/2</link><deletehash>h2"
       "</deletehash><linktitle>\xE7</linktitle><linkdate>d2</linkdate>\r\n",
       "?\xC3\xBC?",
       "<link>https://a.example/1</link><deletehash>h1</deletehash><linktitle>?\xFC?"
       "</linktitle><linkdate>d1</linkdate>\r\n"},
  };
  // The rows share one file name, so each starts by truncating what the last one left. The steps
  // depend on each other: the delete takes out the line that the append has just put in.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    { std::ofstream(FFile, std::ios::binary | std::ios::trunc) << c.Before; }
    const auto before = ReadLinkRecordsFromFile(FFile, kLatin1);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].Title, c.TitleA);
    AppendLinkRecord(FFile, kLineB, kLatin1);
    EXPECT_EQ(ReadAll(FFile), c.After);
    DeleteLinkInFile(FFile, kLatin1, "https://a.example/2");
    EXPECT_EQ(ReadAll(FFile), c.Rewritten);
  }
}

TEST_F(LinkHistoryFile, AUtf16FileTornInsideAUnitIsWrittenWholeAgain) {
  { std::ofstream(FFile, std::ios::binary) << "\xFF\xFE" + Utf16Bytes(kLineA16, true) + "<"; }
  // The file ends with a single byte, half of a UTF-16 unit. Appending straight after it would
  // shift every later unit by one byte and make the new line unreadable. The expected bytes show
  // the stray half dropped, line A ended, and line B added in whole units.
  AppendLinkRecord(FFile, kLineB, kLatin1);
  EXPECT_EQ(ReadAll(FFile), "\xFF\xFE" + Utf16Bytes(kLineA16 + u"\r\n" + kLineB16 + u"\r\n", true));
}

// A hand-made history: a line too long to be a record of ours is not read, and
// changing another record leaves it, and every other byte, as it was.
TEST_F(LinkHistoryFile, ALineTooLongIsSkippedAndKeptByteForByte) {
  // The title alone takes the full limit in UTF-8 and twice that in UTF-16; the tags around it
  // push the line over in both.
  const std::u16string longTitle16(kMaxLinkLineBytes, u'x');  // too long in every encoding
  const struct {
    const char* What;
    std::string Mark;
    std::function<std::string(std::u16string_view)> Bytes;
  } cases[] = {
      {"UTF-8", "\xEF\xBB\xBF", [](std::u16string_view t) { return Utf16ToUtf8(t); }},
      {"UTF-16 LE", "\xFF\xFE", [](std::u16string_view t) { return Utf16Bytes(t, true); }},
      {"UTF-16 BE", "\xFE\xFF", [](std::u16string_view t) { return Utf16Bytes(t, false); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::u16string tooLong =
        u"<link>https://a.example/long</link><linktitle>" + longTitle16 + u"</linktitle>";
    // Line ends of every kind, and a last line without one.
    const std::string head = c.Mark + c.Bytes(kLineA16 + u"\n" + tooLong + u"\r\n");
    // The lone carriage return makes an empty line of its own after the long one, and line B ends
    // the file without a break. Both have to survive the edits, so a rewrite may neither unify
    // line ends nor add a final one.
    const std::string tail = c.Bytes(u"\r" + kLineB16);
    { std::ofstream(FFile, std::ios::binary | std::ios::trunc) << head + tail; }
    auto records = ReadLinkRecordsFromFile(FFile, kLatin1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Link, "https://a.example/1");
    EXPECT_EQ(records[1].Link, "https://a.example/2");

    UpdateLinkTitleInFile(FFile, kLatin1, "https://a.example/2", "t");
    EXPECT_EQ(ReadAll(FFile),
              head + c.Bytes(u"\r<link>https://a.example/2</link><deletehash>h2</deletehash>"
                             u"<linktitle>t</linktitle><linkdate>d2</linkdate>"));
    // Deleting the first record takes its own "\n" with it, so the long line now follows the mark
    // directly, with its "\r\n" as before.
    DeleteLinkInFile(FFile, kLatin1, "https://a.example/1");
    records = ReadLinkRecordsFromFile(FFile, kLatin1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Title, "t");
    EXPECT_TRUE(ReadAll(FFile).starts_with(c.Mark + c.Bytes(tooLong + u"\r\n")));
    // No record of that link is read, so none is changed.
    const std::string before = ReadAll(FFile);
    UpdateLinkTitleInFile(FFile, kLatin1, "https://a.example/long", "t");
    EXPECT_EQ(ReadAll(FFile), before);
  }
}

// Uploads are appended: a history larger than the bound shows its newest records, from
// the first line that begins within its last bytes; the file is only read.
TEST_F(LinkHistoryFile, AHistoryLargerThanItsBoundShowsItsNewestRecords) {
  const auto line = [](int i) {
    return FormatLinkLine({"https://a.example/" + std::to_string(i), "h", "", "d"});
  };
  // Taken from record 0, but it holds for all ten records, because their numbers have one digit
  // each and the lines are equally long.
  const uint64_t length = line(0).size() + 2;  // in bytes of UTF-8
  const struct {
    const char* What;
    bool Utf16;
    uint64_t Bound;  // in lines of UTF-8 bytes, UTF-16 doubles it
    int64_t Less;    // and bytes less
    int First;       // the oldest record shown
  } cases[] = {
      {"a torn line at the start", false, 5, int64_t(length / 2), 6},
      {"a line exactly at the start", false, 4, 0, 6},
      {"the start just after a line end", false, 4, -1, 6},
      {"the start just after a line's first byte", false, 4, 1, 7},
      {"UTF-16, a torn unit at the start", true, 5, int64_t(length + 1), 6},
      {"UTF-16, a line exactly at the start", true, 4, 0, 6},
      {"all of a smaller file", false, 11, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::u16string text16;
    std::string text = "\xEF\xBB\xBF";
    for (int i = 0; i < 10; ++i) {
      text += line(i) + "\r\n";
      text16 += Utf8ToUtf16(line(i) + "\r\n");
    }
    if (c.Utf16) text = "\xFF\xFE" + Utf16Bytes(text16, true);
    { std::ofstream(FFile, std::ios::binary | std::ios::trunc) << text; }
    // Less can be negative to lengthen the bound, so the subtraction is done in signed numbers
    // before the result goes back to unsigned.
    const uint64_t bound = uint64_t(int64_t(c.Bound * length * (c.Utf16 ? 2 : 1)) - c.Less);
    const auto records = ReadLinkRecordsFromFile(FFile, kLatin1, bound);
    ASSERT_EQ(records.size(), size_t(10 - c.First));
    EXPECT_EQ(records.front().Link, "https://a.example/" + std::to_string(c.First));
    EXPECT_EQ(records.back().Link, "https://a.example/9");
    EXPECT_EQ(ReadAll(FFile), text);
  }
}

TEST_F(LinkHistoryFile, TheLinkJustAddedToALargeHistoryIsRead) {
  // Records of one length, twice what is read of them.
  constexpr uint64_t bound = 1024 * 1024;
  const auto line = [](int i) {
    char link[48];
    // The number is padded to nine digits so that all the lines have the same length. The
    // arithmetic below rests on that.
    std::snprintf(link, sizeof link, "https://i.example/%09d.png", i);
    return FormatLinkLine({link, "Xy12Zz", "", "16.12.2026 05:40:00"});
  };
  const uint64_t length = line(0).size() + 2;
  const int count = int(2 * bound / length);
  {
    std::ofstream out(FFile, std::ios::binary);
    out << "\xEF\xBB\xBF";
    for (int i = 0; i < count; ++i) out << line(i) << "\r\n";
  }
  AppendLinkRecord(FFile, line(count), kLatin1);
  const auto records = ReadLinkRecordsFromFile(FFile, kLatin1, bound);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().Link, GetTagValue("link", line(count)));
  const uint64_t size = 3 + (count + 1) * length;
  // The first record that begins within the last bound bytes, found by rounding up; the 3 is the
  // size of the mark. With a length of 140, for example, count is 14979 and the size 2097203. The
  // part not read is 1048627 bytes, so first is 7491 and 7489 records are expected.
  const uint64_t first = (size - bound - 3 + length - 1) / length;
  EXPECT_EQ(records.front().Link, GetTagValue("link", line(int(first))));
  EXPECT_EQ(records.size(), size_t(count + 1 - int(first)));
}

// A replacement reaches the file's place only whole and on the disk; when anything fails
// the file stays as it was and no temporary file is left beside it.
TEST_F(LinkHistoryFile, AFailedReplacementKeepsTheFileAndLeavesNothingBehind) {
  const std::string text = "\xEF\xBB\xBF" + kLineA + "\r\n" + kLineB + "\r\n";
  const std::string ansiText =
      "<link>https://a.example/3</link><deletehash>h3</deletehash><linktitle></linktitle>"
      "<linkdate>d3</linkdate>\r\n";
  // Converts to UTF-8 as usual but throws on the way back. The ANSI text has no mark, so rewriting
  // it needs this second conversion and fails before any move.
  const TAnsiCodePage failing{kLatin1.ToUtf8, [](std::string_view) -> std::string {
                                throw std::runtime_error("no code page");
                              }};
  // Static, because the lambda below captures nothing and can still use them.
  static std::string moved;  // what the moved file held when it moved
  static bool refuse = false;
  SetLinksFileMove([](const fs::path& from, const fs::path& to) {
    moved = ReadAll(from);
    if (refuse) return false;
    std::error_code error;
    // Renaming onto an existing file replaces it, so the history changes from old to new in one
    // step.
    fs::rename(from, to, error);
    return !error;
  });
  const struct {
    const char* What;
    const std::string& Before;
    const TAnsiCodePage& Ansi;
    bool Refuse;
    const char* Link;
  } cases[] = {
      {"the move fails", text, kLatin1, true, "https://a.example/2"},
      {"the copy raises", ansiText, failing, false, "https://a.example/3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    { std::ofstream(FFile, std::ios::binary | std::ios::trunc) << c.Before; }
    refuse = c.Refuse;
    // A refused move must come out as an exception, not as a silent return. The checks after it
    // show that the old bytes are still there and the temporary file is not.
    EXPECT_ANY_THROW(UpdateLinkTitleInFile(FFile, c.Ansi, c.Link, "t"));
    EXPECT_EQ(ReadAll(FFile), c.Before);
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);
  }
  refuse = false;
  { std::ofstream(FFile, std::ios::binary | std::ios::trunc) << text; }
  DeleteLinkInFile(FFile, kLatin1, "https://a.example/2");
  EXPECT_EQ(moved, "\xEF\xBB\xBF" + kLineA + "\r\n");  // whole before it moved
  EXPECT_EQ(ReadAll(FFile), moved);
  // Takes the test's function out, so the delete below and any later test in this process use the
  // normal move. The loop above uses EXPECT rather than ASSERT, so a failed check there does not
  // skip this line.
  SetLinksFileMove(nullptr);
  DeleteLinkInFile(FFile, kLatin1, "https://a.example/1");
  // With its last record deleted, the file stays in place and holds just its mark.
  EXPECT_EQ(ReadAll(FFile), "\xEF\xBB\xBF");
  EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 1);
}

// The dates this program writes read as dates without asking the system; what is
// not in the user's pictures is left to the system's reading.
TEST(LinkDate, ADateInTheUsersPicturesReadsAsOne) {
  // The pictures decide how strict the reading is. "M" and "d" take one digit or two, while "dd"
  // refuses "7.12.2026". "h" stops at 12, so "13:00:00 PM" fails, and with "tt" in the picture the
  // AM or PM must be present. Text in quotes stands for itself.
  const TLinkDateFormat us{"M/d/yyyy", "h:mm:ss tt", "AM", "PM"};
  const TLinkDateFormat tr{"dd.MM.yyyy", "HH:mm:ss", "", ""};
  const TLinkDateFormat quoted{"yyyy'-'MM'-'dd", "HH:mm", "", ""};
  // Spelled-out months are not read here. The last row is a real date and still expects false,
  // which means "ask the system", not "this is no date".
  const TLinkDateFormat named{"dd MMMM yyyy", "HH:mm:ss", "", ""};
  const struct {
    const TLinkDateFormat& Format;
    const char* Text;
    bool Date;
  } cases[] = {
      {us, "12/17/2026 9:38:24 AM", true}, {us, "12/17/2026", true},  // midnight: no time
      {us, "2/29/2024 1:00:00 PM", true},  {us, "2/29/2023 1:00:00 PM", false},
      {us, "13/1/2026 1:00:00 PM", false}, {us, "12/17/2026 13:00:00 PM", false},
      {us, "12/17/2026 9:38:24", false},   {us, "12/17/2026 9:38:24 AM x", false},
      {us, "not a date", false},           {us, "", false},
      {tr, "17.12.2026 09:38:24", true},   {tr, "17.12.2026 24:00:00", false},
      {tr, "7.12.2026 09:38:24", false},   {tr, "17.12.2026 09:38", false},
      {tr, "31.04.2026", false},           {quoted, "2026-12-17 09:38", true},
      {quoted, "2026/12/17 09:38", false}, {named, "17 Aralık 2026 09:38:24", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLinkDateInFormat(c.Text, c.Format), c.Date) << c.Text;
}

}  // namespace
}  // namespace qv
