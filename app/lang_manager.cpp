#include "app/lang_manager.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>

#include "app/lang_list.h"
#include "platform/text/ascii.h"

namespace qv {
namespace {

bool FileExists(const std::string& path) {
  std::error_code error;
  const std::filesystem::path file(std::u8string(path.begin(), path.end()));
  return std::filesystem::is_regular_file(file, error);
}

std::string SqlLiteral(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// The key as NOCASE compares it: only ASCII letters fold.
std::string FoldAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

size_t TranslatableCount(ITranslationContainer& container) {
  const TContainerKind kind = container.ContainerKind();
  return kind == TContainerKind::ckControl || kind == TContainerKind::ckMenu
             ? container.ChildCount()
             : 0;
}

}  // namespace

TLangManager::TLangManager() = default;

TLangManager::TLangManager(std::string langFile, std::string langCode)
    : FLangFile(std::move(langFile)), FLangCode(std::move(langCode)) {
  CheckLangFile(FLangFile);
  Connect();
}

TLangManager::~TLangManager() {
  CloseConnection();
}

void TLangManager::SetLangFile(const std::string& langFile) {
  if (langFile == FLangFile) return;
  FLangFile = langFile;
  CloseConnection();  // never keep serving the previous file under the new name
  CheckLangFile(FLangFile);
  Connect();
}

void TLangManager::CheckLangFile(const std::string& path) {
  if (!FileExists(path)) throw ELangError(LangFileNotFoundText);
}

void TLangManager::Connect() {
  CloseConnection();
  bool usable = false;
  try {
    FBindConnection = TSqlDatabase::Open(FLangFile, TOpenMode::omReadOnly);
    // Nobody writes the file while we read it: the shared lock taken by the first read is
    // kept, instead of being taken and given back around every one of the start's hundred
    // queries (each a round trip to the system, slow under Wine).
    FBindConnection.Execute("PRAGMA locking_mode=EXCLUSIVE");
    // SQLite reads the file lazily; a damaged, truncated or empty file must fail here,
    // not in the middle of translating a form.
    if (TablesSound()) {
      TSqlStatement pages = FBindConnection.Prepare("PRAGMA page_count");
      usable = pages.Step() && pages.ColumnInt(0) > 0;
    }
  } catch (...) {
    usable = false;
  }
  if (!usable) {
    CloseConnection();
    throw ELangError(LangFileNotAccessibleText);
  }
}

// Each table on its own, except one with a generated column: checking it computes every
// value, and such a table is never read (CheckedTable).
bool TLangManager::TablesSound() {
  TSqlStatement tables = FBindConnection.Prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' UNION ALL SELECT 'sqlite_master'");
  TSqlStatement generated =
      FBindConnection.Prepare("SELECT 1 FROM pragma_table_xinfo(?1) WHERE hidden <> 0");
  TSqlStatement check = FBindConnection.Prepare("SELECT * FROM pragma_quick_check(?1)");
  while (tables.Step()) {
    const std::string name = tables.ColumnText(0);
    generated.Reset();
    generated.BindText(1, name);
    if (generated.Step()) continue;
    check.Reset();
    check.BindText(1, name);
    if (!check.Step() || check.ColumnText(0) != "ok") return false;
  }
  return true;
}

void TLangManager::CloseConnection() {
  FBindConnection.Close();
}

std::string TLangManager::CheckedTable() {
  // The table name is never taken from the stored code, only from the whitelist.
  const std::string_view table = CanonicalLangCode(FLangCode);
  if (table.empty()) throw ELangError(LangFileNotOpenedText);
  int columns = 0;
  try {
    // Only a real table of stored values: a view, or a generated column, is computed again
    // for every row of each of the start's queries.
    TSqlStatement isTable = FBindConnection.Prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    isTable.BindText(1, table);
    if (!isTable.Step()) throw ELangError(LangFileNotOpenedText);
    TSqlStatement stored =
        FBindConnection.Prepare("SELECT name, hidden FROM pragma_table_xinfo(?1)");
    stored.BindText(1, table);
    static constexpr std::string_view kColumns[] = {"FN", "CN", "PN", "TT"};
    while (stored.Step()) {
      if (stored.ColumnInt(1) != 0) throw ELangError(LangFileNotOpenedText);
      const std::string name = stored.ColumnText(0);
      for (size_t i = 0; i < std::size(kColumns); ++i) {
        if (SameTextAscii(name, kColumns[i])) columns |= 1 << i;
      }
    }
  } catch (...) {
    throw ELangError(LangFileNotOpenedText);
  }
  if (columns != 0xF) throw ELangError(LangFileNotOpenedText);
  return std::string(table);
}

// A NULL text is no translation, and one far longer than any caption or message would only
// make the windows that show it unusable: both keep the built-in text. Its size is known
// from the row's header before the text itself is read.
std::optional<std::string> TLangManager::ReadText(const std::string& table, const std::string& type,
                                                  int64_t rowid, TSqlStatement& text) {
  if (type == "null") return std::nullopt;
  if (type == "text" || type == "blob") {
    const std::optional<int64_t> bytes = FBindConnection.StoredValueBytes(table, "TT", rowid);
    if (!bytes || *bytes > static_cast<int64_t>(kMaxLangTextBytes)) return std::nullopt;
  }
  text.Reset();
  text.BindInt(1, rowid);
  if (!text.Step()) return std::nullopt;
  return text.ColumnText(0);
}

void TLangManager::SelectSection(std::string_view fn, std::optional<std::string_view> cn,
                                 const TRowVisitor& visit) {
  const std::string table = CheckedTable();
  try {
    // The key is tested first (NOCASE folds ASCII letters only, as the key comparison
    // does); the text only for a row that is used.
    TSqlStatement query =
        FBindConnection.Prepare("SELECT rowid, CN, PN, typeof(TT) FROM \"" + table +
                                "\" WHERE FN = ?1" + (cn ? " AND CN = ?2 COLLATE NOCASE" : ""));
    query.BindText(1, fn);
    if (cn) query.BindText(2, *cn);
    TSqlStatement text =
        FBindConnection.Prepare("SELECT TT FROM \"" + table + "\" WHERE rowid = ?1");
    ++FTableQueries;
    while (query.Step()) {
      const int64_t rowid = query.ColumnInt(0);
      const std::string type = query.ColumnText(3);
      if (!visit(query.ColumnText(1), query.ColumnText(2),
                 [&] { return ReadText(table, type, rowid, text); }))
        return;
    }
  } catch (...) {
    throw ELangError(LangFileNotOpenedText);
  }
}

std::vector<std::optional<std::string>> TLangManager::SelectTexts(std::span<const TLangKey> keys) {
  const std::string table = CheckedTable();
  std::vector<std::optional<std::string>> texts(keys.size());
  // The keys still waiting, by section and key in lower case.
  std::vector<std::string_view> sections;
  std::map<std::pair<size_t, std::string>, std::vector<size_t>> waiting;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto known = std::find(sections.begin(), sections.end(), keys[i].FN);
    if (known == sections.end()) known = sections.insert(sections.end(), keys[i].FN);
    waiting[{static_cast<size_t>(known - sections.begin()), FoldAscii(keys[i].CN)}].push_back(i);
  }
  if (waiting.empty()) return texts;
  try {
    // One pass over the table for every section: each row says which one it belongs to.
    std::string which = "CASE", among;
    for (size_t s = 0; s < sections.size(); ++s) {
      const std::string parameter = "?" + std::to_string(s + 1);
      which += " WHEN FN = " + parameter + " THEN " + std::to_string(s);
      among += (s ? ", " : "") + parameter;
    }
    TSqlStatement query =
        FBindConnection.Prepare("SELECT rowid, CN, typeof(TT), " + which + " END FROM \"" + table +
                                "\" WHERE FN IN (" + among + ")");
    for (size_t s = 0; s < sections.size(); ++s)
      query.BindText(static_cast<int>(s + 1), sections[s]);
    TSqlStatement text =
        FBindConnection.Prepare("SELECT TT FROM \"" + table + "\" WHERE rowid = ?1");
    ++FTableQueries;
    while (!waiting.empty() && query.Step()) {
      const auto found =
          waiting.find({static_cast<size_t>(query.ColumnInt(3)), FoldAscii(query.ColumnText(1))});
      if (found == waiting.end()) continue;
      std::optional<std::string> value =
          ReadText(table, query.ColumnText(2), query.ColumnInt(0), text);
      if (!value) continue;  // a later row of the key may do
      for (size_t i : found->second) texts[i] = *value;
      waiting.erase(found);
    }
  } catch (...) {
    throw ELangError(LangFileNotOpenedText);
  }
  return texts;
}

ITranslatable* TLangManager::FindControlByName(ITranslationContainer& container,
                                               std::string_view name) {
  for (size_t i = 0; i < container.ChildCount(); ++i) {
    ITranslatable* child = container.Child(i);
    if (child != nullptr && SameTextAscii(child->Name(), name)) return child;
  }
  return nullptr;
}

ITranslatable* TLangManager::FindMenuItemByName(ITranslationContainer& container,
                                                std::string_view name) {
  for (size_t i = 0; i < container.ChildCount(); ++i) {
    ITranslatable* item = container.Child(i);
    if (item != nullptr && item->Name() == name) return item;
  }
  return nullptr;
}

void TLangManager::AssignTranslationsToControls(std::string_view fn,
                                                ITranslationContainer* container) {
  const size_t count = container ? TranslatableCount(*container) : 0;
  const bool isMenu = container && container->ContainerKind() == TContainerKind::ckMenu;
  size_t applied = 0;
  SelectSection(
      fn, std::nullopt, [&](const std::string& cn, const std::string& pn, const TTextReader& text) {
        if (applied >= count) return false;
        // A property that cannot be read or set skips its row.
        ITranslatable* target = nullptr;
        TPropertyInfo info;
        try {
          target = isMenu ? FindMenuItemByName(*container, cn) : FindControlByName(*container, cn);
          if (target == nullptr) return true;
          info = target->PropertyInfo(pn);
        } catch (...) {
          return true;
        }
        if (info.Kind == TPropertyKind::pkNone) return true;
        const std::optional<std::string> value = text();
        if (!value) return true;  // no translation: the row does not count
        try {
          if (info.Kind == TPropertyKind::pkString && info.Writable) {
            target->SetStringProperty(pn, *value);
          }
          ++applied;  // also a property of another kind, which keeps its value
        } catch (...) {
        }
        return true;
      });
}

void TLangManager::AssignTranslationsToControls(
    std::string_view fn, std::span<ITranslationContainer* const> containers) {
  for (ITranslationContainer* container : containers) {
    if (container != nullptr) AssignTranslationsToControls(fn, container);
  }
}

void TLangManager::AssignTranslationsToVariable(std::string_view fn, std::string_view cn,
                                                std::string& destVar) {
  SelectSection(fn, cn, [&](const std::string& rowCN, const std::string&, const TTextReader& text) {
    if (!SameTextAscii(rowCN, cn)) return true;
    std::optional<std::string> value = text();
    if (!value) return true;
    destVar = std::move(*value);
    return false;
  });
}

std::string TLangManager::ScanContainerAndCreateInsert(std::string_view langCode,
                                                       std::string_view fn, std::string_view pn,
                                                       ITranslationContainer* container) {
  const std::string_view table = CanonicalLangCode(langCode);
  if (table.empty() || container == nullptr) return {};
  std::string out;
  const size_t count = TranslatableCount(*container);
  for (size_t i = 0; i < count; ++i) {
    ITranslatable* child = container->Child(i);
    if (child == nullptr) continue;
    try {
      const TPropertyInfo info = child->PropertyInfo(pn);
      if (info.Kind != TPropertyKind::pkString || !info.Readable || !info.Writable) continue;
      const std::string text = child->GetStringProperty(pn);
      const std::string name = child->Name();
      if (IsBlank(name)) continue;
      out += "INSERT INTO " + std::string(table) + " (FN, CN, PN, TT) VALUES (" + SqlLiteral(fn) +
             ", " + SqlLiteral(name) + ", " + SqlLiteral(pn) + ", " + SqlLiteral(text) + ");\r\n";
    } catch (...) {
      // A child whose text cannot be read gets no line.
    }
  }
  return out;
}

}  // namespace qv
