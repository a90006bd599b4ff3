/*
 * Runs the common Windows file dialogs on the program's narrow strings: titles, filters and names
 * are widened going in, and the chosen name is narrowed coming out. Saving a picture is a loop
 * around the plain save dialog: each round takes the typed name, derives the file name and format
 * from it, and ends on cancel or on a name that needs no more questions. In that loop the typed
 * name and the filter index carry over from one round to the next.
 */
#include "app/file_dialogs_win.h"

#include <commdlg.h>

#include <vector>

#include "app/file_names_win.h"
#include "app/message_texts.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"

namespace qv {

namespace {

// The filter with its separators as NULs and two at the end.
std::wstring DialogFilter(const std::string& filter) {
  std::wstring wide = ToWide(filter);
  for (wchar_t& c : wide)
    if (c == L'|') c = L'\0';
  // Two NULs end the list even when the filter is empty; "A|*.a" becomes A, NUL, *.a, NUL, NUL.
  wide.push_back(L'\0');
  wide.push_back(L'\0');
  return wide;
}

constexpr DWORD kNameChars = 32768;  // long paths

}  // namespace

std::string FilterExtension(const std::string& filter, int filterIndex) {
  // With "PNG|*.png|JPEG|*.jpg;*.jpeg" and index 2 the loop skips three bars, the cut at ";"
  // leaves "*.jpg", and the result is "jpg". An index past the last pair runs out of bars and
  // gives an empty string.
  size_t start = 0;
  // The pattern is the second field of each pair.
  for (int field = 0; field < 2 * filterIndex - 1; ++field) {
    start = filter.find('|', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::string pattern = filter.substr(start, filter.find_first_of("|;", start) - start);
  if (!pattern.starts_with("*.") || pattern.find_first_of("*?", 2) != std::string::npos) return {};
  return pattern.substr(2);
}

bool PromptForSaveFile(HWND owner, const std::string& title, const std::string& proposal,
                       const std::string& filter, int& filterIndex, std::string& fileName,
                       const std::string& initialFolder) {
  const std::wstring wideFilter = DialogFilter(filter);
  const std::wstring wideTitle = ToWide(title);
  const std::wstring folder = ToWide(initialFolder);
  // Any default extension makes the dialog append the chosen filter's.
  const std::wstring defaultExt = ToWide(FilterExtension(filter, filterIndex));
  std::vector<wchar_t> name(kNameChars, L'\0');
  const std::wstring initial = ToWide(proposal);
  // Copies at most 32767 characters, so the zero-filled buffer keeps its closing NUL; copy()
  // writes none itself.
  initial.copy(name.data(), std::min<size_t>(initial.size(), kNameChars - 1));
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = owner;
  // The structure only borrows these pointers, so the wide strings must outlive the dialog call.
  ofn.lpstrFilter = wideFilter.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = kNameChars;
  ofn.lpstrTitle = wideTitle.empty() ? nullptr : wideTitle.c_str();
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER |
              OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  // On cancel, filterIndex and fileName keep the values they came with.
  if (!GetSaveFileNameW(&ofn)) return false;
  filterIndex = static_cast<int>(ofn.nFilterIndex);
  fileName = FromWide(name.data());
  return true;
}

bool PromptForPictureFile(HWND owner, const std::string& title, const std::string& proposal,
                          int filterIndex, const std::string& initialFolder, std::string& fileName,
                          TGuidExt& type) {
  std::string typed = proposal;
  for (;;) {
    // typed is both proposal and result; that works because the proposal is copied into the buffer
    // before the result is assigned.
    if (!PromptForSaveFile(owner, title, typed, SaveImageFilter, filterIndex, typed, initialFolder))
      return false;
    // The filter index goes straight to GetImageTypeInfo, so the pairs of SaveImageFilter must
    // stay in that function's order.
    fileName = ChosenFileName(typed, GetImageTypeInfo(filterIndex).Ext);
    type = ChosenFileType(typed, filterIndex);
    // The dialog asked about the name it gave; one completed here is asked about here.
    if (fileName == typed || !FileExists(fileName)) return true;
    const std::wstring text = ToWide(FormatText(FileExistsReplace, {fileName}));
    // Any answer but Yes loops back with the typed name and the last chosen filter as the new
    // starting point.
    if (MessageBoxW(owner, text.c_str(), ToWide(WarningMsg).c_str(), MB_YESNO | MB_ICONWARNING) ==
        IDYES)
      return true;
  }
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
