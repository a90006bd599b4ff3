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
      EXPECT_TRUE(tools.insert(b.Tool).second) << b.Name;
    }
  EXPECT_EQ(tools.size(), 11u);
  EXPECT_EQ(std::string(ToolButtons().front().Name), "MousePointer");
  EXPECT_EQ(ToolButtons().back().Action, TToolAction::taCloseToolBox);
}

TEST(DrawToolbox, GoesCompactWhenThePanelsAndAMarginReachTheMonitorsHeight) {
  EXPECT_FALSE(NeedsCompactToolbox(589, 60, 90, 840));
  EXPECT_TRUE(NeedsCompactToolbox(589, 60, 90, 839));
  EXPECT_TRUE(NeedsCompactToolbox(589, 60, 90, 768));
  EXPECT_EQ(CompactSwatchSide(35), 29);
  EXPECT_EQ(CompactSwatchSide(25), 21);
  EXPECT_EQ(ActiveSymbolPos(TRect::Bounds(0, 80, 60, 40), 8), (TPoint{50, 82}));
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
  for (const auto& c : cases) EXPECT_EQ(ToolHintBounds(c.button, 75), c.hint) << c.button.Top;
}

}  // namespace
}  // namespace qv
