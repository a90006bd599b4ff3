/*
 * Asks the system for the text of an error code, strips the line end and converts it to UTF-8.
 */
#include "platform/os/sys_error_win.h"

#include "platform/text/utf.h"

namespace qv {

std::string SysErrorMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer through this argument,
  // hence the cast and the LocalFree below.
  const DWORD len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string text;
  if (len > 0 && buffer) text.assign(reinterpret_cast<const char16_t*>(buffer), len);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
    text.pop_back();
  // Covers both an unknown code and a text of nothing but blanks.
  if (text.empty()) return "System error " + std::to_string(code);
  return Utf16ToUtf8(text);
}

}  // namespace qv
