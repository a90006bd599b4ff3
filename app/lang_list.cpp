/*
 * Looks up LangList rows in order, by code or primary identifier; a code is supported exactly when
 * its canonical form is not empty.
 */
#include "app/lang_list.h"

#include "platform/text/ascii.h"

namespace qv {

std::string_view CanonicalLangCode(std::string_view code) {
  if (code.empty()) return {};
  for (const auto& lang : LangList) {
    // The table's own spelling, which outlives `code`.
    if (SameTextAscii(code, lang.FLangCode)) return lang.FLangCode;
  }
  return {};
}

bool IsSupportedLangCode(std::string_view code) {
  return !CanonicalLangCode(code).empty();
}

std::string LangCodeForPrimaryLanguage(uint16_t primaryLanguage) {
  for (const auto& lang : LangList) {
    if (lang.FPrimaryIdentifier == primaryLanguage) return std::string(lang.FLangCode);
  }
  return "EN";
}

}  // namespace qv
