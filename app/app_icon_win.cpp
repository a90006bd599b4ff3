#include "app/app_icon_win.h"

#include "platform/os/sys_error_win.h"

namespace qv {

HICON LoadModuleIcon(HMODULE module, int size) {
  if (HICON icon = static_cast<HICON>(
          LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR)))
    return icon;
  // Without LR_SHARED the system icon is a copy of our own, destroyed like the other.
  if (HICON icon =
          static_cast<HICON>(LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, size, size, 0)))
    return icon;
  if (HICON icon = CopyIcon(LoadIconW(nullptr, IDI_APPLICATION))) return icon;
  throw EOSError(GetLastError());
}

HICON LoadAppIcon(int size) {
  return LoadModuleIcon(GetModuleHandleW(nullptr), size);
}

}  // namespace qv
