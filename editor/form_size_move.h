#pragma once
// The size and position dialog's rules apart from its window: reading its fields,
// the messages of the values that fail against the capture area, and where a lone
// panel goes.

#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The accepted position and size.
struct TResultForm {
  int X = 0;
  int Y = 0;
  int W = 0;
  int H = 0;
  bool operator==(const TResultForm&) const = default;
};

// Both panels; only the size panel; only the position panel.
enum class TFormShowMode { fsmFull, fsmSize, fsmXY };

// Apply succeeded in the last run of the dialog: the caller applies ResultForm only
// then. Main thread only.
extern bool SizeMoveApplied;

// A field's number: its absolute value, 0 for an empty or non-numeric field.
int SizeFieldValue(std::string_view text);

// The message of every failed rule, in order, with the numbers filled into the
// language file's texts (only their first "%d" is filled, by plain substitution);
// empty when the values pass.
// The limits are the capture area's size, in which the selection lives.
std::vector<std::string> SizeMoveMessages(TFormShowMode mode, const TResultForm& values,
                                          int limitWidth, int limitHeight);

// The top of the one panel shown in a single-panel mode: centred in the form below
// the caption panel.
int SinglePanelTop(int formHeight, int captionHeight, int topPanelTop, int topPanelHeight,
                   int panelHeight);

}  // namespace qv
