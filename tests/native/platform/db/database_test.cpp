/*
 * Runs the SQLite wrapper against real files in temporary folders, from binding and reading values
 * to judging damaged copies. Where a file is written and then opened read-only, the writing
 * connection has been closed by then. Refused operations surface as EDatabaseError, while an
 * absent value is an empty result.
 */
#include "platform/db/database.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_paths.h"

namespace qv {
namespace {

constexpr int kSqliteReadOnly = 8;  // SQLITE_READONLY

TEST(Database, BoundTextRoundTripsExactlyInAUtf8Folder) {
  test::TTempFolder folder("-Görüntü ş");
  const std::string path = folder.File("Dil dosyası.db3");
  // Quotes, SQL and an embedded NUL are data, never SQL.
  const std::string hostile = std::string("x'); DROP TABLE t; --\"") + '\0' + "ğ";
  {
    TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate);
    db.Execute("CREATE TABLE t (a TEXT, b INTEGER)");
    // Declared after the connection, the statement is destroyed before it, so the connection never
    // closes with a statement still open.
    TSqlStatement insert = db.Prepare("INSERT INTO t (a, b) VALUES (?1, ?2)");
    insert.BindText(1, hostile);
    insert.BindInt(2, -5);
    // Step is true only while a row is ready; an INSERT yields none, so false here means that it
    // ran to its end.
    EXPECT_FALSE(insert.Step());
    insert.Reset();  // bindings cleared: the next row is (NULL, NULL)
    EXPECT_FALSE(insert.Step());
  }
  ASSERT_TRUE(std::filesystem::exists(PathFromUtf8(path)));

  TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadOnly);
  EXPECT_TRUE(db.QuickCheck());
  TSqlStatement select = db.Prepare("SELECT a, b FROM t ORDER BY rowid");
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(select.ColumnText(0), hostile);
  EXPECT_EQ(select.ColumnInt(1), -5);
  ASSERT_TRUE(select.Step());
  // The second row holds NULL, which reads as an empty text.
  EXPECT_EQ(select.ColumnText(0), "");
  EXPECT_FALSE(select.Step());
}

// The stored size of a long value, known without reading it; nothing where there is no
// text or blob to open.
TEST(Database, StoredValueBytesOfTextsAndBlobsOnly) {
  test::TTempFolder folder;
  TSqlDatabase db = TSqlDatabase::Open(folder.File("v.db3"), TOpenMode::omReadWriteCreate);
  db.Execute("CREATE TABLE t (v)");
  db.Execute(
      "INSERT INTO t (rowid, v) VALUES (1, 'ğx'), (2, zeroblob(3000000)), (3, NULL), (4, 17), "
      "(5, '')");
  // Sizes are in bytes, not characters: ğ takes two in UTF-8 and x one, which makes 3.
  EXPECT_EQ(db.StoredValueBytes("t", "v", 1), 3);
  EXPECT_EQ(db.StoredValueBytes("T", "V", 2), 3000000);
  // An empty text has a size, 0, unlike the rows below, which give no size at all.
  EXPECT_EQ(db.StoredValueBytes("t", "v", 5), 0);
  // Row 3 is NULL, row 4 an integer and row 9 does not exist.
  for (int64_t rowid : {3, 4, 9}) EXPECT_FALSE(db.StoredValueBytes("t", "v", rowid)) << rowid;
  EXPECT_FALSE(db.StoredValueBytes("t", "w", 1));
  EXPECT_FALSE(db.StoredValueBytes("none", "v", 1));
}

TEST(Database, ReadOnlyConnectionNeverWritesOrCreates) {
  test::TTempFolder folder;
  const std::string path = folder.File("a.db3");
  EXPECT_THROW(TSqlDatabase::Open(path, TOpenMode::omReadOnly), EDatabaseError);
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(path)));

  // The temporary connection closes at the end of this statement, so the read-only one finds a
  // finished file.
  TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate).Execute("CREATE TABLE t (a TEXT)");
  TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadOnly);
  try {
    db.Execute("INSERT INTO t (a) VALUES ('x')");
    FAIL() << "a read-only connection wrote";
  } catch (const EDatabaseError& e) {
    // SQLite keeps the primary result code in the low byte and may add detail above it: 1032 is 4
    // * 256 + 8, still a read-only error.
    EXPECT_EQ(e.Code() & 0xFF, kSqliteReadOnly);
  }
}

TEST(Database, PrepareTakesExactlyOneStatement) {
  test::TTempFolder folder;
  TSqlDatabase db = TSqlDatabase::Open(folder.File("a.db3"), TOpenMode::omReadWriteCreate);
  db.Execute("CREATE TABLE t (a TEXT);");
  // SQLite compiles just the first statement and hands back the rest of the text; refusing the
  // rest keeps it from being dropped unnoticed.
  EXPECT_THROW(db.Prepare("SELECT a FROM t; DROP TABLE t"), EDatabaseError);
  EXPECT_THROW(db.Prepare("  "), EDatabaseError);
  EXPECT_THROW(db.Prepare("SELECT nope FROM t"), EDatabaseError);
  EXPECT_FALSE(db.Prepare("SELECT a FROM t").Step());  // the table is still there
  // Extensions cannot be loaded through SQL.
  EXPECT_THROW(db.Prepare("SELECT load_extension('x')"), EDatabaseError);
}

TEST(Database, DamagedFilesFailTheCheckWithoutCrashing) {
  test::TTempFolder folder;
  const std::string good = folder.File("good.db3");
  {
    TSqlDatabase db = TSqlDatabase::Open(good, TOpenMode::omReadWriteCreate);
    db.Execute("CREATE TABLE t (a TEXT)");
    // One transaction spares the 400 inserts a commit each.
    db.Execute("BEGIN");
    TSqlStatement insert = db.Prepare("INSERT INTO t (a) VALUES (?1)");
    for (int i = 0; i < 400; ++i) {
      insert.BindText(1, std::string(100, static_cast<char>('a' + i % 26)));
      insert.Step();
      insert.Reset();
    }
    db.Execute("COMMIT");
  }
  const std::string bytes = test::ReadBytes(good);
  // 400 texts of 100 bytes are 40000 bytes, more than 8 pages of 4096 (32768), so the page torn
  // below surely exists.
  ASSERT_GT(bytes.size(), 8u * 4096);

  std::string torn = bytes;
  // Overwrites bytes 8208 to 12287, the third page except its first 16 bytes. Length and file
  // header stay intact, so the damage shows only when the page itself is examined.
  for (size_t i = 2 * 4096 + 16; i < 3 * 4096; ++i) torn[i] = static_cast<char>(i * 131);
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"garbage", std::string(8192, '\x5A')},
      {"truncated", bytes.substr(0, bytes.size() / 2)},
      {"header only", bytes.substr(0, 100)},
      {"torn page", torn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder.File(std::string(c.Name) + ".db3");
    test::WriteBytes(path, c.Bytes);
    // Damage may surface as an exception from opening or checking, or as a false result; either
    // one counts as unsound.
    bool sound = true;
    try {
      sound = TSqlDatabase::Open(path, TOpenMode::omReadOnly).QuickCheck();
    } catch (const EDatabaseError&) {
      sound = false;
    }
    EXPECT_FALSE(sound);
  }
}

}  // namespace
}  // namespace qv
