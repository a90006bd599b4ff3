#pragma once
// The reviewable source of the language file. Line by line:
//
//   # comment                 (also blank lines)
//   [Section]                 FN of the rows that follow
//   Key                       a message text's key (CN, empty PN), or
//   Control.Property          a control or menu item (CN) and its string property (PN)
//     TR "text"               indented: the entry's text in each language of LangList,
//     EN "text"               each exactly once; escapes \" \\ \r \n \t
//
// A section may continue in another block or file; a key (compared ignoring ASCII
// case, as the translator compares it) appears once per section. Rows keep the
// order of the sources.

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/lang_list.h"

namespace qv {

struct TLangSourceRow {
  std::string FN, CN, PN;
  std::array<std::string, LangList.size()> TT;  // in the order of LangList
};

class TLangSource {
 public:
  // Adds the rows of one source file. Errors are kept as "file:line: error: ..."
  // and the rows of a file with errors are still added.
  void Parse(std::string_view fileName, std::string_view text);

  const std::vector<TLangSourceRow>& Rows() const { return FRows; }
  const std::vector<std::string>& Errors() const { return FErrors; }

 private:
  struct TLocation {
    std::string File;
    int Line = 0;
  };
  struct TOpenEntry {
    bool Open = false;
    int Line = 0;
    std::array<bool, LangList.size()> Seen{};
  };

  void Error(std::string_view file, int line, const std::string& message);
  void CloseEntry(std::string_view file, TOpenEntry& entry);

  std::vector<TLangSourceRow> FRows;
  std::vector<std::string> FErrors;
  // (section, key) folded to lower case -> where the key was first given
  std::map<std::pair<std::string, std::string>, TLocation> FKeys;
};

}  // namespace qv
