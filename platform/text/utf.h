#pragma once
// UTF-8 is the program's string encoding; UTF-16 appears only at the Win32 and
// registry boundaries.

#include <string>
#include <string_view>

namespace qv {

// Invalid input (lone surrogates, bad sequences) becomes U+FFFD, never an error.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace qv
