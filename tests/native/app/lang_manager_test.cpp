/*
 * Checks a manager that looks up translated texts in an SQLite file with one table for each
 * language code, and puts them into variables or into the properties of controls and menu items.
 * Tests write a small file, open it with a code, run a lookup and compare both what changed and
 * what had to stay. An unusable file is reported as soon as it is set, but an unsupported code or
 * unsuitable table only when a query needs it. A lookup that fails or finds nothing leaves the
 * caller's text as it was.
 */
#include "app/lang_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/native/app/lang_fixture.h"
#include "tests/support/error_of.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using test::ErrorOf;

using test::Text;
using test::TFakeContainer;
using test::TRow;

class LangManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // "Hello" and "hello" are the same key once ASCII case is ignored, so their order in the table
    // decides. The last TR row has a section that would change the query if it were pasted into
    // the SQL instead of bound.
    test::WriteLangFile(FFile, {{"TR",
                                 {
                                     {"Msg", "Hello", "", "Merhaba"},
                                     {"Msg", "hello", "", "ikinci"},
                                     {"Msg", "Quote", "", "it's \"quoted\"\r\nnext line"},
                                     {"x' OR '1'='1", "Hello", "", "injected"},
                                 }},
                                {"EN", {{"Msg", "Hello", "", "Hello"}}}});
  }

  // The blank and the non-ASCII letter make every path in these tests go through UTF-8 handling.
  // FFolder must be declared before FFile, which takes its path from it during initialisation.
  test::TTempFolder FFolder{"-Dil ğ"};
  const std::string FFile = FFolder.File("Langs.db3");
};

TEST_F(LangManagerTest, MessageTextsTakeTheFirstRowWithTheKeyIgnoringAsciiCase) {
  TLangManager lang(FFile, "TR");
  std::string text = "default";
  lang.AssignTranslationsToVariable("Msg", "HELLO", text);
  EXPECT_EQ(text, "Merhaba");
  lang.AssignTranslationsToVariable("Msg", "Quote", text);
  EXPECT_EQ(text, "it's \"quoted\"\r\nnext line");

  // Three lookups that must match nothing share the one check below. Read as SQL, the third
  // section would make the condition true and find a row.
  text = "default";
  lang.AssignTranslationsToVariable("Msg", "Missing", text);
  lang.AssignTranslationsToVariable("msg", "Hello", text);  // sections compare exactly
  lang.AssignTranslationsToVariable("Msg' OR '1'='1", "Hello", text);
  EXPECT_EQ(text, "default");
  // A section name that looks like SQL is only a name.
  lang.AssignTranslationsToVariable("x' OR '1'='1", "Hello", text);
  EXPECT_EQ(text, "injected");

  // Changing the code is enough to switch tables; the file does not have to be set again.
  lang.SetLangCode("en");  // codes compare ignoring case
  lang.AssignTranslationsToVariable("Msg", "Hello", text);
  EXPECT_EQ(text, "Hello");
}

TEST_F(LangManagerTest, AnUnsupportedCodeOrAFailingQueryCannotBeOpened) {
  TLangManager lang(FFile, "TR");
  TFakeContainer empty(TContainerKind::ckOther);
  // A code selects a table, and SQL cannot bind a table name, so only supported codes may reach
  // the query. " TR" shows that blanks are not trimmed, and the code with a quote would end a
  // quoted name early.
  for (const char* code : {"", "   ", "DE", " TR", "TR\"; DROP TABLE \"TR", "TR EN"}) {
    SCOPED_TRACE(code);
    // Setting the code raises nothing, even for these values; the error belongs to the lookups
    // that follow.
    lang.SetLangCode(code);
    std::string text = "default";
    EXPECT_EQ(ErrorOf<ELangError>([&] { lang.AssignTranslationsToVariable("Msg", "Hello", text); }),
              LangFileNotOpenedText);
    EXPECT_EQ(text, "default");
    // Even a container with nothing to translate runs the query.
    EXPECT_EQ(ErrorOf<ELangError>([&] { lang.AssignTranslationsToControls("Msg", &empty); }),
              LangFileNotOpenedText);
  }

  // A supported code whose table the file lacks.
  test::WriteLangFile(FFolder.File("tr-only.db3"), {{"TR", {}}});
  // EN is supported and the file itself is valid, so creation succeeds and the missing table shows
  // up in the query.
  TLangManager trOnly(FFolder.File("tr-only.db3"), "EN");
  std::string text;
  EXPECT_EQ(ErrorOf<ELangError>([&] { trOnly.AssignTranslationsToVariable("Msg", "Hello", text); }),
            LangFileNotOpenedText);

  lang.SetLangCode("TR");
  lang.AssignTranslationsToVariable("Msg", "Hello", text);
  EXPECT_EQ(text, "Merhaba");  // the table survived
}

TEST_F(LangManagerTest, UnusableFilesFailAtCreationWithTheirText) {
  const std::string valid = test::ReadBytes(FFile);
  std::string torn = valid;
  // Overwrites bytes 4112 to 8191. The first 4096 bytes, with the SQLite header, stay whole, so
  // looking at the header alone would not reveal the damage.
  for (size_t i = 16; i < 4096 && 4096 + i < torn.size(); ++i) torn[4096 + i] = '\x7F';
  const struct {
    const char* Name;
    // Only null or not null matters here. What gets written is Content, so the "empty" case
    // creates a file of zero bytes.
    const char* Bytes;  // nullptr: no file at all
    std::string Content;
    const char* Error;
  } cases[] = {
      {"missing", nullptr, "", LangFileNotFoundText},
      {"empty", "", "", LangFileNotAccessibleText},
      {"garbage", "x", std::string(5000, '\xC3'), LangFileNotAccessibleText},
      {"text", "x", "SQLite format 3 but not really", LangFileNotAccessibleText},
      {"truncated", "x", valid.substr(0, valid.size() - 4096), LangFileNotAccessibleText},
      {"torn", "x", torn, LangFileNotAccessibleText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = FFolder.File(std::string(c.Name) + ".db3");
    if (c.Bytes != nullptr) test::WriteBytes(path, c.Content);
    // Nothing is looked up: creating the manager must already examine the file far enough to find
    // a missing last page or a damaged one.
    EXPECT_EQ(ErrorOf<ELangError>([&] { TLangManager lang(path, "TR"); }), c.Error);
  }
  // A folder is not a language file.
  EXPECT_EQ(ErrorOf<ELangError>([&] { TLangManager lang(FFolder.Utf8(), "TR"); }),
            LangFileNotFoundText);
}

TEST_F(LangManagerTest, CreatedWithoutFileConnectsWhenTheFileIsSet) {
  TLangManager lang;
  // The code can be set before there is a file and is kept through the failed and the successful
  // SetLangFile below.
  lang.SetLangCode("TR");
  std::string text = "default";
  EXPECT_EQ(ErrorOf<ELangError>([&] { lang.AssignTranslationsToVariable("Msg", "Hello", text); }),
            LangFileNotOpenedText);
  EXPECT_EQ(ErrorOf<ELangError>([&] { lang.SetLangFile(FFolder.File("none.db3")); }),
            LangFileNotFoundText);
  EXPECT_EQ(ErrorOf<ELangError>([&] { lang.AssignTranslationsToVariable("Msg", "Hello", text); }),
            LangFileNotOpenedText);  // the failed file is not half connected

  lang.SetLangFile(FFile);
  EXPECT_EQ(lang.LangFile(), FFile);
  EXPECT_EQ(lang.LangCode(), "TR");
  lang.AssignTranslationsToVariable("Msg", "Hello", text);
  EXPECT_EQ(text, "Merhaba");
}

// Rows of section "Form" for a container with three children.
std::vector<TRow> ControlRows() {
  // The order of the rows is part of the test. The limit is the number of children, three, and
  // rows 1, 4 and 6 use it up, so row 7 comes too late although its child and property exist and
  // could be set.
  return {
      {"Form", "btnok", "Caption", "Tamam"},     // other case: applied (1)
      {"Form", "BtnOK", "NoSuchProp", "x"},      // no such property: skipped, not counted
      {"Form", "Nowhere", "Caption", "x"},       // no such child: not counted
      {"Form", "Edit1", "Tag", "5"},             // integer property: left alone, counted (2)
      {"Form", "Edit1", "Hint", "boom"},         // setting fails: skipped, not counted
      {"Form", "Lbl", "Caption", "Etiket"},      // applied (3): as many as children
      {"Form", "Lbl", "Hint", "too late"},       // beyond the count: not applied
      {"Other", "Lbl", "Hint", "other section"}  // never read
  };
}

TEST_F(LangManagerTest, ControlsTakeRowsUntilAsManyAppliedAsChildren) {
  test::WriteLangFile(FFolder.File("form.db3"), {{"TR", ControlRows()}});
  TLangManager lang(FFolder.File("form.db3"), "TR");
  TFakeContainer panel(TContainerKind::ckControl);
  panel.Add("BtnOK").With("Caption", Text("OK"));
  // The Hint looks writable but its setter throws. That error must neither reach the caller nor
  // keep the rows after it from being applied.
  panel.Add("Edit1")
      .With("Tag", {.Kind = TPropertyKind::pkOther, .Value = "0"})
      .With("Hint", {.Throws = true, .Value = "h"});
  panel.Add("Lbl").With("Caption", Text("L")).With("Hint", Text("hint"));

  lang.AssignTranslationsToControls("Form", &panel);
  EXPECT_EQ(panel.At(0).Value("Caption"), "Tamam");
  EXPECT_EQ(panel.At(1).Value("Tag"), "0");
  EXPECT_EQ(panel.At(2).Value("Caption"), "Etiket");
  // This depends on the Tag row being counted: without it only two rows would have counted so far,
  // and "too late" would replace the hint.
  EXPECT_EQ(panel.At(2).Value("Hint"), "hint");
}

TEST_F(LangManagerTest, ReadOnlyStringPropertyIsCountedButKept) {
  test::WriteLangFile(FFolder.File("form.db3"), {{"TR",
                                                  {{"Form", "A", "Caption", "new A"},
                                                   {"Form", "B", "Caption", "new B"},
                                                   {"Form", "B", "Hint", "too late"}}}});
  TLangManager lang(FFolder.File("form.db3"), "TR");
  TFakeContainer panel(TContainerKind::ckControl);
  // The fake would accept a write, so an unchanged value shows that the manager looked at Writable
  // first.
  panel.Add("A").With("Caption", {.Writable = false, .Value = "A"});
  panel.Add("B").With("Caption", Text("B")).With("Hint", Text("hint"));
  lang.AssignTranslationsToControls("Form", &panel);
  EXPECT_EQ(panel.At(0).Value("Caption"), "A");
  EXPECT_EQ(panel.At(1).Value("Caption"), "new B");
  // Two children allow two rows: the read-only Caption used one place and the Caption of B the
  // other.
  EXPECT_EQ(panel.At(1).Value("Hint"), "hint");
}

TEST_F(LangManagerTest, MenuItemsMatchCaseSensitivelyAndEachContainerCountsAlone) {
  test::WriteLangFile(FFolder.File("menu.db3"), {{"TR",
                                                  {{"Form", "mnuSave", "Caption", "wrong"},
                                                   {"Form", "MnuSave", "Caption", "Kaydet"},
                                                   {"Form", "MnuExit", "Caption", "Çıkış"},
                                                   {"Form", "Btn", "Caption", "Düğme"}}}});
  TLangManager lang(FFolder.File("menu.db3"), "TR");
  TFakeContainer menu(TContainerKind::ckMenu);
  // If case were ignored here, the earlier row "mnuSave" would match as well and its text "wrong"
  // could be applied.
  menu.Add("MnuSave").With("Caption", Text("Save"));
  menu.Add("MnuExit").With("Caption", Text("Exit"));
  TFakeContainer panel(TContainerKind::ckControl);
  // Differs from the row's "Btn" in case only, which is enough for a control though not for a menu
  // item.
  panel.Add("btn").With("Caption", Text("Button"));
  TFakeContainer other(TContainerKind::ckOther);
  other.Add("Btn").With("Caption", Text("Button"));

  // A null entry is passed over and the containers after it are still handled. A count carried
  // over from the menu, two, would already exceed the panel's single child, so each container has
  // to start from zero.
  ITranslationContainer* containers[] = {&menu, nullptr, &panel, &other};
  lang.AssignTranslationsToControls("Form", containers);
  EXPECT_EQ(menu.At(0).Value("Caption"), "Kaydet");
  EXPECT_EQ(menu.At(1).Value("Caption"), "Çıkış");
  EXPECT_EQ(panel.At(0).Value("Caption"), "Düğme");
  EXPECT_EQ(other.At(0).Value("Caption"), "Button");  // neither control nor menu
}

// What no translation is keeps the built-in text: a NULL text, or one far longer than
// any caption or message. A later row of the same key still counts.
TEST_F(LangManagerTest, NullAndOverlongTextsKeepTheBuiltInText) {
  const std::string path = FFolder.File("odd.db3");
  // Exactly at the limit, so still accepted; the "Long" row below is one byte more and is refused.
  const std::string longest(kMaxLangTextBytes, 'x');
  test::WriteLangFile(path, {{"TR",
                              {{"Form", "BtnOK", "Caption", std::string(1 << 20, 'x')},
                               {"Form", "Lbl", "Caption", longest},
                               {"Msg", "Long", "", std::string(kMaxLangTextBytes + 1, 'x')},
                               {"Msg", "Wide", "",
                                [] {  // 2,049 characters of two bytes
                                  std::string wide;
                                  // With a limit of 4096 the loop runs for i = 0 to 2048 and
                                  // builds 2,049 letters, 4,098 bytes in UTF-8. That is over the
                                  // limit in bytes but well under it in characters, so the test
                                  // fails if characters are counted.
                                  for (size_t i = 0; i <= kMaxLangTextBytes / 2; ++i) wide += "ğ";
                                  return wide;
                                }()},
                               {"Msg", "Later", "", std::string(5000, 'x')},
                               {"Msg", "Later", "", "second row"}}}});
  {
    // WriteLangFile binds every value as text and cannot store NULL, so these rows are added
    // through a second connection, which the block ends before the manager opens the file.
    TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate);
    db.Execute("INSERT INTO TR VALUES ('Form', 'BtnCancel', 'Caption', NULL)");
    db.Execute("INSERT INTO TR VALUES ('Msg', 'Null', '', NULL)");
    db.Execute("INSERT INTO TR VALUES ('Msg', 'Number', '', 13)");  // a number is its text
  }
  TLangManager lang(path, "TR");
  TFakeContainer panel(TContainerKind::ckControl);
  panel.Add("BtnOK").With("Caption", Text("Tamam"));
  panel.Add("BtnCancel").With("Caption", Text("İptal"));
  panel.Add("Lbl").With("Caption", Text("L"));
  lang.AssignTranslationsToControls("Form", &panel);
  EXPECT_EQ(panel.At(0).Value("Caption"), "Tamam");
  EXPECT_EQ(panel.At(1).Value("Caption"), "İptal");
  EXPECT_EQ(panel.At(2).Value("Caption"), longest);
  for (const char* key : {"Long", "Wide", "Null"}) {
    // A fresh text for each key, so that one wrong assignment cannot affect the next check.
    std::string text = "default";
    lang.AssignTranslationsToVariable("Msg", key, text);
    EXPECT_EQ(text, "default") << key;
  }
  std::string text;
  lang.AssignTranslationsToVariable("Msg", "Later", text);
  EXPECT_EQ(text, "second row");
  lang.AssignTranslationsToVariable("Msg", "Number", text);
  EXPECT_EQ(text, "13");
}

// Only a table is a language's table: a view could make every query a long computation.
TEST_F(LangManagerTest, AViewInPlaceOfATableCannotBeOpened) {
  const std::string path = FFolder.File("view.db3");
  test::WriteLangFile(path, {{"T", {{"Msg", "Hello", "", "Hi"}}}});
  {
    TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate);
    // The view has the four expected columns and would yield "Hi", so it can be refused only for
    // being a view. Joining T with itself squares the row count: 1,000 rows would become
    // 1,000,000.
    db.Execute("CREATE VIEW EN AS SELECT a.FN, a.CN, a.PN, a.TT FROM T a, T b");
  }
  TLangManager lang(path, "EN");
  std::string text = "default";
  EXPECT_EQ(ErrorOf<ELangError>([&] { lang.AssignTranslationsToVariable("Msg", "Hello", text); }),
            LangFileNotOpenedText);
  EXPECT_EQ(text, "default");
}

// A generated column is computed for every row a query or a check looks at, however long
// that takes: a language's table has only plain stored columns, and the file is still
// opened at once.
TEST_F(LangManagerTest, AGeneratedColumnCannotBeOpened) {
  // Each table would yield "Hi" if it were read, for example 'H' || 'i' in the virtual case. A
  // refusal therefore comes from the generated column, not from a missing text, and the plain
  // table shows that the setup itself works.
  const struct {
    const char* What;
    const char* Table;
    // The columns are named because SQLite does not accept a value for a generated column.
    const char* Row;
    bool Opens;
  } cases[] = {
      {"plain", "(FN TEXT, CN TEXT, PN TEXT, TT TEXT)",
       "(FN, CN, PN, TT) VALUES ('Msg', 'Hello', '', 'Hi')", true},
      {"another column generated", "(FN TEXT, CN TEXT, PN TEXT, TT TEXT, X TEXT AS ('x'))",
       "(FN, CN, PN, TT) VALUES ('Msg', 'Hello', '', 'Hi')", false},
      {"a virtual text", "(FN TEXT, CN TEXT, PN TEXT, T0 TEXT, TT TEXT AS (T0 || 'i') VIRTUAL)",
       "(FN, CN, PN, T0) VALUES ('Msg', 'Hello', '', 'H')", false},
      {"a stored text", "(FN TEXT, CN TEXT, PN TEXT, T0 TEXT, TT TEXT AS (T0) STORED)",
       "(FN, CN, PN, T0) VALUES ('Msg', 'Hello', '', 'Hi')", false},
      {"a virtual section", "(F0 TEXT, CN TEXT, PN TEXT, TT TEXT, FN TEXT AS (F0))",
       "(F0, CN, PN, TT) VALUES ('Msg', 'Hello', '', 'Hi')", false},
      {"a virtual key", "(FN TEXT, C0 TEXT, PN TEXT, TT TEXT, CN TEXT AS (C0))",
       "(FN, C0, PN, TT) VALUES ('Msg', 'Hello', '', 'Hi')", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = FFolder.File(std::string("generated ") + c.What + ".db3");
    {
      TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate);
      db.Execute(std::string("CREATE TABLE EN ") + c.Table);
      for (int i = 0; i < 3; ++i) db.Execute(std::string("INSERT INTO EN ") + c.Row);
    }
    // Created outside ErrorOf on purpose: an exception here fails the test, since the refusal may
    // come only with the query.
    TLangManager lang(path, "EN");
    std::string text = "default";
    const std::string error =
        ErrorOf<ELangError>([&] { lang.AssignTranslationsToVariable("Msg", "Hello", text); });
    EXPECT_EQ(error, c.Opens ? "" : LangFileNotOpenedText);
    EXPECT_EQ(text, c.Opens ? "Hi" : "default");
    const TLangKey keys[] = {{"Msg", "Hello"}};
    // Reading several texts at once must accept and refuse the same tables as reading a single
    // one.
    EXPECT_EQ(ErrorOf<ELangError>([&] { lang.SelectTexts(keys); }), error);
  }
}

// The start reads many sections: each read once would read the whole table again, which a
// file of many rows makes slow. The texts of all of them come from one query.
TEST_F(LangManagerTest, ManyTextsOfManySectionsAreReadInOneQuery) {
  const std::string path = FFolder.File("many.db3");
  std::vector<TRow> rows;
  // The filler rows alternate between two of the sections asked for, and the wanted rows come
  // after them, so the query has to get past all 100,000.
  for (int i = 0; i < 100000; ++i) {
    rows.push_back({i % 2 ? "Msg" : "Form", "Extra" + std::to_string(i), "Caption", "x"});
  }
  rows.push_back({"Form", "Btn", "Caption", "OK"});
  rows.push_back({"Msg", "hello", "", "first"});
  rows.push_back({"Msg", "Hello", "", "second"});
  rows.push_back({"Msg", "Null", "", "to be NULL"});
  rows.push_back({"Msg", "NULL", "", "later"});
  rows.push_back({"Other", "Hello", "", "other"});
  rows.push_back({"msg", "Missing", "", "a section compares exactly"});
  test::WriteLangFile(path, {{"TR", rows}});
  {
    TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate);
    // The fixture cannot write NULL, so a marker text is replaced afterwards. The row keeps its
    // place before "NULL", which is the same key without case; the lookup must pass over it and
    // return "later".
    db.Execute("UPDATE TR SET TT = NULL WHERE TT = 'to be NULL'");
  }
  TLangManager lang(path, "TR");
  // The results follow the order of these keys, not that of the rows. "HELLO" and "Hello" are the
  // same key, so both must receive "first" rather than one of them using the row up.
  const TLangKey keys[] = {{"Msg", "HELLO"},   {"Form", "btn"}, {"Other", "Hello"},
                           {"Msg", "Missing"}, {"Msg", "null"}, {"Msg", "Hello"}};
  const std::vector<std::optional<std::string>> texts = lang.SelectTexts(keys);
  // Checked before the loop below, which makes lookups of its own.
  EXPECT_EQ(lang.TableQueries(), 1u);
  // A key without a usable row gives no value instead of an empty text, so a caller can tell the
  // two apart and keep its default.
  const std::vector<std::optional<std::string>> expected = {"first",      "OK",    "other",
                                                            std::nullopt, "later", "first"};
  EXPECT_EQ(texts, expected);
  // Each the same as the text read alone.
  for (size_t i = 0; i < std::size(keys); ++i) {
    std::string alone = "default";
    lang.AssignTranslationsToVariable(keys[i].FN, keys[i].CN, alone);
    EXPECT_EQ(alone, expected[i].value_or("default")) << keys[i].CN;
  }
  // Asking for nothing is allowed and gives an empty result.
  EXPECT_EQ(lang.SelectTexts({}).size(), 0u);
}

TEST_F(LangManagerTest, ScanWritesInsertLinesForReadableWritableStringProperties) {
  TLangManager lang(FFile, "TR");
  TFakeContainer panel(TContainerKind::ckControl);
  panel.Add("BtnOK").With("Caption", Text("Tamam"));
  // Quotes in a name or a value have to be doubled, or the generated statement would end its text
  // early.
  panel.Add("Lbl'1").With("Caption", Text("it's"));
  // From here on no child may produce a line: the properties are not text, not writable, not
  // readable, failing or absent, and one child has a blank name. The failing one must not stop the
  // scan.
  panel.Add("Edit").With("Caption", {.Kind = TPropertyKind::pkOther, .Value = ""});
  panel.Add("ReadOnly").With("Caption", {.Writable = false, .Value = ""});
  panel.Add("WriteOnly").With("Caption", {.Readable = false, .Value = ""});
  panel.Add("Broken").With("Caption", {.Throws = true, .Value = ""});
  panel.Add(" ").With("Caption", Text("unnamed"));
  panel.Add("NoCaption");

  // The code comes out as "TR" although "tr" was passed, while the property name is written as
  // given, "caption", even though it was found as "Caption".
  EXPECT_EQ(lang.ScanContainerAndCreateInsert("tr", "Main'Form", "caption", &panel),
            "INSERT INTO TR (FN, CN, PN, TT) VALUES ('Main''Form', 'BtnOK', 'caption', "
            "'Tamam');\r\n"
            "INSERT INTO TR (FN, CN, PN, TT) VALUES ('Main''Form', 'Lbl''1', 'caption', "
            "'it''s');\r\n");
  // An unsupported code gives an empty text here and no exception, unlike the lookups. The code is
  // written into the statement unquoted, so "TR; --" has to be refused as a whole.
  EXPECT_EQ(lang.ScanContainerAndCreateInsert("DE", "Form", "Caption", &panel), "");
  EXPECT_EQ(lang.ScanContainerAndCreateInsert("TR; --", "Form", "Caption", &panel), "");
  TFakeContainer other(TContainerKind::ckOther);
  other.Add("BtnOK").With("Caption", Text("Tamam"));
  // The code is supported and the child suitable, so only the container's kind leaves the result
  // empty.
  EXPECT_EQ(lang.ScanContainerAndCreateInsert("EN", "Form", "Caption", &other), "");
}

}  // namespace
}  // namespace qv
