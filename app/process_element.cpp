/*
 * Holds the decisions behind a job row, separate from the controls that carry them out. Only the
 * token list keeps state between calls; visibility, layout and menu choice are computed from the
 * arguments alone, so the caller measures its controls first and applies the result afterwards.
 */
#include "app/process_element.h"

#include <algorithm>

namespace qv {

const void* TProcessTokens::Push(bool& becameBusy) {
  becameBusy = FTokens.empty();
  // The heap address is the token and stays put when the vector grows. After Pop it is freed and
  // may be handed out again, so a popped token must not be reused.
  FTokens.push_back(std::make_unique<uint32_t>(0));
  return FTokens.back().get();
}

bool TProcessTokens::Pop(const void* token, bool& becameIdle) {
  becameIdle = false;
  const auto found = std::find_if(FTokens.begin(), FTokens.end(),
                                  [token](const auto& t) { return t.get() == token; });
  // An unknown token changes nothing and never reports idle.
  if (found == FTokens.end()) return false;
  FTokens.erase(found);
  becameIdle = FTokens.empty();
  return true;
}

TRowVisibility RowVisibilityFor(TProcessElementType type) {
  switch (type) {
    case TProcessElementType::petInProgress:
      return {true, true, false, false};
    case TProcessElementType::petUnknownProgress:
      return {false, true, false, false};
    case TProcessElementType::petCompleted:
      return {false, false, true, true};
    default:
      return {false, false, false, false};
  }
}

TRowLayout ArrangeRowLayout(TProcessElementType type, const TRowMeasures& m) {
  using enum TProcessElementType;
  const int w = m.Width;
  const int barLeft = type == petUnknownProgress ? 47 : m.PercentText.X + 75;
  // With a width of 278 and a percent text 30 wide, the bar starts at 105 and is 166 wide; with
  // unknown progress it starts at 47 and is 203 wide.
  const int barWidth = type == petUnknownProgress ? w - 75 : w - barLeft - 7;
  const bool ended = type == petError || type == petAborted;
  const bool finished = ended || type == petCompleted;
  // A failed row centres its title to the right of the icon: 278 wide with a title of 100 gives
  // 109.
  const int titleLeft = ended ? (w - m.Title.X - 40) / 2 + 40 : barLeft;
  const int titleTop = finished ? (kProcessRowHeight - m.Title.Y) / 2 : 8;
  TRowLayout l;
  l.Icon = TRect::Bounds(5, 5, 35, 35);
  l.PercentText = TRect::Bounds(47, (kProcessRowHeight - m.PercentText.Y) / 2, m.PercentText.X,
                                m.PercentText.Y);
  l.ProgressBar = TRect::Bounds(barLeft, 34, barWidth, 6);
  l.CancelButton = TRect::Bounds(5, 10, 24, 24);
  l.Separator = TRect::Bounds(0, 44, w, 1);
  l.Finished = finished;
  // In a running row these three rectangles stay at their defaults, so callers check Finished
  // before using them.
  if (finished) {
    l.FileSize =
        TRect::Bounds(47, (kProcessRowHeight - m.FileSize.Y) / 2, m.FileSize.X, m.FileSize.Y);
    l.ThreeDotMenu = TRect::Bounds(w - 20, 0, 18, kProcessRowHeight);
    l.OpenFile = TRect::Bounds(w - m.OpenFile.X - 48, (kProcessRowHeight - m.OpenFile.Y) / 2,
                               m.OpenFile.X, m.OpenFile.Y);
  }
  l.Title = TRect::Bounds(titleLeft, titleTop, m.Title.X, m.Title.Y);
  constexpr int kGap = 8;
  // At width 278 a name 60 wide starts at 170, so the title and the size must both end by 162.
  l.OpenFileFits = finished && m.OpenFile.X > 0 && l.OpenFile.Left >= l.Title.Right + kGap &&
                   l.OpenFile.Left >= l.FileSize.Right + kGap;
  return l;
}

std::vector<bool> VisibleMenuItems(const std::vector<intptr_t>& itemTags,
                                   const TVisiblityMenuItemTypes& wanted) {
  std::vector<bool> shown(itemTags.size(), false);
  for (const uint8_t tag : wanted) {
    const auto found = std::find(itemTags.begin(), itemTags.end(), static_cast<intptr_t>(tag));
    // Wanted tags without an item are skipped, and a repeated tag just marks the same item again.
    if (found != itemTags.end()) shown[static_cast<size_t>(found - itemTags.begin())] = true;
  }
  return shown;
}

}  // namespace qv
