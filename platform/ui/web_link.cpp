#include "platform/ui/web_link.h"

#include "platform/text/ascii.h"

namespace qv {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

bool IsLinkByte(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return false;
  switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return false;
    default:
      return true;  // bytes of UTF-8 sequences included
  }
}

// U+202A to U+202E and U+2066 to U+2069 in UTF-8: they turn the text after them
// around, so that a link reads as another where it is shown.
bool HasBidiControl(std::string_view link) {
  for (size_t i = 0; i + 2 < link.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(link[i]);
    const auto b1 = static_cast<unsigned char>(link[i + 1]);
    const auto b2 = static_cast<unsigned char>(link[i + 2]);
    if (b0 != 0xE2) continue;
    if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9))
      return true;
  }
  return false;
}

}  // namespace

bool IsWebLink(std::string_view link) {
  std::string_view rest;
  if (StartsWithNoCase(link, "http://"))
    rest = link.substr(7);
  else if (StartsWithNoCase(link, "https://"))
    rest = link.substr(8);
  else
    return false;
  for (unsigned char c : link)
    if (!IsLinkByte(c)) return false;
  if (HasBidiControl(link)) return false;
  const size_t hostEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, hostEnd);
  // "https://trusted.example@elsewhere/": the host is the part nobody reads.
  if (authority.find('@') != std::string_view::npos) return false;
  return !authority.empty() && authority[0] != ':';
}

}  // namespace qv
