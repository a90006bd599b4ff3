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

}  // namespace
}  // namespace qv
