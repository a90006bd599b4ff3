/*
 * Checks the tool box's button table and the layout computed from the monitor's height. Below a
 * threshold the layout turns compact, with a narrower box and lower rows. Controls are placed
 * relative to their panel, so the tests shift them by the panel's corner before comparing them
 * with it. One test sweeps many heights for general rules, another fixes exact numbers for one
 * height of each kind.
 */
#include "editor/draw_toolbox.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qv {
namespace {

TEST(DrawToolbox, EveryDrawingToolHasOneButtonAndTheCommandsFollow) {
  std::set<TEnumDrawingControl> tools;
  for (const TToolButtonSpec& b : ToolButtons())
    if (b.Action == TToolAction::taTool) {
      // The insert reports false for a tool already in the set, so a second button for the same
      // tool fails here under its own name.
      EXPECT_TRUE(tools.insert(b.Tool).second) << b.Name;
    }
  EXPECT_EQ(tools.size(), 11u);
  EXPECT_EQ(std::string(ToolButtons().front().Name), "MousePointer");
  EXPECT_EQ(ToolButtons().back().Action, TToolAction::taCloseToolBox);
}

TEST(DrawToolbox, GoesCompactWhenThePanelsAndAMarginReachTheMonitorsHeight) {
  // The three panels add up to 589 + 60 + 90 = 739, and a margin of 100 makes 839: a monitor that
  // high is already compact, one of 840 is not.
  EXPECT_FALSE(NeedsCompactToolbox(589, 60, 90, 840));
  EXPECT_TRUE(NeedsCompactToolbox(589, 60, 90, 839));
  EXPECT_TRUE(NeedsCompactToolbox(589, 60, 90, 768));
  EXPECT_EQ(CompactSwatchSide(35), 29);
  EXPECT_EQ(CompactSwatchSide(25), 21);
  // The symbol sits 2 pixels in from the button's top right corner: 60 - 8 - 2 = 50 and 80 + 2 =
  // 82.
  EXPECT_EQ(ActiveSymbolPos(TRect::Bounds(0, 80, 60, 40), 8), (TPoint{50, 82}));
}

// Touching edges count as inside, but an empty inner rectangle fails, so a control squeezed to
// nothing can't pass.
bool Within(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom && inner.Width() > 0 && inner.Height() > 0;
}

// Moves a rectangle from its panel's coordinates to those of the box.
TRect Offset(const TRect& r, const TRect& panel) {
  return TRect::Bounds(panel.Left + r.Left, panel.Top + r.Top, r.Width(), r.Height());
}

// On every monitor height, from a small netbook's to a tall monitor's, each button,
// swatch and line width lies on the monitor, inside the box and its panel, and no
// two buttons overlap; a row keeps room for its 24-pixel icon.
TEST(DrawToolbox, EveryControlOfTheLayoutIsOnTheMonitor) {
  // The heights include 839 and 840, the two sides of the compact threshold.
  for (int height : {480, 600, 720, 768, 800, 839, 840, 900, 1080, 2160}) {
    const TToolboxLayout l = ToolboxLayout(height);
    SCOPED_TRACE(height);
    EXPECT_EQ(l.Compact, height <= 839);
    const TRect box = TRect::Bounds(0, 0, l.Width, height);
    for (const TRect* panel : {&l.PanelTools, &l.ColorPanel, &l.PanelLine})
      EXPECT_TRUE(Within(*panel, box));
    for (size_t i = 0; i < l.ToolButton.size(); ++i) {
      EXPECT_TRUE(Within(Offset(l.ToolButton[i], l.PanelTools), l.PanelTools)) << i;
      EXPECT_GE(l.ToolButton[i].Height(), 26) << i;
      if (i > 0) {
        // Comparing neighbours is enough to rule out overlaps, because the buttons run from top to
        // bottom in index order.
        EXPECT_GE(l.ToolButton[i].Top, l.ToolButton[i - 1].Bottom) << i;
      }
    }
    for (const TRect* swatch : {&l.FirstColor, &l.SecondColor, &l.ChangeColor})
      EXPECT_TRUE(Within(Offset(*swatch, l.ColorPanel), l.ColorPanel));
    for (size_t i = 0; i < l.LineWidth.size(); ++i) {
      EXPECT_TRUE(Within(Offset(l.LineWidthPnl[i], l.PanelLine), l.PanelLine)) << i;
      // The line and its own small panel are compared without a shift: both are given in the
      // coordinates of PanelLine.
      EXPECT_TRUE(Within(l.LineWidth[i], l.LineWidthPnl[i])) << i;
    }
  }
}

TEST(DrawToolbox, TheFullLayoutHasTheDesignedSizesAndTheCompactOneItsNarrowerOnes) {
  const TToolboxLayout full = ToolboxLayout(1080);
  EXPECT_EQ(full.Width, 60);
  EXPECT_EQ(full.ToolButton[6], TRect::Bounds(0, 240, 60, 40));
  // Fourteen rows of 40 end at 560; the last one is 29 high and ends at 589, exactly where the
  // colour panel starts.
  EXPECT_EQ(full.ToolButton[14], TRect::Bounds(0, 560, 60, 29));
  EXPECT_EQ(full.ColorPanel, TRect::Bounds(0, 589, 60, 60));
  EXPECT_EQ(full.FirstColor, TRect::Bounds(6, 6, 35, 25));
  EXPECT_EQ(full.LineWidth[4], TRect::Bounds(10, 78, 40, 5));
  const TToolboxLayout compact = ToolboxLayout(800);
  EXPECT_EQ(compact.Width, 50);
  // Compact rows are 33 high instead of 40, so button 6 starts at 198 rather than 240.
  EXPECT_EQ(compact.ToolButton[6], TRect::Bounds(0, 6 * 33, 50, 33));
  EXPECT_EQ(compact.FirstColor, TRect::Bounds(6, 6, 29, 21));
  EXPECT_EQ(compact.ChangeColor.Left, 33);
  EXPECT_EQ(compact.LineWidth[0].Width(), 30);
}

// Beside the button, centred as if the hint were 20 high; an odd or negative
// remainder is halved toward zero.
TEST(DrawToolbox, AToolHintSitsAtTheButtonsRightEdgeCentredForTwentyPixels) {
  struct {
    TRect button;
    TRect hint;
  } cases[] = {
      {TRect::Bounds(0, 80, 60, 40), TRect::Bounds(60, 90, 75, 20)},     // a tool button
      {TRect::Bounds(-1, 560, 60, 29), TRect::Bounds(59, 564, 75, 20)},  // the close button
      {TRect::Bounds(0, 66, 50, 33), TRect::Bounds(50, 72, 75, 20)},     // compact
      {TRect::Bounds(10, 100, 60, 19), TRect::Bounds(70, 100, 75, 20)},  // -1 / 2 is 0
      {TRect::Bounds(10, 100, 60, 7), TRect::Bounds(70, 94, 75, 20)},    // -13 / 2 is -6
  };
  // The hint's left edge is the button's left plus its width, -1 + 60 = 59 for the close button;
  // the width of 75 is passed through unchanged.
  for (const auto& c : cases) EXPECT_EQ(ToolHintBounds(c.button, 75), c.hint) << c.button.Top;
}

}  // namespace
}  // namespace qv
