/*
 * Wraps SQLite's calls so that handles have owners and failures arrive as EDatabaseError. A
 * connection from Open prepares statements; a statement is bound, stepped while Step returns true,
 * read by column after each such step, and Reset before it is run with new values. Statements keep
 * a plain pointer to their connection for its error messages.
 */
#include "platform/db/database.h"

#include <sqlite3.h>

#include <climits>

namespace qv {
namespace {

[[noreturn]] void Fail(sqlite3* db, int rc) {
  // The connection's message tells the details of its latest failure; without a connection there
  // is only the general text for the code.
  throw EDatabaseError(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

bool IsBlankSql(std::string_view tail) {
  for (char c : tail) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ';') return false;
  }
  return true;
}

}  // namespace

void TSqlStatement::TFinalizer::operator()(sqlite3_stmt* stmt) const {
  sqlite3_finalize(stmt);
}

void TSqlStatement::Check(int rc) const {
  if (rc != SQLITE_OK) Fail(FDb, rc);
}

void TSqlStatement::BindText(int index, std::string_view value) {
  if (value.size() > INT_MAX) throw EDatabaseError(SQLITE_TOOBIG, "text too long to bind");
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go before Step runs.
  // The size is passed because a view need not end in a zero.
  Check(sqlite3_bind_text(FStmt.get(), index, value.data(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT));
}

void TSqlStatement::BindInt(int index, int64_t value) {
  Check(sqlite3_bind_int64(FStmt.get(), index, value));
}

bool TSqlStatement::Step() {
  const int rc = sqlite3_step(FStmt.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(FDb, rc);
}

int TSqlStatement::ColumnCount() const {
  return sqlite3_column_count(FStmt.get());
}

std::string TSqlStatement::ColumnText(int column) const {
  const auto* text = sqlite3_column_text(FStmt.get(), column);
  if (text == nullptr) return {};
  // The size is asked after the text, since fetching the text may convert the value to UTF-8 and
  // change its length. Using it keeps zero bytes inside the value.
  const int size = sqlite3_column_bytes(FStmt.get(), column);
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

int64_t TSqlStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(FStmt.get(), column);
}

void TSqlStatement::Reset() {
  sqlite3_reset(FStmt.get());  // repeats the last step's error, which Step already reported
  sqlite3_clear_bindings(FStmt.get());
}

void TSqlDatabase::TCloser::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);  // waits for statements that are still alive
}

TSqlDatabase TSqlDatabase::Open(const std::string& path, TOpenMode mode) {
  const int flags = mode == TOpenMode::omReadOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  TSqlDatabase db;
  // SQLite can hand out a connection even when opening fails. Owning it first lets Fail read its
  // message and still gets it closed as the exception leaves.
  db.FDb.reset(raw);
  if (rc != SQLITE_OK) Fail(raw, rc);
  const int config = sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  if (config != SQLITE_OK) Fail(raw, config);
  return db;
}

TSqlStatement TSqlDatabase::Prepare(std::string_view sql) {
  if (!FDb) throw EDatabaseError(SQLITE_MISUSE, "database not open");
  if (sql.size() > INT_MAX) throw EDatabaseError(SQLITE_TOOBIG, "statement too long");
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc =
      sqlite3_prepare_v2(FDb.get(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  // Owned before the checks, so that the throws below finalize it.
  TSqlStatement stmt(FDb.get(), raw);
  if (rc != SQLITE_OK) Fail(FDb.get(), rc);
  // Text with nothing but blanks or comments prepares without an error but yields no statement.
  if (raw == nullptr) throw EDatabaseError(SQLITE_MISUSE, "empty statement");
  // The tail starts after the first statement: "SELECT 1; " leaves a blank and passes, "SELECT 1;
  // SELECT 2" is refused. A comment after the semicolon is refused too.
  if (!IsBlankSql(sql.substr(static_cast<size_t>(tail - sql.data())))) {
    throw EDatabaseError(SQLITE_MISUSE, "more than one statement");
  }
  return stmt;
}

void TSqlDatabase::Execute(std::string_view sql) {
  TSqlStatement stmt = Prepare(sql);
  // Rows are stepped over unread; a statement that returns some is still run to its end.
  while (stmt.Step()) {
  }
}

bool TSqlDatabase::QuickCheck() {
  TSqlStatement stmt = Prepare("PRAGMA quick_check");
  // A sound file gives the single row "ok". Other rows describe damage, so a different first row,
  // or a second one, makes the result false.
  bool ok = stmt.Step() && stmt.ColumnText(0) == "ok";
  while (stmt.Step()) ok = false;
  return ok;
}

std::optional<int64_t> TSqlDatabase::StoredValueBytes(const std::string& table,
                                                      const std::string& column, int64_t rowid) {
  if (!FDb) throw EDatabaseError(SQLITE_MISUSE, "database not open");
  sqlite3_blob* blob = nullptr;
  if (sqlite3_blob_open(FDb.get(), "main", table.c_str(), column.c_str(), rowid, 0, &blob) !=
      SQLITE_OK) {
    sqlite3_blob_close(blob);  // also after a failed open; null is harmless
    return std::nullopt;
  }
  const int bytes = sqlite3_blob_bytes(blob);
  sqlite3_blob_close(blob);
  return bytes;
}

}  // namespace qv
