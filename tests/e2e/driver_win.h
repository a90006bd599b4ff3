#pragma once
// The end-to-end test driver: starts the program under test, finds its windows,
// sends it messages and input, and reads what it left behind.

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::e2e {

// The folder of the running test exe, with a trailing separator; the program
// under test and its data sit there too.
std::wstring BinDir();

class TProcess {
 public:
  TProcess() = default;
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // Starts `exe` with `args` (already quoted) in `workDir` (empty: the exe's folder).
  bool Start(const std::wstring& exe, const std::wstring& args, const std::wstring& workDir = {});
  // The same as its debugger, so that what it writes with OutputDebugString is kept.
  bool StartDebugged(const std::wstring& exe, const std::wstring& args);
  // Why the last start failed: CreateProcess's error code, 0 when it did not.
  DWORD StartError() const { return startError_; }
  std::vector<std::string> DebugStrings() const;
  // Polls until a debug string contains `text`.
  bool WaitForDebugString(const std::string& text, DWORD timeoutMs) const;
  size_t CountDebugStrings(const std::string& text) const;
  // True when it ended within `timeoutMs`; its exit code goes to `code`.
  bool WaitExit(DWORD timeoutMs, DWORD* code = nullptr);
  bool Running() const;
  void Kill();
  DWORD Pid() const { return pi_.dwProcessId; }

 private:
  void DebugLoop(std::wstring exe, std::wstring cmd, HANDLE started);

  PROCESS_INFORMATION pi_{};
  DWORD startError_ = 0;
  std::thread debugger_;
  mutable std::mutex mutex_;
  std::vector<std::string> debugStrings_;
};

// Polls until a top-level window of that class (and title, unless null) exists,
// of process `pid` unless 0. Hidden windows count.
HWND WaitForWindow(const wchar_t* className, const wchar_t* title, DWORD pid, DWORD timeoutMs);
// Polls until `predicate` holds or the time is up.
template <typename F>
bool WaitUntil(F predicate, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (predicate()) return true;
    if (GetTickCount64() >= end) return false;
    Sleep(20);
  }
}

std::vector<HWND> TopLevelWindows(DWORD pid);
std::wstring WindowText(HWND hwnd);
std::wstring ClassOf(HWND hwnd);
// The first visible top-level window of class `cls` of process `pid`, or null.
HWND VisibleWindowOfClass(DWORD pid, const wchar_t* cls);
// A descendant of `parent` of that class whose text starts with `text` (any text when
// null) and that holds a child of class `childCls` (when given); with `shownOnly`, one
// that is shown, as a user can click it.
HWND FindDescendant(HWND parent, const wchar_t* cls, const wchar_t* text,
                    const wchar_t* childCls = nullptr, bool shownOnly = false);
// The texts of a window's child controls, in Z order.
std::vector<std::wstring> ChildTexts(HWND hwnd);

// Presses the keys in order and releases them in reverse, through SendInput.
void SendKeyCombo(const std::vector<WORD>& vkeys);
// The same a key at a time, as a hand presses them, for a hotkey edit: a release reaches
// its low-level hook at once, ahead of the presses still queued, so keys sent in one go
// can reach it out of order.
void TypeKeyCombo(const std::vector<WORD>& vkeys);

// One key down or up, and the mouse (absolute screen coordinates), through SendInput.
void SendKey(WORD vkey, bool up);
void MouseMoveTo(int x, int y);
void LeftButton(bool down);
// The same for a press that follows: Wine moves the X pointer after the moves sent here, and
// a window that appears or changes under it meanwhile reports the pointer where it was
// before (where the test parked it before an overlay came), which would take the press
// there. So the move is sent until it holds.
void MouseMoveToForAPress(int x, int y);
// Moves there in `steps` steps with the left button down, and lets go.
void DragMouse(int fromX, int fromY, int toX, int toY, int steps = 8);

// The screen's pixels (0x00RRGGBB), grabbed at once.
struct TScreenGrab {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Pixels;  // top-down rows
  uint32_t At(int x, int y) const { return Pixels[size_t(y) * Width + x] & 0xFFFFFF; }
  bool SavePng(const std::wstring& path) const;
};
TScreenGrab GrabScreen();

// Registry values of the current user.
bool ReadRegDword(const wchar_t* key, const wchar_t* name, DWORD* value);
bool ReadRegString(const wchar_t* key, const wchar_t* name, std::wstring* value);
bool WriteRegString(const wchar_t* key, const wchar_t* name, const std::wstring& value);
bool WriteRegDword(const wchar_t* key, const wchar_t* name, DWORD value);
void DeleteRegTree(const wchar_t* key);

std::wstring ClipboardText();

// Opens the tray icon's menu of process `pid` and posts the keys to it (Wine's popup
// menus track keys posted to them); false when there is no icon or no menu.
bool ChooseFromTrayMenu(DWORD pid, const std::vector<WORD>& keys);
// The settings dialog of process `pid`, chosen from its tray menu (Close is the last
// item, Select-and-upload above it), once it shows; null when it does not in time.
HWND OpenSettingsFromTray(DWORD pid, DWORD timeoutMs);
// Waits for a file dialog of process `pid`, types the name and confirms it.
bool AnswerFileDialog(DWORD pid, const std::wstring& fileName, DWORD timeoutMs);

// The memory a process has committed (its page-file use: Wine counts nothing as private).
int64_t CommittedBytes(HANDLE process);
// The private memory a process has committed in its Windows address space, what Windows
// shows as its private bytes. Under Wine the page-file use above also holds the host
// allocator's own keeping, which grows and shrinks by tens of megabytes on its own.
int64_t PrivateBytes(HANDLE process);

// The SHA-256 of the bytes in lowercase hexadecimal.
std::string Sha256Of(const std::vector<uint8_t>& bytes);

// Grabs the whole virtual screen into a PNG file.
bool GrabScreenToPng(const std::wstring& path);

}  // namespace qv::e2e
