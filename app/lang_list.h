#pragma once
// The supported user-interface languages. A language code is also the name of
// its table in the language file, so only these codes ever reach SQL.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

struct TLangListInf {
  std::string_view FLangName;
  std::string_view FLangCode;
  uint16_t FPrimaryIdentifier;  // primary language identifier
};

inline constexpr std::array<TLangListInf, 2> LangList{{
    {"Turkish - Türkçe", "TR", 0x1F},
    {"English", "EN", 0x09},
}};

// Compared case-insensitively; an empty code is not supported.
bool IsSupportedLangCode(std::string_view code);

// The code of `LangList` that `code` names ("tr" gives "TR"), or empty.
std::string_view CanonicalLangCode(std::string_view code);

// The code for a user interface language's primary identifier (the low 10 bits
// of a language id): the first `LangList` row that has it, else "EN".
std::string LangCodeForPrimaryLanguage(uint16_t primaryLanguage);

}  // namespace qv
