/*
 * Runs a console encoder with captured output, replaces files through finished temporary siblings,
 * and wraps several Windows shell services. ConvertPngToWebP joins the first two: it picks a
 * sibling name, clears stale ones, runs the encoder into the sibling and renames the result over
 * the destination. The path, quoting and placement rules come from the platform-neutral functions
 * of shell_operations.h, and the code here supplies the system calls around them. Handles, item
 * lists and menus sit in owning wrappers, so early returns and exceptions release them.
 */
#include "app/shell_operations_win.h"

#include <shlobj.h>
#include <wrl/client.h>

#include <memory>
#include <utility>
#include <vector>

#include "app/file_names_win.h"
#include "app/image_encoding_win.h"
#include "app/monitor_layout.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"

namespace qv {

using Microsoft::WRL::ComPtr;

EOleSysError::EOleSysError(HRESULT code)
    : std::runtime_error(SysErrorMessage(static_cast<DWORD>(code))), ErrorCode(code) {}

namespace {

// Turns a failing HRESULT into an exception; success codes other than S_OK, such as S_FALSE, pass.
void OleCheck(HRESULT hr) {
  if (FAILED(hr)) throw EOleSysError(hr);
}

struct THandleCloser {
  void operator()(HANDLE h) const {
    // CreateFile-style calls report failure as INVALID_HANDLE_VALUE and others as null, so neither
    // is closed.
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using THandle = std::unique_ptr<void, THandleCloser>;

struct TPidlFree {
  // The shell allocates item lists with the COM task allocator, so delete or free would corrupt
  // the heap.
  void operator()(ITEMIDLIST* p) const { CoTaskMemFree(p); }
};
using TPidl = std::unique_ptr<ITEMIDLIST, TPidlFree>;

struct TMenuDestroyer {
  void operator()(HMENU m) const { DestroyMenu(m); }
};
using TMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, TMenuDestroyer>;

std::string FromAnsi(const std::string& bytes) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty input is answered here.
  if (bytes.empty()) return {};
  // The first call only measures. With an explicit length no terminator is counted, so n is
  // exactly the text's size.
  const int n =
      MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
  return FromWide(wide);
}

}  // namespace

TConsoleResult RunConsoleCommand(const std::string& program, std::span<const std::string> arguments,
                                 const std::string& workingFolder) {
  TConsoleResult result;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return result;
  THandle reader(readEnd), writer(writeEnd);
  // Only the child's end is inherited, or our copy would keep the pipe open.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  // The extended structure carries the attribute list. Its cb must be the extended size and
  // EXTENDED_STARTUPINFO_PRESENT must be passed, or the list is not used.
  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.StartupInfo.hStdOutput = writeEnd;
  si.StartupInfo.hStdError = writeEnd;
  // The child inherits its standard handles and nothing else of ours (files, keys, the
  // other pipes of the moment).
  std::vector<HANDLE> inherited{writeEnd};
  DWORD inputFlags = 0;
  const HANDLE input = si.StartupInfo.hStdInput;
  // CreateProcessW rejects a handle list that has a handle not marked inheritable, so our input
  // joins only when it is.
  if (input && input != INVALID_HANDLE_VALUE && GetHandleInformation(input, &inputFlags) &&
      (inputFlags & HANDLE_FLAG_INHERIT))
    inherited.push_back(input);
  SIZE_T listSize = 0;
  // This call is expected to fail; it is made for the buffer size it stores in listSize.
  InitializeProcThreadAttributeList(nullptr, 1, 0, &listSize);
  std::vector<char> listBuffer(listSize);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listBuffer.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &listSize)) return result;
  // Declared after listBuffer, so it is destroyed first and the list is torn down while its memory
  // still exists.
  struct TListFree {
    LPPROC_THREAD_ATTRIBUTE_LIST List;
    ~TListFree() { DeleteProcThreadAttributeList(List); }
  } freeList{list};
  // The list keeps a pointer to the handles instead of copying them, so `inherited` must stay
  // alive and unchanged until CreateProcessW returns.
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                 inherited.size() * sizeof(HANDLE), nullptr, nullptr))
    return result;
  si.lpAttributeList = list;
  // Not const, because CreateProcessW may write into the command line buffer.
  std::wstring commandLine = ToWide(BuildCommandLine(program, arguments));
  const std::wstring folder = ToWide(workingFolder);
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(ToWide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     EXTENDED_STARTUPINFO_PRESENT, nullptr,
                     folder.empty() ? nullptr : folder.c_str(), &si.StartupInfo, &pi);
  // Our write end must close before the reading starts. While it is open ReadFile would wait for
  // more data even after the child has ended.
  writer.reset();
  if (!started) return result;
  THandle process(pi.hProcess), thread(pi.hThread);
  result.Started = true;

  std::string bytes;
  char buffer[255];
  DWORD got = 0;
  // The pipe is emptied before the wait below: a child that fills it blocks in its write and would
  // never end if we waited first.
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    bytes.append(buffer, got);
  // The end of the output does not prove the process is gone, and asking too early would give
  // STILL_ACTIVE (259) as the exit code.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(pi.hProcess, &code)) result.ExitCode = code;
  // Converted as a whole, so a character split between two reads stays whole.
  result.Output = FromAnsi(bytes);
  return result;
}

namespace {

// The folder and the name of a file's path.
std::pair<std::string, std::string> SplitPath(const std::string& file) {
  // "C:\pics\a.webp" gives "C:\pics" and "a.webp"; a bare "a.webp" gives the current folder "."
  // and the name itself.
  const size_t slash = file.find_last_of("\\/");
  if (slash == std::string::npos) return {".", file};
  return {file.substr(0, slash), file.substr(slash + 1)};
}

}  // namespace

std::string TempSiblingName(const std::string& destination) {
  const auto [folder, name] = SplitPath(destination);
  // The shape must match what IsOwnTempSiblingName accepts, such as "~a.webp.1.tmp", or
  // RemoveStaleTempSiblings would not recognise leftovers. Staying in the destination's folder
  // lets the final move be a rename on the same volume.
  return GetUniqueFileName(folder, "~" + name, ".", false, ".tmp");
}

void RemoveStaleTempSiblings(const std::string& destination) {
  const std::string folder = SplitPath(destination).first;
  // What this run writes is younger than the run: another thread's file is never taken.
  FILETIME started{}, ended{}, kernel{}, user{};
  if (!GetProcessTimes(GetCurrentProcess(), &started, &ended, &kernel, &user)) return;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(ToWide(JoinPath(folder, "~*.tmp")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = FromWide(found.cFileName);
    // The search pattern is only a coarse filter, so the full name is tested again. A file written
    // at or after the process start is kept. `continue` still reaches the FindNextFileW in the
    // loop condition.
    if (!IsOwnTempSiblingName(name) || CompareFileTime(&found.ftLastWriteTime, &started) >= 0)
      continue;
    DeleteFileW(ToWide(JoinPath(folder, name)).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

void ReplaceWithFinished(const std::string& finished, const std::string& destination) {
  if (MoveFileExW(ToWide(finished).c_str(), ToWide(destination).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return;
  // Read before DeleteFileW, which could overwrite the error of the failed move.
  const DWORD error = GetLastError();
  DeleteFileW(ToWide(finished).c_str());
  throw EOSError(error);
}

void ConvertPngToWebP(const std::string& pngFile, const std::string& webpFile,
                      const std::string& encoderFolder) {
  const std::string encoder = JoinPath(encoderFolder, kWebPEncoderName);
  if (!FileExists(encoder)) throw std::runtime_error("cwebp.exe file not found");
  const std::string converted = TempSiblingName(webpFile);
  RemoveStaleTempSiblings(webpFile);
  // The encoder writes to the sibling, so an existing WebP file is untouched until
  // ReplaceWithFinished.
  const std::vector<std::string> arguments{"-q", "100", pngFile, "-o", converted};
  const TConsoleResult run = RunConsoleCommand(encoder, arguments, encoderFolder);
  DeleteFileW(ToWide(pngFile).c_str());
  // An exit code of 0 is not enough: a missing or zero-byte file counts as a failure as well.
  if (!WebPConverted(run.Started, run.ExitCode, GetFileSizeByName(converted))) {
    DeleteFileW(ToWide(converted).c_str());  // an empty or partial file is no picture
    throw std::runtime_error("The WebP file could not be written: " + webpFile);
  }
  ReplaceWithFinished(converted, webpFile);
}

void ExecuteFile(const std::string& fileName) {
  // The result is dropped, so the caller does not learn whether the file opened.
  ShellExecuteW(nullptr, nullptr, ToWide(fileName).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool OpenFolderAndSelect(const std::string& fileName) {
  TPidl item(ILCreateFromPathW(ToWide(fileName).c_str()));
  if (!item) return false;
  // With a count of 0 the item list names the item itself, and the shell opens its parent folder
  // and selects it.
  return SUCCEEDED(SHOpenFolderAndSelectItems(item.get(), 0, nullptr, 0));
}

void ShowShellContextMenu(const std::string& fileName, int x, int y, HWND window) {
  const size_t slash = fileName.find_last_of('\\');
  // The trailing backslash stays, so "C:\a.png" gives the root "C:\" and not "C:", which means the
  // drive's current folder.
  std::wstring folderPath = ToWide(slash == std::string::npos ? "" : fileName.substr(0, slash + 1));
  std::wstring itemName =
      ToWide(slash == std::string::npos ? fileName : fileName.substr(slash + 1));

  ComPtr<IShellFolder> desktop;
  OleCheck(SHGetDesktopFolder(&desktop));
  ITEMIDLIST* raw = nullptr;
  OleCheck(desktop->ParseDisplayName(window, nullptr, folderPath.data(), nullptr, &raw, nullptr));
  TPidl folderPidl(raw);
  ComPtr<IShellFolder> folder;
  OleCheck(desktop->BindToObject(folderPidl.get(), nullptr, IID_PPV_ARGS(&folder)));
  raw = nullptr;
  OleCheck(folder->ParseDisplayName(window, nullptr, itemName.data(), nullptr, &raw, nullptr));
  TPidl itemPidl(raw);

  ComPtr<IContextMenu> menu;
  // The name was parsed relative to `folder`, so this item list is valid only together with that
  // folder object.
  PCUITEMID_CHILD child = itemPidl.get();
  folder->GetUIObjectOf(window, 1, &child, IID_IContextMenu, nullptr,
                        reinterpret_cast<void**>(menu.GetAddressOf()));
  if (!menu) return;

  POINT pt{x, y};
  ClientToScreen(window, &pt);
  TMenu popup(CreatePopupMenu());
  if (!popup) return;
  // Command ids start at 1 because TrackPopupMenu with TPM_RETURNCMD gives 0 when nothing is
  // chosen.
  menu->QueryContextMenu(popup.get(), 0, 1, 0x7FFF, CMF_EXPLORE | CMF_CANRENAME);
  ComPtr<IContextMenu2> menu2;
  menu.As(&menu2);
  const int command = static_cast<int>(
      TrackPopupMenu(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, 0, window, nullptr));
  if (command > 0) {
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // The verb is the offset from the first id, so a returned 5 invokes command 4.
    info.lpVerb = MAKEINTRESOURCEA(command - 1);
    info.nShow = SW_SHOWNORMAL;
    menu->InvokeCommand(&info);
  }
}

bool DeleteFileOrFolder(const std::string& path) {
  std::string tempFolder;
  try {
    tempFolder = GetAppTempFolder();
  } catch (const std::exception&) {
    return false;
  }
  // This guard must stay ahead of the delete: SHFileOperationW would expand wildcards and take
  // whole folders without asking.
  if (!IsDeletablePath(path, tempFolder)) return false;
  std::wstring from = ToWide(path);
  from.append(2, L'\0');  // a list of names, ended by an empty one
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // FOF_ALLOWUNDO is absent, so nothing goes to the recycle bin.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  // The call can return 0 although part of the operation was aborted, so both are checked.
  return SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
}

bool GetTaskbarPos(APPBARDATA& data) {
  APPBARDATA query{};
  query.cbSize = sizeof query;
  query.hWnd = FindWindowW(L"Shell_TrayWnd", nullptr);
  if (!query.hWnd || SHAppBarMessage(ABM_GETTASKBARPOS, &query) != 1) return false;
  // Copied only on success; a failed query leaves the caller's structure as it was.
  data = query;
  return true;
}

void PlaceFormNearTaskbar(HWND window) {
  RECT bounds;
  if (!GetWindowRect(window, &bounds)) return;
  std::optional<TTaskbarInfo> taskbar;
  APPBARDATA data{};
  if (GetTaskbarPos(data))
    taskbar = TTaskbarInfo{data.uEdge, static_cast<int>(data.rc.right - data.rc.left),
                           static_cast<int>(data.rc.bottom - data.rc.top)};
  const TRect primary = TRect::Bounds(PrimaryMonitorLeft, PrimaryMonitorTop, PrimaryMonitorWidth,
                                      PrimaryMonitorHeight);
  // With a 1920 x 1080 monitor at 0,0, a bottom taskbar 48 high and a 300 x 100 window, this gives
  // X = 1920 - 300 - 5 = 1615 and Y = 1080 - 100 - 48 - 5 = 927.
  const std::optional<TPoint> at =
      TaskbarPlacement(taskbar, primary, bounds.right - bounds.left, bounds.bottom - bounds.top);
  if (at)
    SetWindowPos(window, nullptr, at->X, at->Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace qv
