/*
 * Registers the window class, accepting one that already exists, then creates a zero-sized window
 * and attaches the owner to it.
 */
#include "platform/ui/utility_window_win.h"

#include "platform/os/sys_error_win.h"

namespace qv {

HWND CreateUtilityWindow(const wchar_t* className, WNDPROC proc, DWORD exStyle, DWORD style,
                         HWND parent, void* owner) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw EOSError(GetLastError());
  }
  HWND hwnd = CreateWindowExW(exStyle, className, L"", style, 0, 0, 0, 0, parent, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) throw EOSError(GetLastError());
  // Set after creation, so messages sent during CreateWindowExW find a null owner, which proc must
  // expect.
  if (owner) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
  return hwnd;
}

}  // namespace qv
