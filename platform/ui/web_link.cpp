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
  const size_t hostEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, hostEnd);
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  return !authority.empty() && authority[0] != ':';
}

}  // namespace qv
