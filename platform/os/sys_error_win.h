#pragma once
// The system's own text for an error code, as error boxes show it.

#include <windows.h>

#include <stdexcept>
#include <string>

namespace qv {

std::string SysErrorMessage(DWORD code);

// An exception carrying the system's text for `code`.
class EOSError : public std::runtime_error {
 public:
  explicit EOSError(DWORD code) : std::runtime_error(SysErrorMessage(code)), Code(code) {}
  DWORD Code;
};

}  // namespace qv
