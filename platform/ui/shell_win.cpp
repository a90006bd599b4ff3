/*
 * Lets a link through only after IsWebLink accepts it, then has the shell start the given browser
 * with it or open the link itself.
 */
#include "platform/ui/shell_win.h"

#include <windows.h>

#include <shellapi.h>  // after windows.h

#include "platform/text/wide_win.h"
#include "platform/ui/web_link.h"

namespace qv {

bool OpenWebLink(const std::string& link, const std::string& browser) {
  if (!IsWebLink(link)) return false;
  const std::wstring target = ToWide(link);
  HINSTANCE result;
  const std::wstring program = ToWide(browser);
  if (!program.empty() && GetFileAttributesW(program.c_str()) != INVALID_FILE_ATTRIBUTES) {
    // IsWebLink admits no quote, so the quoted link stays one argument.
    const std::wstring argument = L"\"" + target + L"\"";
    result = ShellExecuteW(nullptr, L"open", program.c_str(), argument.c_str(), nullptr, SW_SHOW);
  } else {
    result = ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOW);
  }
  // ShellExecuteW returns no real instance handle: a value above 32 means success, and lower ones
  // are error codes.
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace qv
