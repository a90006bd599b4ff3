/*
 * Nothing here keeps state, so each result follows from the arguments alone. A key event runs down
 * an ordered list of tests and the first match wins. A window title is cleaned byte by byte,
 * trimmed at both ends and joined to the stamp. The upload test looks at the file name and the
 * frame count and does not open the file.
 */
#include "editor/editor_commands.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

constexpr uint16_t kVkReturn = 13, kVkShift = 16, kVkControl = 17, kVkEscape = 27, kVkF10 = 121,
                   kVkF11 = 122, kVkF12 = 123;
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kModifiers = kShift | kAlt | kCtrl;

TEditorKey Tool(TEnumDrawingControl tool) {
  return {TEditorCommand::ecSelectTool, tool};
}

std::string_view TrimEnd(std::string_view s, std::string_view chars) {
  const size_t end = s.find_last_not_of(chars);
  return end == std::string_view::npos ? std::string_view{} : s.substr(0, end + 1);
}

}  // namespace

TEditorKey EditorKeyCommand(uint16_t key, unsigned shift, bool hasCurrentControl) {
  using C = TEditorCommand;
  using T = TEnumDrawingControl;
  // Bits beyond the three modifiers are dropped here, so they cannot upset the exact comparisons
  // below.
  const unsigned mods = shift & kModifiers;
  // A modifier's own press carries its own bit: Ctrl alone is key 17 with mods 4. With Shift
  // already down mods is 5, nothing below matches and the result is ecNone.
  if ((key == kVkControl && mods == kCtrl) || (key == kVkShift && mods == kShift))
    return {C::ecCtrlOrShiftAlone};
  if (key == 'C' && mods == kCtrl) return {C::ecCopySelected};
  if (key == 'C' && mods == (kCtrl | kShift)) return {C::ecCopyAll};
  if (key == 'A' && mods == kCtrl) return {C::ecFullSelective};
  // F10 to F12 do not test mods, so they work with any modifiers held.
  if (key == kVkF10) return {C::ecCloseSelective};
  if (key == kVkF11) return {C::ecClearScreen};
  if (key == kVkF12) return {C::ecToggleToolbox};
  // Bare letters choose tools; C alone is the ellipse, while its Ctrl combinations were taken
  // above.
  if (mods == 0) {
    switch (key) {
      case 'E':
        return Tool(T::edcSelective);
      case 'M':
        return Tool(T::edcMarker);
      case 'P':
        return Tool(T::edcRandomLine);
      case 'L':
        return Tool(T::edcLine);
      case 'A':
        return Tool(T::edcArrowLine);
      case 'T':
        return Tool(T::edcText);
      case 'R':
        return Tool(T::edcRectangle);
      case 'Q':
        return Tool(T::edcFillRectangle);
      case 'C':
        return Tool(T::edcEllipse);
      case 'W':
        return Tool(T::edcFillEllipse);
      case 'N':
        return Tool(T::edcNumbers);
      default:
        break;
    }
  }
  if (key == 'S' && mods == (kCtrl | kShift)) return {C::ecSaveEntirely};
  if (key == 'S' && mods == kCtrl) return {C::ecSaveSelected};
  if (key == 'Z' && mods == kCtrl) return {C::ecUndo};
  if (key == kVkEscape && !hasCurrentControl) return {C::ecSetToTray};
  if (key == kVkReturn && mods == kCtrl) return {C::ecUploadSelected};
  if (key == kVkReturn && mods == kAlt) return {C::ecUploadEntirely};
  return {};
}

std::string ProposedFileName(std::string_view windowText, std::string_view stamp,
                             std::string_view extension) {
  std::string text;
  for (char c : windowText) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative, pass as
    // below 0x20 and turn every accented letter into dashes.
    const bool invalid = static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
                         std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    text.push_back(invalid ? '-' : c);
  }
  // Windows drops trailing dots and blanks from a name; leading blanks are noise.
  std::string_view trimmed = TrimEnd(text, ". ");
  // An empty view makes the search return npos, and min turns that into a removal of 0. For
  // example " a/b. " has become " a-b" by now and ends as "a-b".
  trimmed.remove_prefix(std::min(trimmed.find_first_not_of(' '), trimmed.size()));
  if (trimmed.empty()) return {};
  return std::string(trimmed) + "_" + std::string(stamp) + std::string(extension);
}

bool UploadsFileUnchanged(std::string_view fileName, int gifFrameCount) {
  // Separators are searched along with the dot, so a dot in a folder name is no extension:
  // "x.gif\shot" stops at the backslash and gives false.
  const size_t dot = fileName.find_last_of(".\\/");
  if (dot == std::string_view::npos || fileName[dot] != '.') return false;
  std::string ext(fileName.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".gif" && gifFrameCount > 1;
}

}  // namespace qv
