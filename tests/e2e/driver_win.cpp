/*
 * Starts a program and works it from outside as a user would: it finds windows, sends keys and
 * mouse moves, and reads back text, pixels, registry values and memory use. TProcess holds the
 * child process; under StartDebugged a second thread runs the debug event loop and gathers debug
 * strings behind mutex_, where the reading methods pick them up. Window searches run through
 * enumeration callbacks that receive their criteria and hand back their result through a pointer
 * in the LPARAM. Waits repeat a check through WaitUntil, so a slow program delays an answer before
 * it fails it.
 */
#include "tests/e2e/driver_win.h"

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <memory>

#include <psapi.h>

#include <wincrypt.h>

#include "platform/ui/tray_icon_win.h"

namespace qv::e2e {

// The trailing separator is kept, so a file name can be appended directly: C:\a\b.exe gives C:\a\.
std::wstring BinDir() {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  std::wstring dir(path, n);
  return dir.substr(0, dir.find_last_of(L"\\/") + 1);
}

// The order matters: the debug loop returns only after the process's exit event, so Kill must come
// before the join, and the loop reads through pi_.hProcess, so the handles close after it.
TProcess::~TProcess() {
  Kill();
  if (debugger_.joinable()) debugger_.join();
  if (pi_.hThread) CloseHandle(pi_.hThread);
  if (pi_.hProcess) CloseHandle(pi_.hProcess);
}

bool TProcess::Start(const std::wstring& exe, const std::wstring& args,
                     const std::wstring& workDir) {
  // The quotes keep a path with spaces together as the first argument. CreateProcessW may write
  // into its command line, so it gets this local, writable string.
  std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  std::wstring dir = workDir.empty() ? exe.substr(0, exe.find_last_of(L"\\/")) : workDir;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  const BOOL ok = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 dir.c_str(), &si, &pi_);
  startError_ = ok ? 0 : GetLastError();
  return ok != FALSE;
}

// A debugger's events must be waited for on the thread that started the process.
void TProcess::DebugLoop(std::wstring exe, std::wstring cmd, HANDLE started) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  const std::wstring dir = exe.substr(0, exe.find_last_of(L"\\/"));
  const BOOL ok = CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                                 DEBUG_ONLY_THIS_PROCESS, nullptr, dir.c_str(), &si, &pi_);
  startError_ = ok ? 0 : GetLastError();
  // Signalled on failure too, or StartDebugged would wait for ever. The handle must not be touched
  // after this, because StartDebugged closes it as soon as it wakes.
  SetEvent(started);
  if (!ok) return;
  for (;;) {
    DEBUG_EVENT ev{};
    if (!WaitForDebugEvent(&ev, INFINITE)) return;
    DWORD status = DBG_CONTINUE;
    switch (ev.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        // The file handle in this event, and in the DLL event below, belongs to the debugger and
        // would leak if it were not closed here.
        if (ev.u.CreateProcessInfo.hFile) CloseHandle(ev.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (ev.u.LoadDll.hFile) CloseHandle(ev.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        // Only the loader's breakpoint is ours; the program handles its own exceptions.
        if (ev.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          // Passes the exception on to the program's own handlers; DBG_CONTINUE would make it
          // vanish before they saw it.
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case OUTPUT_DEBUG_STRING_EVENT: {
        const OUTPUT_DEBUG_STRING_INFO& info = ev.u.DebugString;
        const size_t unit = info.fUnicode ? 2 : 1;
        // The event gives the length in characters, so wide text needs two bytes for each.
        std::vector<char> bytes(size_t{info.nDebugStringLength} * unit);
        SIZE_T got = 0;
        ReadProcessMemory(pi_.hProcess, info.lpDebugStringData, bytes.data(), bytes.size(), &got);
        std::string text;
        // Rebuilds each character, low byte first for wide text, and stops at the terminator.
        // Anything outside ASCII becomes a question mark: the wide bytes 41 00 E9 00 give "A?".
        for (size_t i = 0; i + unit <= got; i += unit) {
          const unsigned c = unit == 2 ? static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)
                                       : static_cast<unsigned char>(bytes[i]);
          if (c == 0) break;
          text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
        // Held just for the append, since the test's thread may be reading the list meanwhile.
        std::lock_guard lock(mutex_);
        debugStrings_.push_back(std::move(text));
        break;
      }
      default:
        break;
    }
    // The program's threads stay halted until this call. The exit event needs it as well, which is
    // why the check for the end comes after it.
    ContinueDebugEvent(ev.dwProcessId, ev.dwThreadId, status);
    if (ev.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return;
  }
}

bool TProcess::StartDebugged(const std::wstring& exe, const std::wstring& args) {
  std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The thread gets its own copies of the strings, because it goes on running after this method's
  // locals are gone.
  debugger_ = std::thread(&TProcess::DebugLoop, this, exe, cmd, started);
  // Once this returns, DebugLoop has either filled pi_ or recorded the error in startError_.
  WaitForSingleObject(started, INFINITE);
  CloseHandle(started);
  return pi_.hProcess != nullptr;
}

std::vector<std::string> TProcess::DebugStrings() const {
  std::lock_guard lock(mutex_);
  return debugStrings_;
}

// Counts the recorded strings that contain the text, not its occurrences: a string that holds it
// twice adds one.
size_t TProcess::CountDebugStrings(const std::string& text) const {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const std::string& s : debugStrings_) n += s.find(text) != std::string::npos;
  return n;
}

// A string recorded before the call counts too, so this can succeed at once.
bool TProcess::WaitForDebugString(const std::string& text, DWORD timeoutMs) const {
  return WaitUntil([&] { return CountDebugStrings(text) > 0; }, timeoutMs);
}

// False means either no process or a timeout; the exit code is written only when the process has
// ended.
bool TProcess::WaitExit(DWORD timeoutMs, DWORD* code) {
  if (!pi_.hProcess || WaitForSingleObject(pi_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  if (code) GetExitCodeProcess(pi_.hProcess, code);
  return true;
}

bool TProcess::Running() const {
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

// TerminateProcess returns before the process is gone, hence the wait of up to five seconds. A
// process that ended by itself keeps its own exit code; one ended here reports 99.
void TProcess::Kill() {
  if (Running()) {
    TerminateProcess(pi_.hProcess, 99);
    WaitForSingleObject(pi_.hProcess, 5000);
  }
}

namespace {

// A null class or title, or a pid of 0, matches every window.
struct TFind {
  const wchar_t* cls;
  const wchar_t* title;
  DWORD pid;
  HWND found;
};

// Returning FALSE ends the enumeration at the first match. The title is compared last because
// reading it sends a message to the window, which the pid and class tests spare most others when
// they are given.
BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<TFind*>(lp);
  if (f->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != f->pid) return TRUE;
  }
  if (f->cls && ClassOf(hwnd) != f->cls) return TRUE;
  if (f->title && WindowText(hwnd) != f->title) return TRUE;
  f->found = hwnd;
  return FALSE;
}

}  // namespace

// Each round enumerates the windows afresh, so one created during the wait is found. Hidden
// windows match as well; the result is null after a timeout.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD pid, DWORD timeoutMs) {
  TFind f{className, title, pid, nullptr};
  WaitUntil(
      [&] {
        EnumWindows(FindProc, reinterpret_cast<LPARAM>(&f));
        return f.found != nullptr;
      },
      timeoutMs);
  return f.found;
}

namespace {

struct TPidWindows {
  DWORD pid;
  std::vector<HWND> list;
};

BOOL CALLBACK CollectProc(HWND hwnd, LPARAM lp) {
  auto* t = reinterpret_cast<TPidWindows*>(lp);
  DWORD p = 0;
  GetWindowThreadProcessId(hwnd, &p);
  if (p == t->pid) t->list.push_back(hwnd);
  return TRUE;
}

}  // namespace

// Includes hidden windows, so callers that need a shown one test IsWindowVisible themselves.
std::vector<HWND> TopLevelWindows(DWORD pid) {
  TPidWindows t{pid, {}};
  EnumWindows(CollectProc, reinterpret_cast<LPARAM>(&t));
  return t.list;
}

std::wstring WindowText(HWND hwnd) {
  wchar_t buf[1024];
  // WM_GETTEXT rather than GetWindowText, which does not read other processes' controls.
  const LRESULT n = SendMessageW(hwnd, WM_GETTEXT, std::size(buf), reinterpret_cast<LPARAM>(buf));
  // Built from the returned length, because a window that answers 0 may leave the buffer
  // unwritten. Longer texts are cut to 1023 characters.
  return std::wstring(buf, static_cast<size_t>(n > 0 ? n : 0));
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buf[256];
  const int n = GetClassNameW(hwnd, buf, static_cast<int>(std::size(buf)));
  return std::wstring(buf, n > 0 ? n : 0);
}

namespace {

// The class must match exactly, while Text is only a prefix; a null Text or ChildCls drops that
// condition.
struct TSearch {
  const wchar_t* Cls;
  const wchar_t* Text;
  const wchar_t* ChildCls;
  bool ShownOnly;
  HWND Found = nullptr;
};

BOOL CALLBACK FindDescendantProc(HWND hwnd, LPARAM data) {
  auto& s = *reinterpret_cast<TSearch*>(data);
  // FindWindowExW looks for ChildCls among the window's direct children only, not deeper.
  if (ClassOf(hwnd) == s.Cls && (!s.Text || WindowText(hwnd).starts_with(s.Text)) &&
      (!s.ChildCls || FindWindowExW(hwnd, nullptr, s.ChildCls, nullptr)) &&
      (!s.ShownOnly || IsWindowVisible(hwnd))) {
    s.Found = hwnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

HWND FindDescendant(HWND parent, const wchar_t* cls, const wchar_t* text, const wchar_t* childCls,
                    bool shownOnly) {
  TSearch search{cls, text, childCls, shownOnly};
  // Visits nested children at every depth, so the match need not be a direct child of parent.
  EnumChildWindows(parent, FindDescendantProc, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Lists direct children only, in their Z order; a child without text still adds an empty string,
// which keeps the positions aligned.
std::vector<std::wstring> ChildTexts(HWND hwnd) {
  std::vector<std::wstring> texts;
  for (HWND c = GetWindow(hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    texts.push_back(WindowText(c));
  return texts;
}

// All events go in one SendInput call, so no other input can fall between them. Keys are released
// in reverse: Ctrl and C give Ctrl down, C down, C up, Ctrl up.
void SendKeyCombo(const std::vector<WORD>& vkeys) {
  std::vector<INPUT> in;
  for (WORD vk : vkeys) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.push_back(i);
  }
  for (auto it = vkeys.rbegin(); it != vkeys.rend(); ++it) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = *it;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(*it, MAPVK_VK_TO_VSC));
    i.ki.dwFlags = KEYEVENTF_KEYUP;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

// Keeps the order of SendKeyCombo but sends each event by itself, 30 ms apart, so the receiver can
// handle one before the next arrives.
void TypeKeyCombo(const std::vector<WORD>& vkeys) {
  for (WORD vk : vkeys) {
    SendKey(vk, false);
    Sleep(30);
  }
  for (auto it = vkeys.rbegin(); it != vkeys.rend(); ++it) {
    SendKey(*it, true);
    if (it + 1 != vkeys.rend()) Sleep(30);
  }
}

void SendKey(WORD vkey, bool up) {
  INPUT i{};
  i.type = INPUT_KEYBOARD;
  i.ki.wVk = vkey;
  i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vkey, MAPVK_VK_TO_VSC));
  i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &i, sizeof(INPUT));
}

void MouseMoveTo(int x, int y) {
  INPUT i{};
  i.type = INPUT_MOUSE;
  i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // Absolute moves use a range of 0 to 65535 over the primary screen, and the last pixel maps to
  // 65535. At a width of 1920, x = 960 becomes 960 * 65535 / 1919 = 32784.
  i.mi.dx = x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
  i.mi.dy = y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
  SendInput(1, &i, sizeof(INPUT));
}

void LeftButton(bool down) {
  INPUT i{};
  i.type = INPUT_MOUSE;
  i.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  SendInput(1, &i, sizeof(INPUT));
}

// Repeats the move until the cursor is seen on the exact pixel, so that a press does not land
// elsewhere. After ten tries, about 600 ms, it returns regardless.
void MouseMoveToForAPress(int x, int y) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    MouseMoveTo(x, y);
    Sleep(60);
    POINT at{};
    if (GetCursorPos(&at) && at.x == x && at.y == y) return;
  }
}

void DragMouse(int fromX, int fromY, int toX, int toY, int steps) {
  MouseMoveToForAPress(fromX, fromY);
  LeftButton(true);
  Sleep(60);
  for (int k = 1; k <= steps; ++k) {
    // Multiplying before dividing makes the last step land exactly on the target: from 0 to 100 in
    // 3 steps gives 33, 66 and 100. With no steps, the button is pressed and released at the start
    // point.
    MouseMoveTo(fromX + (toX - fromX) * k / steps, fromY + (toY - fromY) * k / steps);
    Sleep(30);
  }
  Sleep(60);
  LeftButton(false);
  Sleep(100);
}

TScreenGrab GrabScreen() {
  TScreenGrab grab;
  grab.Width = GetSystemMetrics(SM_CXSCREEN);
  grab.Height = GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = grab.Width;
  info.bmiHeader.biHeight = -grab.Height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bmp = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bmp);
  // CAPTUREBLT brings in layered windows, which a plain copy may leave out.
  BitBlt(mem, 0, 0, grab.Width, grab.Height, screen, 0, 0, SRCCOPY | CAPTUREBLT);
  // GDI may batch its calls; the copy must be finished before the bits are read directly.
  GdiFlush();
  const auto* px = static_cast<const uint32_t*>(bits);
  // The pixels are copied out because the section's memory goes away with the bitmap.
  grab.Pixels.assign(px, px + size_t(grab.Width) * grab.Height);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  ReleaseDC(nullptr, screen);
  return grab;
}

bool TScreenGrab::SavePng(const std::wstring& path) const {
  bool ok = false;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    {
      // The image works directly on this copy's memory, so the vector is declared first and
      // outlives it. The inner scope destroys both before GDI+ shuts down.
      std::vector<uint32_t> opaque(Pixels);
      // The RGB format ignores the fourth byte, so whatever alpha the screen copy left there
      // cannot make the picture transparent.
      Gdiplus::Bitmap image(Width, Height, Width * 4, PixelFormat32bppRGB,
                            reinterpret_cast<BYTE*>(opaque.data()));
      const CLSID png = {
          0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
      ok = image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
  }
  return ok;
}

// A value of another registry type is refused and gives false, as a missing one does.
bool ReadRegDword(const wchar_t* key, const wchar_t* name, DWORD* value) {
  DWORD size = sizeof *value;
  return RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, value, &size) ==
         ERROR_SUCCESS;
}

bool ReadRegString(const wchar_t* key, const wchar_t* name, std::wstring* value) {
  // The first call only asks for the size in bytes, and the second fills a buffer of that size.
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS)
    return false;
  std::wstring buf(size / sizeof(wchar_t), L'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, buf.data(), &size) !=
      ERROR_SUCCESS)
    return false;
  // The size counts the terminator, so the string is cut at its first null; otherwise it would
  // compare unequal to the same text without one.
  buf.resize(wcsnlen(buf.c_str(), buf.size()));
  *value = buf;
  return true;
}

// The stored size is in bytes and includes the terminator: "abc" is written as 8 bytes.
bool WriteRegString(const wchar_t* key, const wchar_t* name, const std::wstring& value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool WriteRegDword(const wchar_t* key, const wchar_t* name, DWORD value) {
  return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value) ==
         ERROR_SUCCESS;
}

// The results are ignored, so a key that does not exist is not an error.
void DeleteRegTree(const wchar_t* key) {
  RegDeleteTreeW(HKEY_CURRENT_USER, key);
  RegDeleteKeyW(HKEY_CURRENT_USER, key);
}

std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  // The handle stays the clipboard's: the text is copied while it is locked, and the handle is not
  // freed. Without Unicode text the result is empty.
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      text = p;
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return text;
}

bool GrabScreenToPng(const std::wstring& path) {
  // Covers all monitors, where GrabScreen takes only the primary one. The origin is negative when
  // a monitor lies left of or above the primary.
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, x, y, SRCCOPY | CAPTUREBLT);
  // GDI+ must not be given a bitmap that is still selected into a device context.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);

  bool ok = false;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    {
      Gdiplus::Bitmap image(bmp, nullptr);
      // The PNG encoder's class id: {557CF406-1A04-11D3-9A73-0000F81EF32E}.
      const CLSID png = {
          0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
      ok = image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
  }
  // The GDI+ image does not take over the bitmap, so it is deleted here whether or not the save
  // worked.
  DeleteObject(bmp);
  return ok;
}

HWND VisibleWindowOfClass(DWORD pid, const wchar_t* cls) {
  for (HWND hwnd : TopLevelWindows(pid))
    if (ClassOf(hwnd) == cls && IsWindowVisible(hwnd)) return hwnd;
  return nullptr;
}

// Asks the tray icon's window for its menu, waits up to ten seconds for it to show, then posts the
// keys. The request is posted because a handler that runs the menu would hold a sent message until
// the menu closed. True means the keys were posted, not that the command has run.
bool ChooseFromTrayMenu(DWORD pid, const std::vector<WORD>& keys) {
  HWND tray = nullptr;
  for (HWND hwnd : TopLevelWindows(pid))
    if (ClassOf(hwnd) == L"TTrayIconWindow") tray = hwnd;
  if (!tray) return false;
  // Version 4 layout: the event in the low word of lParam, the icon id in the high word.
  PostMessageW(tray, TTrayIcon::CallbackMessage, 0, MAKELPARAM(WM_CONTEXTMENU, TTrayIcon::IconId));
  HWND menu = nullptr;
  if (!WaitUntil(
          [&] {
            // #32768 is the system's window class for popup menus.
            menu = FindWindowW(L"#32768", nullptr);
            return menu != nullptr && IsWindowVisible(menu);
          },
          10000))
    return false;
  for (WORD key : keys) {
    PostMessageW(menu, WM_KEYDOWN, key, 0);
    // Bits 30 and 31 mark a key that was down and is now being released, as in a real key-up
    // message.
    PostMessageW(menu, WM_KEYUP, key, 0xC0000000);
  }
  return true;
}

HWND OpenSettingsFromTray(DWORD pid, DWORD timeoutMs) {
  // With nothing selected, the first Up goes to the last item, so three reach the third from the
  // end and Enter chooses it.
  ChooseFromTrayMenu(pid, {VK_UP, VK_UP, VK_UP, VK_RETURN});
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = VisibleWindowOfClass(pid, L"TControlPnl")) != nullptr; },
            timeoutMs);
  Sleep(300);  // its controls are still being painted
  return dialog;
}

bool AnswerFileDialog(DWORD pid, const std::wstring& fileName, DWORD timeoutMs) {
  HWND dialog = nullptr;
  if (!WaitUntil(
          [&] {
            // #32770 is the system's dialog class; the dialog must be visible as well.
            for (HWND hwnd : TopLevelWindows(pid))
              if (ClassOf(hwnd) == L"#32770" && IsWindowVisible(hwnd)) dialog = hwnd;
            return dialog != nullptr;
          },
          timeoutMs))
    return false;
  Sleep(300);                                                   // filled in
  constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;  // cmb13, edt1
  // Depending on the dialog's style, the file name sits in a combo box or a plain edit, so both
  // ids are tried.
  HWND name = GetDlgItem(dialog, kFileNameCombo);
  if (!name) name = GetDlgItem(dialog, kFileNameEdit);
  if (!name) return false;
  // Sent, so the name is in place before OK arrives. OK itself is posted, so this call does not
  // wait while the program handles the file.
  SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
  return true;
}

std::string Sha256Of(const std::vector<uint8_t>& bytes) {
  std::string hex;
  HCRYPTPROV provider = 0;
  // A verify context needs no stored key container, which is enough for hashing.
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
    return hex;
  HCRYPTHASH hash = 0;
  if (CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash)) {
    BYTE digest[32];
    DWORD size = sizeof digest;
    if (CryptHashData(hash, bytes.data(), static_cast<DWORD>(bytes.size()), 0) &&
        CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0)) {
      static constexpr char kHex[] = "0123456789abcdef";
      for (DWORD i = 0; i < size; ++i) {
        // High half first, so 0x5A gives "5a" and a full digest 64 characters. If any call fails,
        // the string stays empty.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
      }
    }
    CryptDestroyHash(hash);
  }
  CryptReleaseContext(provider, 0);
  return hex;
}

// Reads the process's commit charge in one call; the zeroed structure makes a failed query give 0.
int64_t CommittedBytes(HANDLE process) {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(process, &counters, sizeof counters);
  return int64_t(counters.PagefileUsage);
}

int64_t PrivateBytes(HANDLE process) {
  int64_t total = 0;
  MEMORY_BASIC_INFORMATION region;
  // Steps from region to region by adding each size to its base, until the query fails beyond the
  // last address. Reserved memory, mapped files and program images are left out of the sum.
  for (const char* at = nullptr;
       VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
  }
  return total;
}

}  // namespace qv::e2e
