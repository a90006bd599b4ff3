#include "app/lang_list.h"

namespace qv {
namespace {

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view CanonicalLangCode(std::string_view code) {
  if (code.empty()) return {};
  for (const auto& lang : LangList) {
    if (EqualsIgnoringAsciiCase(code, lang.FLangCode)) return lang.FLangCode;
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
