/*
 * Compares and trims text byte by byte without a locale, so bytes from 0x80 up must match exactly.
 */
#include "platform/text/ascii.h"

namespace qv {
namespace {

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsBlankChar(char c) {
  // Where char is signed, bytes from 0x80 up would be negative and count as blank without the
  // cast.
  return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlank(std::string_view text) {
  while (!text.empty() && IsBlankChar(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlankChar(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace qv
