#pragma once
// The program's own icon, as the shell shows it for the exe (resource MAINICON).

#include <windows.h>

#include <memory>
#include <type_traits>

namespace qv {

struct TDestroyIcon {
  void operator()(HICON icon) const { DestroyIcon(icon); }
};
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TDestroyIcon>;

// The running exe's MAINICON drawn at Size x Size pixels; the system's application
// icon when the exe has none. Always a new icon: the caller destroys it
// (DestroyIcon, or hold it in a TIconHandle).
HICON LoadAppIcon(int size);
// The same for any module (LoadAppIcon is this for the exe).
HICON LoadModuleIcon(HMODULE module, int size);

}  // namespace qv
