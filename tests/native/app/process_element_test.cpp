/*
 * Checks the bookkeeping and geometry behind process rows: the tokens that mark busy and idle,
 * what each state shows, where the pieces of a row go and which menu items a list of tags leaves
 * visible. The row tests run through tables, so a new state or measure set is one more case with
 * its expected numbers. Visibility and layout are asked for separately, though both start from the
 * same state. Only the token test depends on call order, as its Push and Pop calls build on one
 * another.
 */
#include "app/process_element.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ProcessTokens, FirstPushAndLastPopMarkBusyAndIdle) {
  TProcessTokens tokens;
  // idle starts true so that the refused Pop has to write false and cannot just leave it alone.
  // Both flags report a change made by that one call, not a lasting state, which is why the second
  // Push turns busy back to false.
  bool busy = false, idle = true;
  const void* a = tokens.Push(busy);
  EXPECT_TRUE(busy);
  const void* b = tokens.Push(busy);
  EXPECT_FALSE(busy);
  EXPECT_NE(a, b);
  int stranger = 0;
  EXPECT_FALSE(tokens.Pop(&stranger, idle));  // never pushed: nothing happens
  EXPECT_FALSE(idle);
  EXPECT_TRUE(tokens.Pop(a, idle));
  EXPECT_FALSE(idle);
  EXPECT_FALSE(tokens.Pop(a, idle));  // twice
  EXPECT_TRUE(tokens.Pop(b, idle));
  EXPECT_TRUE(idle);
  EXPECT_EQ(tokens.Count(), 0u);
  // idle is still true from the Pop before, so this shows that popping with no tokens left clears
  // it and does not announce idle twice.
  EXPECT_FALSE(tokens.Pop(b, idle));
  EXPECT_FALSE(idle);
}

TEST(ProcessRow, WhatEachStateShows) {
  using enum TProcessElementType;
  const struct {
    TProcessElementType type;
    bool percent, bar, dots, size;
  } cases[] = {
      {petInProgress, true, true, false, false}, {petUnknownProgress, false, true, false, false},
      {petCompleted, false, false, true, true},  {petError, false, false, false, false},
      {petAborted, false, false, false, false},
  };
  for (const auto& c : cases) {
    const TRowVisibility v = RowVisibilityFor(c.type);
    EXPECT_EQ(v.PercentText, c.percent) << int(c.type);
    EXPECT_EQ(v.ProgressBar, c.bar) << int(c.type);
    EXPECT_EQ(v.ThreeDotMenu, c.dots) << int(c.type);
    EXPECT_EQ(v.FileSize, c.size) << int(c.type);
  }
}

TEST(ProcessRow, LayoutPerState) {
  using enum TProcessElementType;
  // A completed title starts at 75 plus the percent text's width, 115 here and 95 in the next
  // test, although that row hides the percent text. An error title is centred between the icon's
  // right edge at 40 and the width: 40 + (238 - 100) / 2 = 109.
  TRowMeasures m;
  m.Width = 278;
  m.PercentText = {40, 13};
  m.Title = {100, 13};
  m.FileSize = {50, 13};
  m.OpenFile = {30, 13};
  const struct {
    TProcessElementType type;
    TRect bar, title;
    bool finished;
  } cases[] = {
      {petInProgress, TRect::Bounds(115, 34, 156, 6), TRect::Bounds(115, 8, 100, 13), false},
      {petUnknownProgress, TRect::Bounds(47, 34, 203, 6), TRect::Bounds(47, 8, 100, 13), false},
      {petCompleted, TRect::Bounds(115, 34, 156, 6), TRect::Bounds(115, 16, 100, 13), true},
      // Centred in the part right of the icon.
      {petError, TRect::Bounds(115, 34, 156, 6), TRect::Bounds(109, 16, 100, 13), true},
      {petAborted, TRect::Bounds(115, 34, 156, 6), TRect::Bounds(109, 16, 100, 13), true},
  };
  for (const auto& c : cases) {
    const TRowLayout l = ArrangeRowLayout(c.type, m);
    EXPECT_EQ(l.ProgressBar, c.bar) << int(c.type);
    EXPECT_EQ(l.Title, c.title) << int(c.type);
    EXPECT_EQ(l.Finished, c.finished) << int(c.type);
    EXPECT_EQ(l.Icon, TRect::Bounds(5, 5, 35, 35));
    EXPECT_EQ(l.CancelButton, TRect::Bounds(5, 10, 24, 24));
    EXPECT_EQ(l.Separator, TRect::Bounds(0, 44, 278, 1));
    if (c.finished) {
      EXPECT_EQ(l.FileSize, TRect::Bounds(47, 16, 50, 13));
      EXPECT_EQ(l.ThreeDotMenu, TRect::Bounds(258, 0, 18, 45));
      // The name is right-aligned to 230, so 30 wide starts at 200 and 70 wide at 160.
      EXPECT_EQ(l.OpenFile, TRect::Bounds(200, 16, 30, 13));
    }
  }
  EXPECT_EQ(RowTop(2), 95);  // the third row
}

// The file's name shows only in a finished row, right of the title and the size.
TEST(ProcessRow, TheFileNameShowsWhereItClearsTheTitleAndTheSize) {
  using enum TProcessElementType;
  TRowMeasures m;
  m.Width = 278;
  m.PercentText = {20, 13};
  m.FileSize = {40, 13};
  const struct {
    TProcessElementType type;
    int titleWidth, openFileWidth;
    bool fits;
  } cases[] = {
      {petCompleted, 55, 70, true},   // the title ends at 150, the name begins at 160
      {petCompleted, 60, 70, false},  // at 155: too close
      {petError, 60, 30, true},       // centred, to 189; the name at 200
      {petError, 60, 70, false},     {petInProgress, 10, 70, false},  // not finished
      {petCompleted, 55, 0, false},                                   // no name
  };
  for (const auto& c : cases) {
    m.Title = {c.titleWidth, 13};
    m.OpenFile = {c.openFileWidth, 13};
    const TRowLayout l = ArrangeRowLayout(c.type, m);
    EXPECT_EQ(l.OpenFileFits, c.fits) << int(c.type) << " " << c.titleWidth;
  }
}

TEST(ProcessRow, MenuItemsByTag) {
  const std::vector<intptr_t> menu{1, 3, 4, 2, 5};
  const struct {
    TVisiblityMenuItemTypes wanted;
    std::vector<bool> shown;
  } cases[] = {
      {{2, 5}, {false, false, false, true, true}},
      {{1, 3, 4}, {true, true, true, false, false}},
      {{1, 2, 5, 3, 4}, {true, true, true, true, true}},
      {{}, {false, false, false, false, false}},
      {{9}, {false, false, false, false, false}},
  };
  // The answer follows the menu's order, not that of the wanted tags: {2, 5} marks the fourth and
  // fifth places. Tag 9 has no item and shows nothing.
  for (const auto& c : cases) EXPECT_EQ(VisibleMenuItems(menu, c.wanted), c.shown);
  // A tag carried twice: only its first item.
  EXPECT_EQ(VisibleMenuItems({2, 2}, {2}), (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace qv
