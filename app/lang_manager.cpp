#include "app/lang_manager.h"

#include <filesystem>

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
    if (FBindConnection.QuickCheck()) {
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

void TLangManager::CloseConnection() {
  FBindConnection.Close();
}

std::vector<TLangManager::TLangRow> TLangManager::SelectSection(
    std::string_view fn, std::optional<std::string_view> cn) {
  // The table name is never taken from the stored code, only from the whitelist.
  const std::string_view table = CanonicalLangCode(FLangCode);
  if (table.empty()) throw ELangError(LangFileNotOpenedText);
  std::vector<TLangRow> rows;
  try {
    // Only a real table: a view can make every query of the start a long computation.
    TSqlStatement isTable = FBindConnection.Prepare(
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    isTable.BindText(1, table);
    if (!isTable.Step()) throw ELangError(LangFileNotOpenedText);
    // The key is tested first (NOCASE folds ASCII letters only, as the key comparison
    // does), and a text is read only once its stored size is known to be small: a NULL
    // text is no translation, and one far longer than any caption or message would only
    // make the windows that show it unusable. Both keep the built-in text.
    const std::string tableName(table);
    TSqlStatement query =
        FBindConnection.Prepare("SELECT rowid, CN, PN, typeof(TT) FROM \"" + tableName +
                                "\" WHERE FN = ?1" + (cn ? " AND CN = ?2 COLLATE NOCASE" : ""));
    query.BindText(1, fn);
    if (cn) query.BindText(2, *cn);
    TSqlStatement text =
        FBindConnection.Prepare("SELECT TT FROM \"" + tableName + "\" WHERE rowid = ?1");
    while (query.Step()) {
      const std::string type = query.ColumnText(3);
      if (type == "null") continue;
      const int64_t rowid = query.ColumnInt(0);
      if (type == "text" || type == "blob") {
        const std::optional<int64_t> bytes =
            FBindConnection.StoredValueBytes(tableName, "TT", rowid);
        if (!bytes || *bytes > static_cast<int64_t>(kMaxLangTextBytes)) continue;
      }
      text.Reset();
      text.BindInt(1, rowid);
      if (!text.Step()) continue;
      rows.push_back({query.ColumnText(1), query.ColumnText(2), text.ColumnText(0)});
    }
  } catch (...) {
    throw ELangError(LangFileNotOpenedText);
  }
  return rows;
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
  const std::vector<TLangRow> rows = SelectSection(fn);
  if (container == nullptr) return;
  const size_t count = TranslatableCount(*container);
  const bool isMenu = container->ContainerKind() == TContainerKind::ckMenu;
  size_t applied = 0;
  for (auto row = rows.begin(); row != rows.end() && applied < count; ++row) {
    try {
      ITranslatable* target =
          isMenu ? FindMenuItemByName(*container, row->CN) : FindControlByName(*container, row->CN);
      if (target == nullptr) continue;
      const TPropertyInfo info = target->PropertyInfo(row->PN);
      if (info.Kind == TPropertyKind::pkNone) continue;
      if (info.Kind == TPropertyKind::pkString && info.Writable) {
        target->SetStringProperty(row->PN, row->TT);
      }
      ++applied;  // also a property of another kind, which keeps its value
    } catch (...) {
      // A property that cannot be read or set skips its row.
    }
  }
}

void TLangManager::AssignTranslationsToControls(
    std::string_view fn, std::span<ITranslationContainer* const> containers) {
  for (ITranslationContainer* container : containers) {
    if (container != nullptr) AssignTranslationsToControls(fn, container);
  }
}

void TLangManager::AssignTranslationsToVariable(std::string_view fn, std::string_view cn,
                                                std::string& destVar) {
  for (TLangRow& row : SelectSection(fn, cn)) {
    if (SameTextAscii(row.CN, cn)) {
      destVar = std::move(row.TT);
      return;
    }
  }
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
