#include "online/link_history_win.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>

#include "app/file_names_win.h"
#include "app/settings_store.h"
#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"
#include "platform/ui/web_link.h"

namespace qv {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string Convert(const std::string& text, UINT from, UINT to) {
  if (text.empty() || from == to) return text;
  const int wide = MultiByteToWideChar(from, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring w(wide, L'\0');
  MultiByteToWideChar(from, 0, text.data(), int(text.size()), w.data(), wide);
  const int bytes = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(bytes, '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(ToWide(utf8));
}

// The code page the file is kept in, and its text without the mark.
UINT FileCodePage(const std::string& bytes) {
  return bytes.starts_with(kUtf8Bom) ? CP_UTF8 : CP_ACP;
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
  if (now.wHour || now.wMinute || now.wSecond || now.wMilliseconds) {
    GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128);
    text += " " + FromWide(time);
  }
  return text;
}

void AddLinkToFile(const std::string& link, const std::string& deleteHash, const std::string& title,
                   const std::string& linkDate) {
  if (CheckNotLinkSave) return;
  const std::string file = GetLinksFileName();
  if (file.empty()) return;
  const std::filesystem::path path = PathOf(file);
  const UINT codePage = FileCodePage(ReadLinksFile(path).substr(0, kUtf8Bom.size()));
  const std::string line = FormatLinkLine({link, deleteHash, title, linkDate});
  AppendLinkLine(path, Convert(line, CP_UTF8, codePage));
}

std::vector<TLinkRecord> ReadLinkHistory() {
  const std::string file = GetLinksFileName();
  if (file.empty()) return {};
  std::string bytes = ReadLinksFile(PathOf(file));
  const UINT codePage = FileCodePage(bytes);
  if (codePage == CP_UTF8) bytes.erase(0, kUtf8Bom.size());
  return ReadLinkRecords(Convert(bytes, codePage, CP_UTF8));
}

void UpdateLinkTitle(const std::string& link, const std::string& title) {
  const std::string file = GetLinksFileName();
  if (file.empty() || !FileExists(file)) return;
  const std::filesystem::path path = PathOf(file);
  const std::string bytes = ReadLinksFile(path);
  const UINT codePage = FileCodePage(bytes);
  ReplaceLinksFile(path, UpdateLinkTitleInText(bytes, Convert(link, CP_UTF8, codePage),
                                               Convert(title, CP_UTF8, codePage)));
}

void DeleteLinkFromFile(const std::string& link) {
  const std::string file = GetLinksFileName();
  if (file.empty() || !FileExists(file)) return;
  const std::filesystem::path path = PathOf(file);
  const std::string bytes = ReadLinksFile(path);
  ReplaceLinksFile(path, DeleteLinkInText(bytes, Convert(link, CP_UTF8, FileCodePage(bytes))));
}

bool OpenLink(const std::string& link) {
  // Only web links: a path, file:// or another protocol's link would run something.
  if (!IsWebLink(link)) return false;
  const std::wstring wideLink = ToWide(link);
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
