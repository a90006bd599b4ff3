#pragma once
// Text on the clipboard, as the user pastes it.

#include <windows.h>

#include <string>

namespace qv {

// Replaces the clipboard's contents with the UTF-8 text; false when the clipboard
// could not be opened (another program holds it).
bool SetClipboardText(const std::string& text, HWND owner = nullptr);
// The clipboard's text, whatever other formats it holds; empty when there is none.
std::wstring ClipboardText(HWND owner = nullptr);

}  // namespace qv
