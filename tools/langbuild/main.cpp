// Builds the language file from its sources:
//   qv_langbuild <Langs.db3> <source.lang>...
// Any error in a source prints "file:line: error: ..." and builds nothing.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/db/database.h"
#include "tools/langbuild/lang_source.h"

namespace qv {
namespace {

void WriteLangFile(const std::string& path, const std::vector<TLangSourceRow>& rows) {
  TSqlDatabase db = TSqlDatabase::Open(path, TOpenMode::omReadWriteCreate);
  db.Execute("BEGIN");
  for (size_t lang = 0; lang < LangList.size(); ++lang) {
    // Table names come from LangList only. Appended, not concatenated: GCC 12 at -O3
    // reports a false overlap in the concatenation.
    std::string table = "\"";
    table += LangList[lang].FLangCode;
    table += '"';
    db.Execute("CREATE TABLE " + table + " (FN TEXT, CN TEXT, PN TEXT, TT TEXT)");
    TSqlStatement insert =
        db.Prepare("INSERT INTO " + table + " (FN, CN, PN, TT) VALUES (?1, ?2, ?3, ?4)");
    for (const TLangSourceRow& row : rows) {
      insert.BindText(1, row.FN);
      insert.BindText(2, row.CN);
      insert.BindText(3, row.PN);
      insert.BindText(4, row.TT[lang]);
      insert.Step();
      insert.Reset();
    }
  }
  db.Execute("COMMIT");
}

int Run(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qv_langbuild <Langs.db3> <source.lang>...\n");
    return 2;
  }
  TLangSource source;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "%s: error: cannot read the file\n", argv[i]);
      return 1;
    }
    source.Parse(argv[i], text.str());
  }
  for (const std::string& error : source.Errors()) std::fprintf(stderr, "%s\n", error.c_str());
  if (!source.Errors().empty()) return 1;

  // Written beside the target and renamed, so a failed run never leaves a partial file.
  const std::filesystem::path target(argv[1]);
  std::filesystem::path temp = target;
  temp += ".tmp";
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path());
  std::filesystem::remove(temp);
  WriteLangFile(temp.string(), source.Rows());
  std::filesystem::rename(temp, target);
  return 0;
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  try {
    return qv::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qv_langbuild: error: %s\n", e.what());
    return 1;
  }
}
