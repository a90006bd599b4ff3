#pragma once
// The system's open and save dialogs for picture files, with filters written as
// "Text|*.ext|Text|*.ext" and 1-based filter indexes.

#include <windows.h>

#include <string>

#include "app/image_encoding.h"

namespace qv {

// Overwrite prompt, no read-only box, sizable, opening in `initialFolder` when one
// is given. A name typed without an extension gets the chosen filter's before the
// overwrite question, so the question covers the file that is written. False when
// cancelled; otherwise the name and the filter chosen.
bool PromptForSaveFile(HWND owner, const std::string& title, const std::string& proposal,
                       const std::string& filter, int& filterIndex, std::string& fileName,
                       const std::string& initialFolder = {});
// The extension (without its dot) of the filter's pattern at the 1-based index, or
// empty when the pattern names none ("*.*").
std::string FilterExtension(const std::string& filter, int filterIndex);
// The save dialog for a picture (SaveImageFilter, starting at `filterIndex`): the
// file to write and its format, as ChosenFileName and ChosenFileType make them
// from the typed name. A name completed here that names an existing file is asked
// about like the dialog asks; No opens the dialog again. False when cancelled.
bool PromptForPictureFile(HWND owner, const std::string& title, const std::string& proposal,
                          int filterIndex, const std::string& initialFolder, std::string& fileName,
                          TGuidExt& type);
// An existing file; false when cancelled.
bool PromptForOpenFile(HWND owner, const std::string& filter, std::string& fileName);

}  // namespace qv
