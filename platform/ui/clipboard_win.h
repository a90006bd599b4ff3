#pragma once
// Text and other data on the clipboard, as the user pastes it.

#include <windows.h>

#include <string>

namespace qv {

// Replaces the clipboard's contents with the UTF-8 text; false when the clipboard
// could not be opened (another program holds it).
bool SetClipboardText(const std::string& text, HWND owner = nullptr);
// Replaces the clipboard's contents with `memory` (a GlobalAlloc block, whose owner it
// becomes either way) in `format`; false, with the system's error, when it could not.
bool SetClipboardMemory(UINT format, HGLOBAL memory, HWND owner = nullptr);
// The clipboard's text, whatever other formats it holds; empty when there is none.
std::wstring ClipboardText(HWND owner = nullptr);

}  // namespace qv
