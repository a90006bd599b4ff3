#pragma once
// A GIF job row's logic without its controls: the job's states, the busy tokens
// that Push hands out and Pop takes back, which controls each state shows, where
// the row's controls go, and which menu items a row offers.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"

namespace qv {

enum class TProcessElementType {
  petInProgress,
  petUnknownProgress,
  petCompleted,
  petError,
  petAborted
};
using TVisiblityMenuItemTypes = std::vector<uint8_t>;

inline constexpr int kProcessRowHeight = 45;
inline constexpr int kProcessRowsTop = 5;

// The tokens of the jobs that are busy: the first Push and the last Pop are the
// moments the list changes between empty and not empty.
class TProcessTokens {
 public:
  // A new token; `becameBusy` tells whether the list was empty before.
  const void* Push(bool& becameBusy);
  // False for a token that is not in the list; `becameIdle` tells whether it is empty now.
  bool Pop(const void* token, bool& becameIdle);
  size_t Count() const { return FTokens.size(); }

 private:
  std::vector<std::unique_ptr<uint32_t>> FTokens;
};

// What a row shows in each state.
struct TRowVisibility {
  bool PercentText, ProgressBar, ThreeDotMenu, FileSize;
};
TRowVisibility RowVisibilityFor(TProcessElementType type);

// The sizes a row's layout depends on, and the bounds it gives (container coordinates).
struct TRowMeasures {
  int Width = 0;
  TPoint PercentText, Title, FileSize, OpenFile;  // X = width, Y = height
};
struct TRowLayout {
  TRect Icon, PercentText, ProgressBar, CancelButton, Separator, Title;
  bool Finished = false;  // the three below are placed
  TRect FileSize, ThreeDotMenu, OpenFile;
  bool OpenFileFits = false;  // clear of the title and the size: the file's name may show
};
TRowLayout ArrangeRowLayout(TProcessElementType type, const TRowMeasures& m);

// The top of the row added after `rowCount` others.
inline int RowTop(int rowCount) {
  return rowCount * kProcessRowHeight + kProcessRowsTop;
}

// The menu items shown: for each wanted tag in order, the first item carrying it.
std::vector<bool> VisibleMenuItems(const std::vector<intptr_t>& itemTags,
                                   const TVisiblityMenuItemTypes& wanted);

}  // namespace qv
