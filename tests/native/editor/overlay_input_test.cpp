/*
 * Drives the overlay's mouse and key handling from press to release without real windows. TFakes
 * plays the object factory, the source of cursor and windows, and the timer; the fake selection
 * and objects keep their last state and write what happens to them into one shared log. Tests send
 * presses, drags, releases, keys and timer ticks to TOverlayInput, then check the fakes, the
 * remembered items and the log. Since all of them write to the same log, it also proves the order
 * of calls across objects.
 */
#include "editor/overlay_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

using Tool = TEnumDrawingControl;
using Log = std::vector<std::string>;

// The log's notation, "left,top WIDTHxHEIGHT". Expected entries are built with the same function,
// so they can be compared as strings.
std::string Text(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) +
         "x" + std::to_string(r.Height());
}

// Stands in for the selection frame. Only drawing and changes of the stacking order are logged;
// bounds, visibility and node colours are just stored for the tests to read or to set directly.
class TFakeSelection : public ISelection {
 public:
  explicit TFakeSelection(Log& log) : FLog(log) {}
  TRect ControlBounds() const override { return Bounds; }
  void SetControlBounds(const TRect& r) override { Bounds = r; }
  void SetControlVisible(bool v) override { Visible = v; }
  void ChangeColorNodes(TNodeColorMode m) override { Nodes = m; }
  TNodeColorMode NodeColors() const override { return Nodes; }
  // Takes two opposite corners in either order and stores them normalised. It adds no pixel of its
  // own, so the extra column and row that the tests expect must come from the caller.
  void MouseDraw(int x1, int y1, int x2, int y2) override {
    Bounds = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    FLog.push_back("draw selection " + Text(Bounds));
  }
  void SendSelectionToBack() override { FLog.push_back("selection to back"); }
  void BringSelectionToFront() override { FLog.push_back("selection to front"); }
  TRect Bounds;
  bool Visible = false;
  TNodeColorMode Nodes = TNodeColorMode::ncmNormal;

 private:
  Log& FLog;
};

// Stands in for a drawn object and keeps the setup it was created with, so a test can check what
// the press passed on.
class TFakeObject : public IDrawObject {
 public:
  TFakeObject(Log& log, Tool tool, TDrawObjectSetup setup, TOverlayInput*& input)
      : Kind(tool), Setup(std::move(setup)), FLog(log), FInput(input) {}
  TRect ControlBounds() const override { return Bounds; }
  void SetControlBounds(const TRect& r) override {
    // Unlike the selection's, this setter writes to the log, because the press test checks when
    // the bounds arrive.
    Bounds = r;
    FLog.push_back("bounds " + Text(r));
  }
  void SetControlVisible(bool v) override { Visible = v; }
  void ChangeColorNodes(TNodeColorMode m) override { Nodes = m; }
  void StartSizing() override { FLog.push_back("start sizing"); }
  void EndSizing() override { FLog.push_back("end sizing"); }
  void StartFreeHand(TPoint at) override {
    FLog.push_back("free hand " + std::to_string(at.X) + "," + std::to_string(at.Y));
  }
  void DragTo(TPoint press, TPoint cursor) override {
    Bounds = {std::min(press.X, cursor.X), std::min(press.Y, cursor.Y), std::max(press.X, cursor.X),
              std::max(press.Y, cursor.Y)};
    FLog.push_back("drag " + Text(Bounds));
  }
  void EndFreeHand() override { FLog.push_back("end free hand"); }
  void GetText() override { FLog.push_back("text dialog"); }
  // Only marks the object as freed. The memory stays with TFakes, so a test can still read Freed
  // and Bounds afterwards.
  void FreeObject() override {
    FLog.push_back("freed");
    Freed = true;
    FInput->ForgetControl(this);  // as the real object's destructor does
  }
  Tool Kind;
  TDrawObjectSetup Setup;
  TRect Bounds;
  bool Visible = false, Freed = false;
  TNodeColorMode Nodes = TNodeColorMode::ncmNormal;

 private:
  Log& FLog;
  // A reference to the pointer in TFakes rather than a copy of it, so the object sees whatever the
  // fixture has stored there by the time it is freed.
  TOverlayInput*& FInput;
};

// One object behind three interfaces, which is why the fixture passes F three times to the
// overlay's constructor.
class TFakes : public IDrawObjectFactory, public ISnapSource, public ISnapTimer {
 public:
  IDrawObject* CreateDrawObject(Tool tool, const TDrawObjectSetup& setup) override {
    if (!Makes) return nullptr;
    // Each object has its own allocation, so the raw pointers handed out stay valid when the
    // vector grows.
    Objects.push_back(std::make_unique<TFakeObject>(EventLog, tool, setup, Input));
    return Objects.back().get();
  }
  TPoint CursorPos() override { return Cursor; }
  const TWindowProps& Windows() override { return WindowsList; }
  TPoint ScreenToParent(TPoint p) override { return {p.X - 100, p.Y - 50}; }  // the form at 100,50
  // The timer is a mere flag that never fires; tests call SnapTick themselves and so decide how
  // many ticks pass.
  bool Enabled() const override { return TimerOn; }
  void SetEnabled(bool on) override { TimerOn = on; }

  Log EventLog;
  TOverlayInput* Input = nullptr;
  std::vector<std::unique_ptr<TFakeObject>> Objects;
  // When false, the factory returns null, as for a tool that has no object to create.
  bool Makes = true;
  TPoint Cursor;
  TWindowProps WindowsList;
  bool TimerOn = false;
};

class OverlayInput : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so F and its log exist before the
  // selection and the overlay that refer to them, and they outlive both. The pointer back to the
  // overlay can only be set in the body, after Input is built.
  OverlayInput() : Selection(F.EventLog), Input(F, F, F) {
    F.Input = &Input;
    Input.SetSelective(&Selection);
    Input.LineWidth = 4;
    Input.MarkerWidth = 19;
    // Red is in the lowest byte here, while the objects expect it in the third one with alpha on
    // top: 0x0000FF must arrive as 0xFFFF0000.
    Input.FirstColor = [] { return 0x0000FFu; };   // red as the tool box holds it
    Input.SecondColor = [] { return 0xFF0000u; };  // blue
    Input.OnSelectiveStartSizing = [this](IOverlayControl* c) {
      F.EventLog.push_back(c == &Selection ? "selection start sizing" : "?");
    };
    Input.OnSelectiveEndSizing = [this](IOverlayControl* c) {
      F.EventLog.push_back(c == &Selection ? "selection end sizing" : "?");
    };
    // A dropped drawing is reported with null, because the object is already gone by then; one
    // that is kept is told through its own EndSizing instead.
    Input.OnControlEndSizing = [this](IOverlayControl* c) {
      F.EventLog.push_back(c ? "end sizing ?" : "end sizing nil");
    };
  }
  // A press, a drag through `to` and the release there, with `tool`; the overlay
  // lies at (0, 0) of its parent.
  TFakeObject* DrawWith(Tool tool, TPoint from, TPoint to) {
    Input.DrawControl = tool;
    // Comparing the count before and after shows whether this press made an object; otherwise the
    // object of an earlier press would be returned.
    const size_t before = F.Objects.size();
    Input.Press(from, from);
    Input.Drag(to);
    Input.Release(to);
    return F.Objects.size() > before ? F.Objects.back().get() : nullptr;
  }
  // Selects r: pressed on its first pixel, released on its last.
  void SelectArea(TRect r) {
    Input.DrawControl = Tool::edcSelective;
    Input.Press({r.Left, r.Top}, {r.Left, r.Top});
    // Right and bottom lie one past the last pixel, so an area ending at 250 is released at 249.
    Input.Drag({r.Right - 1, r.Bottom - 1});
    Input.Release({r.Right - 1, r.Bottom - 1});
  }
  TFakes F;
  TFakeSelection Selection;
  TOverlayInput Input;
};

// Shapes and lines start empty at the pressed point, text as a single pixel, and a number as its
// full 57-pixel circle around the click: 50 - 28 = 22 and 60 - 28 = 32, up to 79 and 89. The
// marker takes its own width and an opacity of 127.
TEST_F(OverlayInput, EachToolsPressConfiguresItsObject) {
  using enum TEnumMenuItem;
  const struct {
    Tool tool;
    TDrawMode mode;
    int width;
    uint8_t opacity;
    uint32_t color;
    TRect bounds;
    // The menu items that the tool must not offer; the loop turns them into the full set of
    // visible flags.
    std::vector<TEnumMenuItem> hidden;
  } cases[] = {
      {Tool::edcLine,
       TDrawMode::dmDraw,
       4,
       255,
       0xFFFF0000,
       {50, 60, 50, 60},
       {emiSetBorderColor, emiEditText, emiSetOpacityValue}},
      {Tool::edcArrowLine,
       TDrawMode::dmArrow,
       4,
       255,
       0xFFFF0000,
       {50, 60, 50, 60},
       {emiSetBorderColor, emiEditText, emiSetOpacityValue}},
      {Tool::edcFillRectangle,
       TDrawMode::dmFill,
       4,
       255,
       0xFFFF0000,
       {50, 60, 50, 60},
       {emiSetBorderColor, emiSetLineWidth, emiEditText, emiSetOpacityValue}},
      {Tool::edcEllipse,
       TDrawMode::dmDraw,
       4,
       255,
       0xFFFF0000,
       {50, 60, 50, 60},
       {emiSetBorderColor, emiEditText, emiSetOpacityValue}},
      {Tool::edcMarker,
       TDrawMode::dmMarker,
       19,
       127,
       0xFFFF0000,
       {50, 60, 50, 60},
       {emiSetLineWidth, emiSetBorderColor, emiUseDefaultColor, emiSetNewColor, emiEditText,
        emiSetOpacityValue}},
      {Tool::edcRandomLine,
       TDrawMode::dmDraw,
       4,
       255,
       0xFFFF0000,
       {50, 60, 50, 60},
       {emiSetLineWidth, emiSetBorderColor, emiUseDefaultColor, emiSetNewColor, emiEditText,
        emiSetOpacityValue}},
      {Tool::edcText,
       TDrawMode::dmDraw,
       4,
       255,
       0xFFFF0000,
       {50, 60, 51, 61},
       {emiSetLineWidth, emiSetBorderColor, emiSetOpacityValue}},
      {Tool::edcNumbers,
       TDrawMode::dmDraw,
       2,
       255,
       0xFFFF0000,
       {22, 32, 79, 89},
       {emiSetLineWidth, emiEditText, emiSetNewColor, emiSetOpacityValue}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tool));
    // Cleared for each case, so that index 0 is the first entry of this press.
    F.EventLog.clear();
    Input.DrawControl = c.tool;
    Input.Press({50, 60}, {50, 60});
    ASSERT_FALSE(F.Objects.empty());
    const TFakeObject& o = *F.Objects.back();
    EXPECT_EQ(o.Setup.DrawMode, c.mode);
    EXPECT_EQ(o.Setup.WidthDraw, c.width);
    EXPECT_EQ(o.Setup.Opacity, c.opacity);
    EXPECT_EQ(o.Setup.ColorDraw, c.color);
    TMenuItemSet visible;
    visible.fill(true);
    for (const TEnumMenuItem item : c.hidden) visible[static_cast<size_t>(item)] = false;
    EXPECT_EQ(o.Setup.VisibleItems, visible);
    EXPECT_EQ(o.Bounds, c.bounds);
    EXPECT_TRUE(o.Visible);
    // The object tells its listeners before it has its bounds.
    ASSERT_GE(F.EventLog.size(), 3u);
    EXPECT_EQ(F.EventLog[0], "start sizing");
    EXPECT_EQ(F.EventLog[1], "bounds " + Text(c.bounds));
    EXPECT_EQ(F.EventLog[2], "free hand 50,60");
    // The text dialog has to come last, after the bounds are set, and for the text tool alone.
    EXPECT_EQ(F.EventLog.back() == "text dialog", c.tool == Tool::edcText);
    // Ends the drawing, so the next case starts with a fresh press.
    Input.Release({50, 60});
  }
}

// Each press uses up one number, so 7 and 8 are given out and 9 waits for the next. The two tool
// box colours go to separate fields of the setup, both converted to opaque ARGB.
TEST_F(OverlayInput, NumberedCirclesCountOnWithTheToolBoxColoursAndARedOutline) {
  Input.SetNumberValue = 7;
  TFakeObject* a = DrawWith(Tool::edcNumbers, {100, 100}, {100, 100});
  TFakeObject* b = DrawWith(Tool::edcNumbers, {200, 100}, {260, 180});
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->Setup.NumberValue, 7);
  EXPECT_EQ(b->Setup.NumberValue, 8);
  EXPECT_EQ(Input.SetNumberValue, 9);
  EXPECT_EQ(a->Setup.ColorFirstDraw, 0xFFFF0000u);
  EXPECT_EQ(a->Setup.ColorSecondDraw, 0xFF0000FFu);
  // A click always leaves the circle centred on it; a drag does not size it.
  EXPECT_FALSE(a->Freed);
  // Centred on the press at (200, 100), with 200 - 28 = 172 and 100 - 28 = 72; the release at
  // (260, 180) has no effect.
  EXPECT_EQ(b->Bounds, TRect::Bounds(172, 72, 57, 57));
}

// Lines are dropped only when both ends coincide, shapes as soon as width or height is zero.
// Freehand strokes and text survive a plain click.
TEST_F(OverlayInput, ReleasesDropOnlyDrawingsOfNoLengthOrNoArea) {
  const struct {
    Tool tool;
    TPoint to;
    bool kept;
  } cases[] = {
      {Tool::edcLine, {200, 100}, true},  // exactly horizontal: kept
      {Tool::edcArrowLine, {100, 250}, true},
      {Tool::edcLine, {200, 101}, true},
      {Tool::edcLine, {100, 100}, false},
      {Tool::edcArrowLine, {100, 100}, false},
      {Tool::edcRectangle, {200, 100}, false},
      {Tool::edcFillEllipse, {100, 180}, false},
      {Tool::edcEllipse, {100, 100}, false},
      {Tool::edcFillRectangle, {160, 150}, true},
      // Up, left, or both: the shape spans the drag all the same.
      {Tool::edcRectangle, {40, 30}, true},
      {Tool::edcFillRectangle, {160, 30}, true},
      {Tool::edcEllipse, {40, 150}, true},
      {Tool::edcFillEllipse, {40, 30}, true},
      {Tool::edcRectangle, {40, 100}, false},
      {Tool::edcRandomLine, {100, 100}, true},  // a dot
      {Tool::edcMarker, {100, 100}, true},
      {Tool::edcText, {100, 100}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tool));
    F.EventLog.clear();
    // Taken before each case because kept objects pile up over the loop.
    const int before = Input.ElementCount();
    TFakeObject* o = DrawWith(c.tool, {100, 100}, c.to);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Freed, !c.kept);
    EXPECT_EQ(Input.ElementCount(), before + (c.kept ? 1 : 0));
    // The last two entries tell the outcomes apart. A kept object ends its sizing and then its
    // stroke; a dropped one is freed first, and only then is the end reported with null.
    const std::vector<std::string> tail(F.EventLog.end() - 2, F.EventLog.end());
    if (c.kept)
      EXPECT_EQ(tail, (std::vector<std::string>{"end sizing", "end free hand"}));
    else
      EXPECT_EQ(tail, (std::vector<std::string>{"freed", "end sizing nil"}));
  }
}

TEST_F(OverlayInput, DragsSizeShapesButNotTextOrNumbersAndAReleaseEndsOnlyOnce) {
  TFakeObject* rect = DrawWith(Tool::edcRectangle, {300, 200}, {120, 90});
  ASSERT_NE(rect, nullptr);
  // The press at (300, 200) is now the bottom right corner, and its own pixel belongs to the
  // shape, so right and bottom are 301 and 201.
  EXPECT_EQ(rect->Bounds, (TRect{120, 90, 301, 201}));  // both end pixels in it
  EXPECT_FALSE(rect->Freed);
  // ElementCount gives the index of the newest object, not how many there are: 0 stands for one
  // object and -1 for none.
  EXPECT_EQ(Input.ElementCount(), 0);
  TFakeObject* text = DrawWith(Tool::edcText, {40, 40}, {90, 90});
  EXPECT_EQ(text->Bounds, TRect::Bounds(40, 40, 1, 1));
  // Emptied so that the stray release can be shown to log nothing at all.
  F.EventLog.clear();
  Input.Release({10, 10});  // a second release: nothing is drawn any more
  EXPECT_TRUE(F.EventLog.empty());
  F.Makes = false;  // a tool without an object yet: the press does nothing
  EXPECT_EQ(DrawWith(Tool::edcText, {1, 1}, {5, 5}), nullptr);
  // A press that got no object must not leave the overlay drawing, or the drag and release that
  // follow would use a null pointer.
  EXPECT_FALSE(Input.Drawing());
}

// The pixel pressed and the one under the pointer both belong to the area, so the
// size follows the pointer a pixel at a time up to the last column and row, which the
// pointer cannot pass, whichever way the drag goes; strokes and lines stay where the
// cursor is.
TEST_F(OverlayInput, AnAreasSizeFollowsThePointerAPixelAtATimeToTheEdge) {
  const struct {
    TPoint from, to;
    TRect bounds;
  } drags[] = {
      {{1000, 600}, {1279, 799}, {1000, 600, 1280, 800}},  // onto the last column and row
      {{1000, 600}, {1278, 798}, {1000, 600, 1279, 799}},
      {{1000, 600}, {1277, 797}, {1000, 600, 1278, 798}},
      {{1279, 799}, {1000, 600}, {1000, 600, 1280, 800}},
      {{1278, 798}, {1000, 600}, {1000, 600, 1279, 799}},
      {{20, 30}, {21, 32}, {20, 30, 22, 33}},
      {{20, 30}, {0, 0}, {0, 0, 21, 31}},      // onto the first column and row
      {{20, 30}, {20, 40}, {20, 30, 20, 41}},  // on the press's column: no width
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(Text(TRect{d.from.X, d.from.Y, d.to.X, d.to.Y}));
    Input.DrawControl = Tool::edcSelective;
    Input.Press(d.from, d.from);
    Input.Drag(d.to);
    // Checked before the release, since releasing an empty area brings back the remembered bounds
    // or hides the selection.
    EXPECT_EQ(Selection.Bounds, d.bounds);
    Input.Release(d.to);
  }
  TFakeObject* rect = DrawWith(Tool::edcFillRectangle, {1279, 300}, {1100, 799});
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->Bounds, (TRect{1100, 300, 1280, 800}));
  // A shape one column wide is still a shape of no width.
  TFakeObject* flat = DrawWith(Tool::edcRectangle, {1279, 300}, {1279, 500});
  ASSERT_NE(flat, nullptr);
  // The press and release share column 1279, so the width stays 0 and the release drops the shape.
  EXPECT_TRUE(flat->Freed);
  TFakeObject* line = DrawWith(Tool::edcLine, {1000, 600}, {1279, 799});
  ASSERT_NE(line, nullptr);
  // Lines get no extra pixel: the bounds end at the cursor's own 1279 and 799.
  EXPECT_EQ(line->Bounds, (TRect{1000, 600, 1279, 799}));
}

// The remembered item decides what an empty click does. While it isn't visible the selection is
// hidden; after a real area has been drawn, a click brings back the remembered bounds together
// with the selected state it had before the press.
TEST_F(OverlayInput, ANewSelectionIsDrawnRememberedAndAnEmptyOneRestoresOrHides) {
  Input.DrawControl = Tool::edcSelective;
  // No area yet: an empty selection is hidden.
  Input.Press({70, 70}, {70, 70});
  // The press already shows the selection; whether it stays is settled at the release.
  EXPECT_TRUE(Selection.Visible);
  Input.Release({70, 70});
  EXPECT_FALSE(Selection.Visible);

  SelectArea({50, 40, 250, 140});
  EXPECT_EQ(Selection.Bounds, (TRect{50, 40, 250, 140}));
  const TItems* item = Input.ItemOf(&Selection);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->FVisible);
  // The item must match the area after the release, as it is the source for a later restore: 250 -
  // 50 = 200.
  EXPECT_EQ(item->FWidth, 200);
  EXPECT_EQ(F.EventLog.front(), "selection start sizing");
  EXPECT_EQ(F.EventLog.back(), "selection end sizing");

  // Selected, then a click that draws nothing: the remembered one is back, selected.
  Input.SelectControl(&Selection, TBaseMode::bmAll);
  // Set by hand, so that the change back to normal at the press is sure to be seen.
  Selection.Nodes = TNodeColorMode::ncmSelected;
  Input.Press({400, 300}, {400, 300});
  EXPECT_EQ(Selection.Nodes, TNodeColorMode::ncmNormal);
  Input.Release({400, 300});
  EXPECT_EQ(Selection.Bounds, (TRect{50, 40, 250, 140}));
  EXPECT_TRUE(Selection.Visible);
  // The press had turned the nodes to normal, so the selected state can only have come back from
  // memory.
  EXPECT_EQ(Selection.Nodes, TNodeColorMode::ncmSelected);
  // A newly drawn one leaves nothing selected.
  Input.SelectControl(&Selection, TBaseMode::bmAll);
  SelectArea({10, 10, 30, 30});
  EXPECT_EQ(Input.CurrentSelective(), nullptr);
  // The remembered colour must be reset as well, or a later empty click would show the nodes as
  // selected again.
  EXPECT_EQ(Input.ItemOf(&Selection)->ColorNode, TNodeColorMode::ncmNormal);
}

// A plain arrow moves by one pixel; with Shift it resizes, growing by two and shrinking by one, so
// Right turns a width of 3 into 5 and Left into 2. Ctrl blocks both, with or without Shift. bmMove
// permits only moving and bmSize only resizing.
TEST_F(OverlayInput, ArrowKeysMoveAndResizeTheCurrentControlByItsMode) {
  const struct {
    TBaseMode mode;
    uint16_t key;
    unsigned shift;
    TRect after;
  } cases[] = {
      {TBaseMode::bmAll, kKeyLeft, 0, TRect::Bounds(9, 20, 3, 4)},
      {TBaseMode::bmAll, kKeyDown, 0, TRect::Bounds(10, 21, 3, 4)},
      {TBaseMode::bmAll, kKeyLeft, kShiftBit, TRect::Bounds(10, 20, 2, 4)},
      {TBaseMode::bmAll, kKeyRight, kShiftBit, TRect::Bounds(10, 20, 5, 4)},
      {TBaseMode::bmAll, kKeyDown, kShiftBit, TRect::Bounds(10, 20, 3, 6)},
      {TBaseMode::bmAll, kKeyLeft, kCtrlBit, TRect::Bounds(10, 20, 3, 4)},
      {TBaseMode::bmAll, kKeyLeft, kShiftBit | kCtrlBit, TRect::Bounds(10, 20, 3, 4)},
      {TBaseMode::bmMove, kKeyRight, 0, TRect::Bounds(11, 20, 3, 4)},
      {TBaseMode::bmMove, kKeyRight, kShiftBit, TRect::Bounds(10, 20, 3, 4)},
      {TBaseMode::bmSize, kKeyRight, 0, TRect::Bounds(10, 20, 3, 4)},
      {TBaseMode::bmSize, kKeyUp, kShiftBit, TRect::Bounds(10, 20, 3, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + " key " + std::to_string(c.key) +
                 " shift " + std::to_string(c.shift));
    // Put back for each case, so that the steps don't add up.
    Selection.Bounds = TRect::Bounds(10, 20, 3, 4);
    Input.SelectControl(&Selection, c.mode);
    Input.KeyDown(c.key, c.shift);
    EXPECT_EQ(Selection.Bounds, c.after);
    const TItems& item = *Input.ItemOf(&Selection);
    // The remembered item is compared only when the key had an effect; otherwise it may still hold
    // the bounds from an earlier case.
    if (c.after != TRect::Bounds(10, 20, 3, 4)) {
      EXPECT_EQ(TRect::Bounds(item.FLeft, item.FTop, item.FWidth, item.FHeight), c.after);
    }
  }
  // Narrowing stops at one pixel.
  Selection.Bounds = TRect::Bounds(10, 20, 1, 1);
  // A width of 0 would make the selection empty, so the key is ignored at 1.
  Input.KeyDown(kKeyLeft, kShiftBit);
  EXPECT_EQ(Selection.Bounds.Width(), 1);
  EXPECT_FALSE(F.TimerOn);  // a current control: no snapping
}

// Only one control can be current. Choosing another, pressing Escape or closing the selection each
// returns the old one to normal nodes, and its bounds don't change when it is merely deselected.
TEST_F(OverlayInput, EscapeAndANewChoiceDeselectTheCurrentControlInPlace) {
  SelectArea({0, 0, 100, 100});
  TFakeObject* rect = DrawWith(Tool::edcRectangle, {10, 10}, {60, 60});
  Input.SelectControl(&Selection, TBaseMode::bmAll);
  Selection.Nodes = TNodeColorMode::ncmSelected;
  // The choice of the rectangle must reach both the selection itself and its remembered item, as
  // the next checks show.
  Input.SelectControl(rect, TBaseMode::bmMove);
  EXPECT_EQ(Selection.Nodes, TNodeColorMode::ncmNormal);
  EXPECT_EQ(Input.ItemOf(&Selection)->ColorNode, TNodeColorMode::ncmNormal);
  EXPECT_EQ(Input.CurrentSelective(), rect);

  Input.SelectControl(&Selection, TBaseMode::bmAll);
  Selection.Nodes = TNodeColorMode::ncmSelected;
  Input.KeyDown(kKeyEscape, 0);
  EXPECT_EQ(Input.CurrentSelective(), nullptr);
  EXPECT_EQ(Selection.Nodes, TNodeColorMode::ncmNormal);
  EXPECT_EQ(Selection.Bounds, (TRect{0, 0, 100, 100}));
  // Closing the selection forgets that its bounds may come back.
  Input.SelectControl(&Selection, TBaseMode::bmAll);
  Input.CloseSelective();
  EXPECT_FALSE(Selection.Visible);
  EXPECT_EQ(Input.CurrentSelective(), nullptr);
  // With the item no longer marked visible, a later empty click hides the selection instead of
  // restoring it.
  EXPECT_FALSE(Input.ItemOf(&Selection)->FVisible);
}

// Window rectangles are in screen coordinates and the selection in those of the form at (100, 50),
// so each snapped edge is shifted: 300 - 100 = 200 and 200 - 50 = 150.
TEST_F(OverlayInput, ShiftAloneSnapsToTheUppermostWindowUnderTheCursor) {
  bool found = false;
  Input.OnFindedWindow = [&] { found = true; };
  // The list runs from the uppermost window down, so the first hit wins where the two overlap.
  F.WindowsList = {{{300, 200, 700, 500}, "Upper", "A", 1},
                   {{100, 100, 900, 800}, "Lower", "B", 2}};
  // Shift together with Ctrl belongs to a shortcut and must not start the timer.
  Input.KeyDown(16, kShiftBit | kCtrlBit);
  EXPECT_FALSE(F.TimerOn);
  Input.KeyDown(16, kShiftBit);
  EXPECT_TRUE(F.TimerOn);
  F.Cursor = {700, 500};  // the upper one's bottom-right edge counts
  // No area has been drawn by hand yet, so the very first tick snaps.
  Input.SnapTick();
  EXPECT_TRUE(found);
  EXPECT_EQ(Input.FoundedWindowText(), "Upper");
  EXPECT_EQ(Selection.Bounds, (TRect{200, 150, 600, 450}));  // in the form's coordinates
  EXPECT_TRUE(Selection.Visible);
  EXPECT_TRUE(Input.ItemOf(&Selection)->FVisible);
  // Outside the upper window, which ends at (700, 500), but inside the lower one.
  F.Cursor = {850, 750};
  Input.SnapTick();
  EXPECT_EQ(Input.FoundedWindowText(), "Lower");
  // Over no window: the text goes, the selection stays.
  found = false;
  F.Cursor = {5, 5};
  Input.SnapTick();
  EXPECT_EQ(Input.FoundedWindowText(), "");
  EXPECT_FALSE(found);
  // Still the lower window's area: 100 - 100 = 0, 100 - 50 = 50, 900 - 100 = 800 and 800 - 50 =
  // 750.
  EXPECT_EQ(Selection.Bounds, (TRect{0, 50, 800, 750}));
  Input.KeyUp();
  EXPECT_FALSE(F.TimerOn);
  // A selection drawn by hand after a snap is no longer that window.
  F.Cursor = {400, 300};
  Input.KeyDown(16, kShiftBit);
  Input.SnapTick();
  ASSERT_EQ(Input.FoundedWindowText(), "Upper");
  SelectArea({10, 10, 60, 60});
  // The name has to go with the window's bounds, or the new area would carry the title of a window
  // it no longer matches.
  EXPECT_EQ(Input.FoundedWindowText(), "");
}

// Shift on the way to Ctrl+Shift+C keeps a selection drawn by hand; Shift held alone
// past the delay snaps it, and from a snapped selection snapping starts at once.
TEST_F(OverlayInput, AHandDrawnSelectionSnapsOnlyToShiftHeldAlonePastTheDelay) {
  F.WindowsList = {{{300, 200, 700, 500}, "Upper", "A", 1}};
  F.Cursor = {400, 300};
  SelectArea(TRect::Bounds(10, 20, 50, 40));
  const TRect drawn = Selection.Bounds;
  Input.KeyDown(16, kShiftBit);
  // Half the delay, so Ctrl arrives while the overlay is still waiting.
  for (int i = 0; i < kSnapDelayTicks / 2; ++i) Input.SnapTick();
  Input.KeyDown(17, kShiftBit | kCtrlBit);  // Ctrl follows: a command, no snapping
  EXPECT_FALSE(F.TimerOn);
  // Turning the timer off isn't enough, because late ticks can still arrive. Twice the delay shows
  // that they are ignored and not counted.
  for (int i = 0; i < kSnapDelayTicks * 2; ++i) Input.SnapTick();  // ticks already queued
  EXPECT_EQ(Selection.Bounds, drawn);
  EXPECT_EQ(Input.FoundedWindowText(), "");
  Input.KeyUp();

  Input.KeyDown(16, kShiftBit);
  // After exactly kSnapDelayTicks ticks the area is still the drawn one; the next tick is the
  // first to snap.
  for (int i = 0; i < kSnapDelayTicks; ++i) Input.SnapTick();
  EXPECT_EQ(Selection.Bounds, drawn);
  Input.SnapTick();
  EXPECT_EQ(Selection.Bounds, (TRect{200, 150, 600, 450}));
  Input.KeyUp();

  // Snapped: the next Shift snaps at the first tick.
  F.WindowsList = {{{100, 100, 400, 400}, "Other", "B", 2}};
  Input.KeyDown(16, kShiftBit);
  Input.SnapTick();
  EXPECT_EQ(Input.FoundedWindowText(), "Other");
  Input.KeyUp();

  // Moved by hand again: the delay is back.
  Input.SelectControl(&Selection, TBaseMode::bmAll);
  // One arrow step is enough to make the snapped area count as hand made.
  Input.KeyDown(kKeyLeft, 0);
  // The selection must be deselected first, since Shift starts no snapping while a control is
  // current.
  Input.KeyDown(kKeyEscape, 0);
  Input.KeyDown(16, kShiftBit);
  F.Cursor = {350, 250};
  F.WindowsList = {{{300, 200, 700, 500}, "Upper", "A", 1}};
  Input.SnapTick();
  // One tick is within the delay, so the name is still that of the earlier window although the
  // cursor is now over another.
  EXPECT_EQ(Input.FoundedWindowText(), "Other");
}

// Undo frees the object drawn last, here the marker, whichever one is selected. The selection is
// cleared even though the rectangle survives, so no later key acts on a control left over from
// before the undo.
TEST_F(OverlayInput, UndoFreesTheNewestAndFreeAllEmptiesTheList) {
  TFakeObject* a = DrawWith(Tool::edcRectangle, {10, 10}, {50, 50});
  DrawWith(Tool::edcLine, {10, 10}, {50, 10});
  TFakeObject* c = DrawWith(Tool::edcMarker, {20, 20}, {40, 45});
  // Three objects, so the newest has index 2.
  EXPECT_EQ(Input.ElementCount(), 2);
  Input.SelectControl(a, TBaseMode::bmAll);
  Input.UndoElements();
  EXPECT_TRUE(c->Freed);
  EXPECT_EQ(Input.ElementCount(), 1);
  // An object that goes leaves nothing selected.
  EXPECT_EQ(Input.CurrentSelective(), nullptr);
  Input.FreeAllElements();
  // The list is empty, and the undo that follows must leave the index at -1 rather than lower it
  // further.
  EXPECT_EQ(Input.ElementCount(), -1);
  EXPECT_TRUE(std::all_of(F.Objects.begin(), F.Objects.end(), [](auto& o) { return o->Freed; }));
  Input.UndoElements();  // none left: nothing
  EXPECT_EQ(Input.ElementCount(), -1);
}

// 0 sends the selection to the back and 1 brings it to the front; 2 is neither and leaves no entry
// in the log.
TEST_F(OverlayInput, TheSelectionGoesBehindOrInFrontOfTheObjects) {
  Input.SelectionZOrder(0);
  Input.SelectionZOrder(1);
  Input.SelectionZOrder(2);
  EXPECT_EQ(F.EventLog, (Log{"selection to back", "selection to front"}));
}

}  // namespace
}  // namespace qv
