#pragma once
// A thin layer over SQLite: an owned connection and owned prepared statements.
// Values reach SQL only through bound parameters; the SQL texts are the caller's
// constants. Paths are UTF-8 (SQLite's Windows file layer takes UTF-8 names).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class EDatabaseError : public std::runtime_error {
 public:
  EDatabaseError(int code, const std::string& message) : std::runtime_error(message), FCode(code) {}
  int Code() const { return FCode; }  // SQLite's result code

 private:
  int FCode;
};

enum class TOpenMode { omReadOnly, omReadWriteCreate };

class TSqlStatement {
 public:
  TSqlStatement() = default;
  bool IsPrepared() const { return FStmt != nullptr; }

  // Parameters count from 1, as in the SQL text ("?1").
  void BindText(int index, std::string_view value);
  void BindInt(int index, int64_t value);

  // True while there is a row to read; false when the statement has finished.
  bool Step();
  int ColumnCount() const;
  std::string ColumnText(int column) const;  // NULL reads as an empty text
  int64_t ColumnInt(int column) const;
  // Ready to run again, with the bindings cleared.
  void Reset();

 private:
  friend class TSqlDatabase;
  struct TFinalizer {
    void operator()(sqlite3_stmt* stmt) const;
  };
  TSqlStatement(sqlite3* db, sqlite3_stmt* stmt) : FDb(db), FStmt(stmt) {}
  void Check(int rc) const;

  sqlite3* FDb = nullptr;
  std::unique_ptr<sqlite3_stmt, TFinalizer> FStmt;
};

class TSqlDatabase {
 public:
  TSqlDatabase() = default;
  // Extension loading is off on every connection.
  static TSqlDatabase Open(const std::string& path, TOpenMode mode);

  bool IsOpen() const { return FDb != nullptr; }
  void Close() { FDb.reset(); }

  // Exactly one statement; text after it is an error.
  TSqlStatement Prepare(std::string_view sql);
  // Runs one statement without parameters to its end (schema, pragmas, transactions).
  void Execute(std::string_view sql);
  // PRAGMA quick_check: true when the file's structure is sound.
  bool QuickCheck();
  // The stored size in bytes of the text or blob in `column` of row `rowid` of `table`
  // (a rowid table of the main database), read from the row's header without its
  // content; nothing for a value of another type or a row that cannot be opened.
  std::optional<int64_t> StoredValueBytes(const std::string& table, const std::string& column,
                                          int64_t rowid);

 private:
  struct TCloser {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, TCloser> FDb;
};

}  // namespace qv
