/*
 * Checks how the global message variables are filled from a language database. A table of rows
 * ties a section and key to a variable and its built-in text, and the loader walks that table for
 * the language code of the manager. Some tests read the language file that is built with the
 * program, others write a small one into a temporary folder to set up missing, doubled or odd
 * entries. The variables are shared by the whole process, so the fixture puts the built-in texts
 * back after each test.
 */
#include "app/message_texts.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/lang_manager.h"
#include "platform/text/format.h"
#include "tests/native/app/lang_fixture.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using test::TRow;

// The path goes through UTF-8 because the database is opened by a std::string name. The file must
// lie in the Locales folder beside the test executable.
std::string BuiltLangFile() {
  return Utf8FromPath(test::ExeFolder() / "Locales" / "Langs.db3");
}

// The texts of every variable, in the order of the loads.
std::vector<std::string> Snapshot() {
  std::vector<std::string> texts;
  for (const TMessageTextRow& row : MessageTextRows()) texts.push_back(*row.Var);
  return texts;
}

// Walks the rows in the same order as Snapshot, so the two lists can be compared element by
// element.
std::vector<std::string> Defaults() {
  std::vector<std::string> texts;
  for (const TMessageTextRow& row : MessageTextRows()) texts.emplace_back(row.Default);
  return texts;
}

// (section, key) -> text of one table of a language file.
std::map<std::pair<std::string, std::string>, std::string> ReadTable(const std::string& file,
                                                                     const std::string& table) {
  TSqlDatabase db = TSqlDatabase::Open(file, TOpenMode::omReadOnly);
  TSqlStatement select = db.Prepare("SELECT FN, CN, PN, TT FROM \"" + table + "\"");
  std::map<std::pair<std::string, std::string>, std::string> rows;
  while (select.Step()) {
    // Rows with a third column are skipped, since the map key has no place for it. When a section
    // and key occur twice, try_emplace keeps the first text read.
    if (select.ColumnText(2).empty()) {
      rows.try_emplace({select.ColumnText(0), select.ColumnText(1)}, select.ColumnText(3));
    }
  }
  return rows;
}

// The colour texts live in ColorLangTexts and not in the row table, so the loops over
// MessageTextRows miss them and they need a list of their own.
constexpr const char* kColorKeys[] = {"BtnOK",  "BtnCancel", "BtnClassicSelector",
                                      "LblNew", "LblOld",    "FormCaption"};

class MessageTextsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Two rows may share one variable. That does no harm here, because both carry the same
    // built-in text.
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    ColorLangTexts = {};
  }
};

// The eighty texts of the design and the program's own, one of them loaded twice.
TEST_F(MessageTextsTest, EveryVariableLoadedInTableOrderNoUpdateTwice) {
  const auto rows = MessageTextRows();
  ASSERT_EQ(rows.size(), 152u);
  std::set<const std::string*> vars;
  std::vector<std::string_view> sections;
  for (const TMessageTextRow& row : rows) {
    vars.insert(row.Var);
    // A section is noted only when it differs from the one before. Rows of one section split into
    // two runs would put its name in the list twice and fail the comparison below.
    if (sections.empty() || sections.back() != row.Section) sections.push_back(row.Section);
    EXPECT_EQ(*row.Var, row.Default) << row.Key;
  }
  // One less than the rows: NoUpdate is the target of both a "MainForm" and a "ControlPnl" row.
  EXPECT_EQ(vars.size(), 151u);
  EXPECT_EQ(sections, (std::vector<std::string_view>{
                          "MainForm", "FormSizeMove", "Silent", "ControlPnl", "UploadForm",
                          "GIFRecordProcessForm", "GIFCaptureMain", "DrawTextForm", "InfForm",
                          "UpdateNotification", "UpdateDownloadForm", "Network"}));
  EXPECT_EQ(WarningMsg, "Uyarı!");
  EXPECT_EQ(MonitorSettingsSaveDiscError, "Monitör ayarları diske kaydedilemedi.");
  EXPECT_EQ(HotkeyAlreadyUsed,
            "Bir kısayol birden fazla tanımlanamaz.\r\nLütfen her görev için farklı kısayol "
            "tanımlayarak düzeltiniz.");
}

TEST_F(MessageTextsTest, BuiltLanguageFileHasEveryKeyInBothLanguages) {
  const auto tr = ReadTable(BuiltLangFile(), "TR");
  const auto en = ReadTable(BuiltLangFile(), "EN");
  for (const TMessageTextRow& row : MessageTextRows()) {
    const std::pair<std::string, std::string> key{row.Section, row.Key};
    // These two must be ASSERT checks: at() below throws for a missing key, which would hide the
    // name of the key that is absent.
    ASSERT_TRUE(tr.contains(key)) << row.Section << "/" << row.Key;
    ASSERT_TRUE(en.contains(key)) << row.Section << "/" << row.Key;
    EXPECT_EQ(tr.at(key), row.Default) << row.Key;  // the Turkish rows are the built-in texts
    EXPECT_FALSE(en.at(key).empty()) << row.Key;
  }
  for (const char* key : kColorKeys) {
    EXPECT_FALSE(tr.at({"ColorForm", key}).empty()) << key;
    EXPECT_FALSE(en.at({"ColorForm", key}).empty()) << key;
  }
  EXPECT_EQ(tr.at({"ColorForm", "BtnOK"}), "Tamam");
  EXPECT_EQ(en.at({"ColorForm", "BtnOK"}), "OK");
  // The delete questions are titled with the system's own "?" in every language.
  EXPECT_EQ(SilentDelAllObjCap, "?");
  EXPECT_EQ(tr.at({"Silent", "SilentDelAllObjCap"}), "?");
  EXPECT_EQ(en.at({"Silent", "SilentDelAllObjCap"}), "?");
}

TEST_F(MessageTextsTest, SwitchingTurkishEnglishTurkishRestoresEveryText) {
  TLangManager lang(BuiltLangFile(), "TR");
  ASSERT_TRUE(LoadMessageTexts(lang));
  const std::vector<std::string> turkish = Snapshot();
  // The Turkish rows equal the built-in texts, so this alone could not tell a load from no load at
  // all. The colour text on the next line can, because it starts out empty.
  EXPECT_EQ(turkish, Defaults());
  EXPECT_EQ(ColorLangTexts.BtnCancel, "Vazgeç");

  lang.SetLangCode("EN");
  ASSERT_TRUE(LoadMessageTexts(lang));
  EXPECT_EQ(WarningMsg, "Warning!");
  EXPECT_EQ(ColorLangTexts.BtnCancel, "Cancel");
  // Shows that the English load really changed the variables. Otherwise the final comparison with
  // the Turkish texts would pass without any switching.
  EXPECT_NE(Snapshot(), turkish);

  lang.SetLangCode("TR");
  ASSERT_TRUE(LoadMessageTexts(lang));
  EXPECT_EQ(Snapshot(), turkish);
  EXPECT_EQ(ColorLangTexts.BtnCancel, "Vazgeç");
}

// Each section read on its own would read the whole table again: a file of many rows
// would make the start slow.
TEST_F(MessageTextsTest, EveryTextComesFromOneReadOfTheFile) {
  TLangManager lang(BuiltLangFile(), "EN");
  ASSERT_TRUE(LoadMessageTexts(lang));
  EXPECT_EQ(lang.TableQueries(), 1u);
  EXPECT_EQ(WarningMsg, "Warning!");
  EXPECT_EQ(ColorLangTexts.BtnCancel, "Cancel");
}

TEST_F(MessageTextsTest, AKeyOnlyTheOtherLanguageHasReturnsToItsDefault) {
  test::TTempFolder folder;
  const std::string file = folder.File("Langs.db3");
  test::WriteLangFile(file, {{"TR", {{"MainForm", "DisplayStr", "", "Ekran TR"}}},
                             {"EN",
                              {{"MainForm", "DisplayStr", "", "Display"},
                               {"MainForm", "WarningMsg", "", "Warning!"},
                               {"ColorForm", "LblNew", "", "New"}}}});
  TLangManager lang(file, "EN");
  LoadMessageTexts(lang);
  EXPECT_EQ(WarningMsg, "Warning!");
  EXPECT_EQ(ColorLangTexts.LblNew, "New");

  // The variables still hold the English texts at this point. The "TR" table lacks WarningMsg and
  // LblNew, so the load has to reset them rather than skip them, or the two languages would mix.
  lang.SetLangCode("TR");
  LoadMessageTexts(lang);
  EXPECT_EQ(DisplayStr, "Ekran TR");
  EXPECT_EQ(WarningMsg, "Uyarı!");
  EXPECT_EQ(ColorLangTexts.LblNew, "");  // the colour texts have no built-in values
}

TEST_F(MessageTextsTest, BlankCodeChangesNothing) {
  // A code of only blanks and tabs names no language. The load then returns false before it
  // touches a variable or calls the hook, so even the "kept" values, which are no defaults,
  // survive.
  TLangManager lang(BuiltLangFile(), " \t");
  WarningMsg = "kept";
  ColorLangTexts.BtnOK = "kept";
  bool called = false;
  EXPECT_FALSE(LoadMessageTexts(lang, [&] { called = true; }));
  EXPECT_EQ(WarningMsg, "kept");
  EXPECT_EQ(ColorLangTexts.BtnOK, "kept");
  EXPECT_FALSE(called);
}

TEST_F(MessageTextsTest, ControlPanelNoUpdateWinsAndTheHookRunsAfterMainForm) {
  test::TTempFolder folder;
  const std::string file = folder.File("Langs.db3");
  test::WriteLangFile(file, {{"EN",
                              {{"MainForm", "NoUpdate", "", "from MainForm"},
                               {"MainForm", "GlobalErrorTitle", "", "Error"},
                               {"FormSizeMove", "LeftOutScreen", "", "Left %d"},
                               {"ControlPnl", "NoUpdate", "", "from ControlPnl"}}}});
  TLangManager lang(file, "EN");
  int calls = 0;
  // The hook sits between two sections: "MainForm" is complete, the later ones still have their
  // old texts. That is why NoUpdate has its first value here and the "ControlPnl" one after the
  // load.
  LoadMessageTexts(lang, [&] {
    ++calls;
    EXPECT_EQ(NoUpdate, "from MainForm");
    EXPECT_EQ(GlobalErrorTitle, "Error");  // the last key of "MainForm"
    EXPECT_NE(LeftOutScreen, "Left %d");   // the next section is not loaded yet
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(NoUpdate, "from ControlPnl");
  EXPECT_EQ(LeftOutScreen, "Left %d");
}

TEST_F(MessageTextsTest, HostileTranslationsAreFormattedSafely) {
  test::TTempFolder folder;
  const std::string file = folder.File("Langs.db3");
  test::WriteLangFile(file, {{"EN",
                              {{"UploadForm", "ConnectionError", "", "%s%n%p %d of %d, %d%%%x"},
                               {"InfForm", "ShortcutIgnored", "", "%d '%s' %s"}}}});
  TLangManager lang(file, "EN");
  LoadMessageTexts(lang);
  // The 2 is used up by %s, which does not fit a number and stays as written. The 5 goes to the
  // first %d, the later ones find no argument and stay, and %% shrinks to one percent sign.
  EXPECT_EQ(FormatText(ConnectionError, {2, 5}), "%s%n%p 5 of %d, %d%%x");
  // The only argument is a text and meets %d first, so it is spent there and nothing is left for
  // the two %s.
  EXPECT_EQ(FormatText(ShortcutIgnored, {"Ctrl + F9"}), "%d '%s' %s");
}

}  // namespace
}  // namespace qv
