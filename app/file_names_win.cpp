/*
 * Supplies the naming rules with the real clock, locale, shell folders and file system. The short
 * overloads fetch the current texts and pass them to their namesakes that take them as arguments.
 * The temporary folder getters first work out the path, which throws when the shell gives no base
 * folder, and the last two then create it. Failures of the system calls that create folders or
 * find the program surface as exceptions, whereas failed locale and shell queries yield empty
 * strings.
 */
#include "app/file_names_win.h"

#include <windows.h>

#include <shlobj.h>

#include "app/message_texts.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"

namespace qv {

namespace {

std::string LocaleText(LCTYPE type) {
  wchar_t buffer[16];
  const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 16);
  // The count includes the closing NUL, so 1 means empty text and 0 a failed call; both give "".
  return n > 1 ? FromWide(std::wstring_view(buffer, n - 1)) : std::string();
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesW(ToWide(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathExists(const std::string& path) {
  return GetFileAttributesW(ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::string& path) {
  const DWORD a = GetFileAttributesW(ToWide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it must be ruled out
  // first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Works from the deepest missing folder upwards by recursion: for "C:\a\b" it first calls itself
// with "C:\a", whose parent is a drive, creates that and then creates "b".
void ForceDirectories(const std::string& folder) {
  const std::string path = ExcludeTrailingPathDelimiter(folder);
  if (path.empty() || DirectoryExists(path)) return;
  const size_t slash = path.find_last_of('\\');
  // Stop at a drive ("C:") or a share's root; CreateDirectory reports those.
  if (slash != std::string::npos && slash > 0 && path[slash - 1] != ':' && path[slash - 1] != '\\')
    ForceDirectories(path.substr(0, slash));
  if (!CreateDirectoryW(ToWide(path).c_str(), nullptr)) {
    // The error is saved before DirectoryExists makes further system calls that could overwrite
    // it. A folder that someone else created since the check above counts as success, but a file
    // of that name does not.
    const DWORD error = GetLastError();
    if (!(error == ERROR_ALREADY_EXISTS && DirectoryExists(path))) throw EOSError(error);
  }
}

void ForceSaveFolder(const std::string& folder) {
  try {
    ForceDirectories(folder);
  } catch (const EOSError&) {
    throw std::runtime_error(FormatText(SaveFolderUnusable, {folder}));
  }
}

std::string GetProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw EOSError(GetLastError());
    // A truncated path returns the full buffer size, so only a smaller count proves the name
    // complete; otherwise the buffer doubles, 260 to 520 and so on.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return FromWide(path.substr(0, path.find_last_of(L'\\')));
}

TDateTimeTexts NowDateTimeTexts() {
  // Both texts come from this one reading, so they cannot fall on different sides of midnight.
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128], time[128];
  const int d =
      GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr);
  const int t = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128);
  return {d > 1 ? FromWide(std::wstring_view(date, d - 1)) : std::string(),
          t > 1 ? FromWide(std::wstring_view(time, t - 1)) : std::string()};
}

std::string MakeFileNamePrefix(std::string_view prefix) {
  return MakeFileNamePrefix(prefix, NowDateTimeTexts());
}

std::string DateTimeStamp() {
  return DateTimeStamp(NowDateTimeTexts());
}

std::string FormatFileSize(int64_t size) {
  return FormatFileSize(size, LocaleText(LOCALE_SDECIMAL));
}

std::string GetSpecialFolderPath(int csidl, bool create) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl | (create ? CSIDL_FLAG_CREATE : 0), nullptr,
                              SHGFP_TYPE_CURRENT, path)))
    return {};
  // The path is narrowed only after the call succeeded; callers must handle the empty result
  // above.
  return FromWide(path);
}

std::string GetLocalTempFolder() {
  // Only the base folder may be created here; Temp itself is just named.
  return LocalTempFolderOf(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true));
}

std::string GetAppTempFolder() {
  const std::string folder = AppTempFolderOf(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true));
  ForceDirectories(folder);
  return folder;
}

std::string GetGIFFramesFolder() {
  const std::string folder = GIFFramesFolderOf(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true));
  ForceDirectories(folder);
  return folder;
}

std::string GetUniqueFileName(const std::string& folder, std::string_view name,
                              std::string_view separator, bool createFolder,
                              std::string_view extension) {
  // Must run before the search. Its failure arrives as the runtime_error with the user's message,
  // not as EOSError.
  if (createFolder) ForceSaveFolder(folder);
  // A folder of that name cannot be written as a file either.
  return FirstFreeFileName(folder, name, separator, extension, PathExists);
}

std::string GetUniqueFolderName(const std::string& folder, std::string_view name,
                                bool createFolder) {
  if (createFolder) ForceDirectories(folder);
  // Blocks the calling thread in steps of 50 ms until the locale's time text changes. The folder
  // returned is not created yet.
  return FirstFreeFolderName(folder, name, NowDateTimeTexts, DirectoryExists, [] { Sleep(50); });
}

}  // namespace qv
