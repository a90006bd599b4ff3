#pragma once
// The screenshot editor's command layer without a window: which command a key in
// the overlay gives, the file name a save proposes and takes, which upload keeps a
// chosen file's bytes, and when the WebP converter succeeded.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/image_encoding.h"
#include "editor/attach_control.h"

namespace qv {

inline constexpr char OpenImageFilter[] = "All Image Formats|*.jpg;*.png;*.bmp;*.gif";

enum class TEditorCommand {
  ecNone,
  ecCtrlOrShiftAlone,  // hides the tool box while held
  ecCopySelected,
  ecCopyAll,
  ecFullSelective,
  ecCloseSelective,
  ecClearScreen,
  ecToggleToolbox,
  ecSelectTool,
  ecSaveEntirely,
  ecSaveSelected,
  ecUndo,
  ecSetToTray,
  ecUploadSelected,
  ecUploadEntirely
};

struct TEditorKey {
  TEditorCommand Command = TEditorCommand::ecNone;
  TEnumDrawingControl Tool = TEnumDrawingControl::edcSelective;  // for ecSelectTool
  friend bool operator==(const TEditorKey&, const TEditorKey&) = default;
};

// `shift` holds the modifier bits of the key event (Shift 1, Alt 2, Ctrl 4); a
// combination names its modifiers exactly. Escape leaves the editor only when the
// overlay has no control selected for keyboard editing.
TEditorKey EditorKeyCommand(uint16_t key, unsigned shift, bool hasCurrentControl);

// The save dialog's proposal: the snapped window's text and the stamp joined by
// "_", ending in the chosen format's extension (so that a title's dots are never
// taken for one), or nothing without a text. The text loses what a file name
// cannot hold: path and wildcard characters and control characters become "-",
// and trailing dots and blanks go.
std::string ProposedFileName(std::string_view windowText, std::string_view stamp,
                             std::string_view extension);

// A chosen file is uploaded byte for byte only when it is a GIF of more than one
// frame; anything else is encoded as PNG first.
bool UploadsFileUnchanged(std::string_view fileName, int gifFrameCount);

}  // namespace qv
