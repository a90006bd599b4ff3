#pragma once
// Comparisons and trimming as the language file and the settings need them: only
// ASCII letters fold, and "blank" means nothing but spaces and control characters.

#include <string_view>

namespace qv {

// Equal when the texts differ at most in the case of the letters a to z.
bool SameTextAscii(std::string_view a, std::string_view b);

// Removes spaces and control characters (code units up to 0x20) at both ends.
std::string_view TrimBlank(std::string_view text);

inline bool IsBlank(std::string_view text) {
  return TrimBlank(text).empty();
}

}  // namespace qv
