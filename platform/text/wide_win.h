#pragma once
// UTF-8 <-> the wide strings of the W functions (UTF-16 on Windows).

#include <string>
#include <string_view>

#include "platform/text/utf.h"

namespace qv {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

inline std::wstring ToWide(std::string_view text) {
  const std::u16string u = Utf8ToUtf16(text);
  return std::wstring(u.begin(), u.end());
}

inline std::string FromWide(std::wstring_view text) {
  return Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

}  // namespace qv
