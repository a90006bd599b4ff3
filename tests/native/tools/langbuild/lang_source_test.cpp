/*
 * Feeds language source text to TLangSource and checks the rows and error messages it collects.
 * One object can parse several files in turn: rows, known keys and errors build up across the
 * calls, and each message carries the file name given to Parse. Well-formed input is checked
 * through the rows, faulty input through the exact list of errors.
 */
#include "tools/langbuild/lang_source.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(LangSource, ReadsSectionsKeysAndEscapedTextsInOrder) {
  TLangSource source;
  // This text mixes what the parser has to accept: a byte order mark, CR LF and bare LF line ends,
  // tabs or spaces as indent, trailing blanks, and comments or empty lines between a key and its
  // texts.
  source.Parse("a.lang",
               "\xEF\xBB\xBF# comment\r\n"
               "[MainForm]\r\n"
               "\r\n"
               "SaveFullScreen\r\n"
               "  TR \"Tümüyle Kaydet\"\r\n"
               "\tEN   \"Save \\\"all\\\"\\r\\n\\\\ \\t\"  \r\n"
               "BtnSave.Hint\n"
               "  EN \"\"\n"
               "  # a comment between texts\n"
               "  TR \" Kaydet \"\n");
  source.Parse("b.lang",
               "[MainForm]\nOther\n  TR \"x\"\n  EN \"y\"\n[Silent]\nSaveFullScreen\n"
               "  TR \"s\"\n  EN \"t\"");
  // Stops the test here on an error or a wrong row count, since the checks below index rows[0] to
  // rows[3].
  ASSERT_EQ(source.Errors(), std::vector<std::string>{});
  const auto& rows = source.Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].FN, "MainForm");
  EXPECT_EQ(rows[0].CN, "SaveFullScreen");
  EXPECT_EQ(rows[0].PN, "");
  EXPECT_EQ(rows[0].TT[0], "Tümüyle Kaydet");  // LangList order: TR, EN
  EXPECT_EQ(rows[0].TT[1], "Save \"all\"\r\n\\ \t");
  // The dot splits the key line into control and property; a key without a dot leaves PN empty, as
  // in the first row.
  EXPECT_EQ(rows[1].CN, "BtnSave");
  EXPECT_EQ(rows[1].PN, "Hint");
  // Blanks inside the quotes belong to the text, and TR lands in TT[0] although this key gives EN
  // first.
  EXPECT_EQ(rows[1].TT[0], " Kaydet ");
  EXPECT_EQ(rows[1].TT[1], "");
  EXPECT_EQ(rows[2].FN, "MainForm");
  // SaveFullScreen occurs again here without an error because it stands in another section.
  EXPECT_EQ(rows[3].FN, "Silent");
}

TEST(LangSource, ReportsEachMistakeWithItsLine) {
  // A missing text is reported at the line of its key, which is known only when the next key,
  // section or end of input arrives. A faulty text is reported at its own line.
  const struct {
    const char* Source;
    const char* Error;
  } cases[] = {
      {"[S]\nKey\n  TR \"a\"\n", "f.lang:2: error: \"Key\" has no EN text"},
      {"[S]\nBtn.Caption\n  EN \"a\"\n[T]", "f.lang:2: error: \"Btn.Caption\" has no TR text"},
      {"[S]\nKey\n  TR \"a\"\n  DE \"b\"\n  EN \"c\"\n",
       "f.lang:4: error: unknown language code \"DE\""},
      {"[S]\nKey\n  tr \"a\"\n  TR \"a\"\n  EN \"c\"\n",
       "f.lang:3: error: unknown language code \"tr\""},
      {"[S]\nKey\n  TR \"a\"\n  TR \"b\"\n  EN \"c\"\n",
       "f.lang:4: error: second TR text for this key"},
      {"[S]\nKey\n  TR \"a\"\n  EN \"b\"\n\nkey\n  TR \"a\"\n  EN \"b\"\n",
       "f.lang:6: error: key \"key\" already given in section [S] at f.lang:2"},
      {"  TR \"a\"\n", "f.lang:1: error: a text line must follow a key line"},
      {"Key\n  TR \"a\"\n  EN \"b\"\n", "f.lang:1: error: key \"Key\" outside a section"},
      {"[Main Form]\nKey\n  TR \"a\"\n  EN \"b\"\n",
       "f.lang:1: error: a section line must be [Name]"},
      {"[S]\nBtn OK\n  TR \"a\"\n  EN \"b\"\n",
       "f.lang:2: error: a key line must be Key or Control.Property"},
      {"[S]\na.b.c\n  TR \"a\"\n  EN \"b\"\n",
       "f.lang:2: error: a key line must be Key or Control.Property"},
      {"[S]\nKey\n  TR a\n  EN \"b\"\n",
       "f.lang:3: error: the text must be written in double quotes"},
      {"[S]\nKey\n  TR \"a\\x\"\n  EN \"b\"\n", "f.lang:3: error: unknown escape \\x"},
      {"[S]\nKey\n  TR \"a\"b\"\n  EN \"b\"\n",
       "f.lang:3: error: a double quote inside the text must be written \\\""},
      {"[S]\nKey\n  TR \"a\tb\"\n  EN \"b\"\n",
       "f.lang:3: error: control character in the text (write \\t, \\r or \\n)"},
      {"[S]\nKey\n  TR \"\xC3(\"\n  EN \"b\"\n", "f.lang:3: error: the text is not valid UTF-8"},
      {"[S]\nKey\n  TR \"a\\\"\n  EN \"b\"\n",
       "f.lang:3: error: the text ends with a lone backslash"},
  };
  for (const auto& c : cases) {
    // A new object for each case, as keys and errors left from the case before would add to the
    // list.
    TLangSource source;
    source.Parse("f.lang", c.Source);
    EXPECT_EQ(source.Errors(), std::vector<std::string>{c.Error}) << c.Source;
  }
}

TEST(LangSource, AKeyIsUniqueInItsSectionAcrossFiles) {
  TLangSource source;
  // Key stands in both S and T, which is allowed.
  source.Parse("a.lang", "[S]\nKey\n  TR \"a\"\n  EN \"b\"\n[T]\nKey\n  TR \"a\"\n  EN \"b\"\n");
  EXPECT_TRUE(source.Errors().empty());
  // KEY clashes with Key because case is ignored. The message quotes the new spelling but points
  // to the first place, in the other file.
  source.Parse("b.lang", "[S]\nKEY\n  TR \"a\"\n  EN \"b\"\n");
  EXPECT_EQ(source.Errors(),
            std::vector<std::string>{
                "b.lang:2: error: key \"KEY\" already given in section [S] at a.lang:2"});
}

}  // namespace
}  // namespace qv
