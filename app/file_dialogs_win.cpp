#include "app/file_dialogs_win.h"

#include <commdlg.h>

#include <vector>

#include "app/file_names_win.h"
#include "app/settings_store.h"
#include "platform/text/wide_win.h"

namespace qv {

namespace {

// The filter with its separators as NULs and two at the end.
std::wstring DialogFilter(const std::string& filter) {
  std::wstring wide = ToWide(filter);
  for (wchar_t& c : wide)
    if (c == L'|') c = L'\0';
  wide.push_back(L'\0');
  wide.push_back(L'\0');
  return wide;
}

constexpr DWORD kNameChars = 32768;  // long paths

}  // namespace

bool PromptForSaveFile(HWND owner, const std::string& title, const std::string& proposal,
                       const std::string& filter, int& filterIndex, std::string& fileName) {
  const std::wstring wideFilter = DialogFilter(filter);
  const std::wstring wideTitle = ToWide(title);
  std::vector<wchar_t> name(kNameChars, L'\0');
  const std::wstring initial = ToWide(proposal);
  initial.copy(name.data(), std::min<size_t>(initial.size(), kNameChars - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = wideFilter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = kNameChars;
  ofn.lpstrTitle = wideTitle.empty() ? nullptr : wideTitle.c_str();
  // Pictures go to the save folder unless the user goes elsewhere.
  const std::wstring folder = ToWide(SavePath);
  if (DirectoryExists(SavePath)) ofn.lpstrInitialDir = folder.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER |
              OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return false;
  filterIndex = static_cast<int>(ofn.nFilterIndex);
  fileName = FromWide(name.data());
  return true;
}

bool PromptForOpenFile(HWND owner, const std::string& filter, std::string& fileName) {
  const std::wstring wideFilter = DialogFilter(filter);
  std::vector<wchar_t> name(kNameChars, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = wideFilter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = kNameChars;
  ofn.Flags =
      OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&ofn)) return false;
  fileName = FromWide(name.data());
  return true;
}

}  // namespace qv
