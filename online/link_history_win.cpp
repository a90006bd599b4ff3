/*
 * Ties the portable history code to Windows: it supplies the file's path, the ANSI code page
 * conversions, the date text and a write-through move, and it hands links to a browser. The
 * history operations ask for the path before touching the file and give up quietly when it is
 * empty. Paths about to be written pass through WritablePathOf, which installs the move before a
 * replacement can happen; reading uses plain PathOf. Text is UTF-8 between the functions and
 * becomes wide only for the system calls.
 */
#include "online/link_history_win.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>

#include "app/file_names_win.h"
#include "app/settings_store.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"
#include "platform/ui/web_link.h"

namespace qv {

namespace {

// Goes through UTF-16, the form both system calls share. Each call runs twice, first to learn the
// length and then to fill the buffer: in code page 1252 "é" is the byte E9, then one wide unit,
// then C3 A9 in UTF-8. Empty text returns early because the system call fails on a length of zero.
std::string Convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  const int wide = MultiByteToWideChar(from, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring w(wide, L'\0');
  MultiByteToWideChar(from, 0, text.data(), int(text.size()), w.data(), wide);
  const int bytes = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(bytes, '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

const TAnsiCodePage& Ansi() {
  static const TAnsiCodePage ansi{[](std::string_view t) { return Convert(t, CP_ACP, CP_UTF8); },
                                  [](std::string_view t) { return Convert(t, CP_UTF8, CP_ACP); }};
  return ansi;
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(ToWide(utf8));
}

bool MoveWriteThrough(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

// The path of a history about to be written: its replacements move with write-through.
std::filesystem::path WritablePathOf(const std::string& utf8) {
  // The static's initialiser runs once, at the first path asked for here, so the move is in place
  // before that path reaches a call that replaces the file.
  static const bool installed = (SetLinksFileMove(&MoveWriteThrough), true);
  (void)installed;
  return PathOf(utf8);
}

// The browser's path comes from the registry's open command: only a program is run.
bool IsProgramFile(const std::string& path) {
  return path.size() > 4 && SameTextAscii(std::string_view(path).substr(path.size() - 4), ".exe");
}

}  // namespace

std::string GetLinksFileName() {
  const std::string appData = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true);
  if (appData.empty()) return {};
  const std::string folder = appData + "\\Qvarlix\\LinksData";
  ForceDirectories(folder);
  return folder + "\\" + std::string(kLinksFileName);
}

std::string LinkDateText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t date[128] = {}, time[128] = {};
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr);
  std::string text = FromWide(date);
  // Date and time come from the same SYSTEMTIME, so they cannot fall on two sides of midnight.
  // Only exact midnight drops the time: 00:00:00.500 still gets it.
  if (now.wHour || now.wMinute || now.wSecond || now.wMilliseconds) {
    GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128);
    text += " " + FromWide(time);
  }
  return text;
}

TLinkDateFormat LinkDateFormat() {
  const auto info = [](LCTYPE type) {
    wchar_t text[128] = {};
    return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, text, 128) > 0 ? FromWide(text)
                                                                          : std::string();
  };
  // Filled by position, so the order must follow TLinkDateFormat's fields. A picture the system
  // does not give stays empty.
  return {info(LOCALE_SSHORTDATE), info(LOCALE_STIMEFORMAT), info(LOCALE_S1159),
          info(LOCALE_S2359)};
}

void AddLinkToFile(const std::string& link, const std::string& deleteHash, const std::string& title,
                   const std::string& linkDate) {
  // Tested before the path is asked for, because GetLinksFileName already creates the folder.
  if (CheckNotLinkSave) return;
  const std::string file = GetLinksFileName();
  if (file.empty()) return;
  AppendLinkRecord(WritablePathOf(file), FormatLinkLine({link, deleteHash, title, linkDate}),
                   Ansi());
}

std::vector<TLinkRecord> ReadLinkHistory() {
  const std::string file = GetLinksFileName();
  if (file.empty()) return {};
  // A file another program holds would read as none at all: its reason is told instead.
  const HANDLE probe = CreateFileW(PathOf(file).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    // Read at once, before another call can change it. A missing file or folder is simply an empty
    // history; other reasons reach the caller as an exception.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
    throw ELinkHistoryError(SysErrorMessage(error));
  }
  // The handle served only to test the opening; the reader gets the path, not the handle.
  CloseHandle(probe);
  return ReadLinkRecordsFromFile(PathOf(file), Ansi());
}

void UpdateLinkTitle(const std::string& link, const std::string& title) {
  const std::string file = GetLinksFileName();
  if (file.empty() || !FileExists(file)) return;
  UpdateLinkTitleInFile(WritablePathOf(file), Ansi(), link, title);
}

void DeleteLinkFromFile(const std::string& link) {
  const std::string file = GetLinksFileName();
  if (file.empty() || !FileExists(file)) return;
  DeleteLinkInFile(WritablePathOf(file), Ansi(), link);
}

bool OpenLink(const std::string& link) {
  // Only web links: a path, file:// or another protocol's link would run something.
  if (!IsWebLink(link)) return false;
  const std::wstring wideLink = ToWide(link);
  // A BrowserPath that is empty, missing or not an .exe leads to the else branch, where the system
  // picks the program for the link.
  if (IsProgramFile(BrowserPath) && FileExists(BrowserPath)) {
    // IsWebLink admits no quote or blank, so the quoted link stays one argument.
    const std::wstring argument = L"\"" + wideLink + L"\"";
    ShellExecuteW(nullptr, L"open", ToWide(BrowserPath).c_str(), argument.c_str(), nullptr,
                  SW_SHOW);
  } else {
    ShellExecuteW(nullptr, L"open", wideLink.c_str(), nullptr, nullptr, SW_SHOW);
  }
  return true;
}

}  // namespace qv
