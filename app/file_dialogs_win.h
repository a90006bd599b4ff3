#pragma once
// The system's open and save dialogs for picture files, with filters written as
// "Text|*.ext|Text|*.ext" and 1-based filter indexes.

#include <windows.h>

#include <string>

namespace qv {

// Overwrite prompt, no read-only box, sizable, opened in the save folder (SavePath).
// False when cancelled; otherwise the name as typed (no extension is added) and the
// filter chosen.
bool PromptForSaveFile(HWND owner, const std::string& title, const std::string& proposal,
                       const std::string& filter, int& filterIndex, std::string& fileName);
// An existing file; false when cancelled.
bool PromptForOpenFile(HWND owner, const std::string& filter, std::string& fileName);

}  // namespace qv
