#pragma once
// The hidden windows the platform layer keeps for itself (the application, timers,
// the tray icon): class registered once, the owner object in GWLP_USERDATA.

#include <windows.h>

namespace qv {

// Throws EOSError when the class or the window cannot be made.
HWND CreateUtilityWindow(const wchar_t* className, WNDPROC proc, DWORD exStyle, DWORD style,
                         HWND parent, void* owner);

}  // namespace qv
