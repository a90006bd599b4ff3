/*
 * Checks three decisions of the editor that need no window: which command a key press means, which
 * file name is proposed for a picture, and whether a file is uploaded as it is. Each is a plain
 * function of its arguments, so tables of inputs and results cover them. The name tests also feed
 * a proposal back in as the chosen name.
 */
#include "editor/editor_commands.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using C = TEditorCommand;
using T = TEnumDrawingControl;
// One bit for each key or button, so that a case can combine them with |.
constexpr unsigned kShift = 1, kAlt = 2, kCtrl = 4, kLeftButton = 8;

// The numbers are Windows virtual key codes: 16 Shift, 17 Ctrl, 13 Enter, 27 Escape, 121 to 123
// F10 to F12. C shows the exact match: alone it picks the ellipse, with Ctrl it copies the
// selection, with Ctrl+Shift everything, with Alt it does nothing. Escape is looser and works with
// Shift held too.
TEST(EditorKeyCommand, EachShortcutNamesItsModifiersExactly) {
  const struct {
    uint16_t key;
    unsigned shift;
    // Whether a control is currently selected; it changes the outcome for Escape.
    bool current;
    // The tool is filled in only beside ecSelectTool; an empty value means that the key has no
    // command.
    TEditorKey command;
  } cases[] = {
      {17, kCtrl, false, {C::ecCtrlOrShiftAlone}},
      {16, kShift, false, {C::ecCtrlOrShiftAlone}},
      {'C', kCtrl, false, {C::ecCopySelected}},
      {'C', kCtrl | kShift, false, {C::ecCopyAll}},
      {'C', 0, false, {C::ecSelectTool, T::edcEllipse}},
      {'C', kAlt, false, {}},
      {'A', kCtrl, false, {C::ecFullSelective}},
      {'A', 0, false, {C::ecSelectTool, T::edcArrowLine}},
      {121, kCtrl | kAlt, false, {C::ecCloseSelective}},
      {122, 0, false, {C::ecClearScreen}},
      {123, kShift, false, {C::ecToggleToolbox}},
      {'E', 0, false, {C::ecSelectTool, T::edcSelective}},
      {'M', 0, false, {C::ecSelectTool, T::edcMarker}},
      {'P', 0, false, {C::ecSelectTool, T::edcRandomLine}},
      {'L', 0, false, {C::ecSelectTool, T::edcLine}},
      {'L', kShift, false, {}},
      {'T', 0, false, {C::ecSelectTool, T::edcText}},
      {'R', 0, false, {C::ecSelectTool, T::edcRectangle}},
      {'Q', 0, false, {C::ecSelectTool, T::edcFillRectangle}},
      {'W', 0, false, {C::ecSelectTool, T::edcFillEllipse}},
      {'N', 0, false, {C::ecSelectTool, T::edcNumbers}},
      {'S', kCtrl, false, {C::ecSaveSelected}},
      {'S', kCtrl | kShift, false, {C::ecSaveEntirely}},
      {'S', kCtrl | kAlt, false, {}},
      {'Z', kCtrl, false, {C::ecUndo}},
      {27, 0, false, {C::ecSetToTray}},
      {27, kShift, false, {C::ecSetToTray}},
      {27, 0, true, {}},  // Escape deselects the current control instead
      {13, kCtrl, false, {C::ecUploadSelected}},
      {13, kAlt, false, {C::ecUploadEntirely}},
      {13, 0, false, {}},
      {'L', kLeftButton, false, {C::ecSelectTool, T::edcLine}},  // a held button is no modifier
  };
  for (const auto& c : cases)
    EXPECT_EQ(EditorKeyCommand(c.key, c.shift, c.current), c.command)
        << c.key << " shift " << c.shift << " current " << c.current;
}

// Characters that a Windows file name can't hold, control characters included, each become one
// dash, so "C:\" gives "C--". Outer spaces and trailing dots are cut, but leading dots stay. If
// nothing is left of the title, the proposal is empty and even the time is left out.
TEST(ProposedFileName, AWindowTitleNeverBringsPathCharactersIntoTheName) {
  const struct {
    const char* title;
    const char* proposal;
  } cases[] = {
      {"Notepad", "Notepad_16-12-2026_10-30.png"},
      {"C:\\Users\\me\\notes.txt - Editor", "C--Users-me-notes.txt - Editor_16-12-2026_10-30.png"},
      {"https://example.org/a?b=1", "https---example.org-a-b=1_16-12-2026_10-30.png"},
      {"a*b\"c<d>e|f", "a-b-c-d-e-f_16-12-2026_10-30.png"},
      {"..\\..\\Windows", "..-..-Windows_16-12-2026_10-30.png"},
      {"tab\there\x01", "tab-here-_16-12-2026_10-30.png"},
      {"  Trailing dots... ", "Trailing dots_16-12-2026_10-30.png"},
      {"Ünïcödé", "Ünïcödé_16-12-2026_10-30.png"},
      {"   ", ""},
      {"...", ""},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProposedFileName(c.title, "16-12-2026_10-30", ".png"), c.proposal) << c.title;
  // Accepted as proposed, the name keeps the format's extension, dots of the title or not.
  const std::string proposal = ProposedFileName("notes.txt - Editor", "16-12-2026_10-30", ".jpg");
  EXPECT_EQ(proposal, "notes.txt - Editor_16-12-2026_10-30.jpg");
  // The dot in "notes.txt" must not be taken for the start of an extension, or the name would come
  // back changed.
  EXPECT_EQ(ChosenFileName(proposal, ".jpg"), proposal);
}

// Both conditions must hold: more than one frame and a .gif extension in either case. In the last
// row only the folder is called .gif, so the file doesn't count as one.
TEST(UploadsFileUnchanged, OnlyAnimatedGIFsGoAsTheyAre) {
  EXPECT_TRUE(UploadsFileUnchanged("C:\\x\\anim.gif", 2));
  EXPECT_TRUE(UploadsFileUnchanged("C:\\x\\ANIM.GIF", 12));
  EXPECT_FALSE(UploadsFileUnchanged("C:\\x\\still.gif", 1));
  EXPECT_FALSE(UploadsFileUnchanged("C:\\x\\anim.png", 5));
  EXPECT_FALSE(UploadsFileUnchanged("C:\\x.gif\\anim", 5));
}

}  // namespace
}  // namespace qv
