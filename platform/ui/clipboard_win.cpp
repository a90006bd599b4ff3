#include "platform/ui/clipboard_win.h"

#include <cstring>

#include "platform/text/wide_win.h"

namespace qv {

bool SetClipboardMemory(UINT format, HGLOBAL memory, HWND owner) {
  // Another program (or a clipboard viewer reading the last copy) may hold it for a moment.
  bool opened = false;
  for (int attempt = 0; attempt < 50 && !(opened = OpenClipboard(owner)); ++attempt) Sleep(10);
  if (!opened) {
    const DWORD error = GetLastError();
    GlobalFree(memory);
    SetLastError(error);
    return false;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(format, memory) != nullptr;
  const DWORD error = GetLastError();
  CloseClipboard();
  if (!set) GlobalFree(memory);  // owned by the clipboard only once it took it
  SetLastError(error);
  return set;
}

bool SetClipboardText(const std::string& text, HWND owner) {
  const std::wstring wide = ToWide(text);
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return false;
  std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
  GlobalUnlock(memory);
  return SetClipboardMemory(CF_UNICODETEXT, memory, owner);
}

std::wstring ClipboardText(HWND owner) {
  std::wstring text;
  if (!OpenClipboard(owner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Bounded by the memory block: the text may lack its terminator.
      text.assign(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

}  // namespace qv
