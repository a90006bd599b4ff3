#include "editor/draw_objects_win.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/image_encoding_win.h"
#include "app/main_form_run_time_values.h"
#include "editor/attach_control_win.h"
#include "editor/control_popup_menu_win.h"
#include "editor/ellipse_draw_win.h"
#include "editor/line_draw_win.h"
#include "editor/number_circle_win.h"
#include "editor/random_draw_line_win.h"
#include "editor/rectangle_draw_win.h"
#include "editor/text_draw_win.h"
#include "platform/ui/menus_win.h"
#include "tests/support/editor_test_support_win.h"

namespace qv::test {
namespace {

// The overlay over a white capture of kW x kH; objects are drawn on it through
// their own API, as the overlay's tool presses would.
using DrawObjects = TOverlayTest;

TEST_F(DrawObjects, ShapesReachTheFlattenedPictureInsideTheirBoundsOnly) {
  Shape<TRectangleDraw>(TRect::Bounds(20, 20, 100, 60), 0xFFFF0000, TDrawMode::dmDraw);
  Shape<TRectangleDraw>(TRect::Bounds(150, 20, 80, 60), 0xFF0000FF, TDrawMode::dmFill);
  Shape<TEllipseDraw>(TRect::Bounds(20, 120, 100, 60), 0xFF00C000, TDrawMode::dmFill);
  Shape<TEllipseDraw>(TRect::Bounds(150, 120, 100, 60), 0xFFFF0000, TDrawMode::dmDraw);
  const TFlat flat = Flatten();
  Keep(flat, "draw_objects_shapes");
  // As the user sees them: over the dimmed capture.
  Pump(100);
  TDibSection shown = GrabScreen(TTestForm::X, TTestForm::Y, kW, kH);
  KeepScreenshot(shown, "draw_objects_on_the_overlay");
  EXPECT_PIXEL_NEAR(shown.View().At(190, 50), kBlue, 40);
  EXPECT_PIXEL_NEAR(shown.View().At(350, 250), DimPixel(0xFFFFFFFF), 10);
  ASSERT_EQ(flat.Width(), kW);
  ASSERT_EQ(flat.Height(), kH);
  const struct {
    const char* what;
    int x, y;
    uint32_t color;
  } cases[] = {
      {"outline, left edge (inset stroke)", 21, 50, kRed},
      {"outline, top edge", 70, 22, kRed},
      {"inside the outline", 70, 50, kWhite},
      {"left of the outline", 18, 50, kWhite},
      {"filled rectangle", 190, 50, kBlue},
      {"right of the filled rectangle", 232, 50, kWhite},
      {"filled ellipse's centre", 70, 150, kGreen},
      {"filled ellipse's corner", 22, 122, kWhite},
      // It reaches its bounds' first and last columns and rows, as the filled rectangle.
      {"filled ellipse's leftmost pixel", 20, 150, kGreen},
      {"filled ellipse's rightmost pixel", 119, 150, kGreen},
      {"filled ellipse's top pixel", 70, 120, kGreen},
      {"filled ellipse's bottom pixel", 70, 179, kGreen},
      {"left of the filled ellipse", 19, 150, kWhite},
      {"below the filled ellipse", 70, 180, kWhite},
      {"ellipse outline, left", 152, 150, kRed},
      {"ellipse outline, top", 200, 122, kRed},
      {"inside the ellipse", 200, 150, kWhite},
      {"nothing drawn", 350, 250, kWhite},
  };
  for (const auto& c : cases) EXPECT_PIXEL_NEAR(flat.At(c.x, c.y), c.color, 40) << c.what;
}

TEST_F(DrawObjects, OpacityHalvesTheChannelDeltaAndMarkerCrossingsStayEven) {
  auto* rect = Shape<TRectangleDraw>(TRect::Bounds(20, 20, 60, 60), 0xFF000000, TDrawMode::dmFill);
  rect->SetOpacityDraw(127);
  // A marker that crosses itself: one path, so the crossing is not darker.
  auto* marker = Stroke<TRandomDrawLine>({{150, 100}, {300, 100}, {300, 200}, {200, 50}},
                                         0xFF0000FF, 16, TDrawMode::dmMarker);
  marker->SetOpacity(127);
  const TFlat flat = Flatten();
  Keep(flat, "draw_objects_marker");
  EXPECT_PIXEL_NEAR(flat.At(50, 50), 0x808080, 6);
  const uint32_t plain = flat.At(180, 100);
  EXPECT_PIXEL_NEAR(plain, 0x8080FF, 8);
  // Where the last segment crosses the first one.
  const uint32_t crossing = flat.At(234, 100);
  EXPECT_PIXEL_NEAR(crossing, plain, 6);
}

TEST_F(DrawObjects, HorizontalAndVerticalLinesAreKeptAndTheArrowHasItsHead) {
  auto* line = Stroke<TLineDraw>({{50, 60}, {300, 60}}, 0xFFFF0000, 3);
  auto* vertical = Stroke<TLineDraw>({{350, 20}, {350, 280}}, 0xFF0000FF, 3);
  auto* arrow = Stroke<TLineDraw>({{50, 200}, {300, 200}}, 0xFFFF0000, 3, TDrawMode::dmArrow);
  Pump(50);  // a deferred release would have run now
  ASSERT_TRUE(Overlay->ContainsControl(line));
  ASSERT_TRUE(Overlay->ContainsControl(vertical));
  EXPECT_EQ(line->Pts[0], (TPoint{50, 60}));
  EXPECT_EQ(line->Pts[1], (TPoint{300, 60}));
  const TFlat flat = Flatten();
  Keep(flat, "draw_objects_lines");
  EXPECT_PIXEL_NEAR(flat.At(175, 60), kRed, 40);
  EXPECT_PIXEL_NEAR(flat.At(350, 150), kBlue, 40);
  EXPECT_PIXEL_NEAR(flat.At(175, 200), kRed, 40);
  // Beside the tip: the head is 5 x 5 pen widths, the plain line only 3 pixels.
  EXPECT_PIXEL_NEAR(flat.At(292, 204), kRed, 60);
  EXPECT_PIXEL_NEAR(flat.At(292, 64), kWhite, 40);
  EXPECT_PIXEL_NEAR(flat.At(100, 204), kWhite, 40);
  EXPECT_LT(arrow->Left(), 52);
}

TEST_F(DrawObjects, AClickWithoutAMoveDropsTheLineAfterItsHandlerReturned) {
  auto* line = Stroke<TLineDraw>({{80, 80}, {80, 80}}, 0xFFFF0000, 3);
  EXPECT_TRUE(line->ReleasePending());
  EXPECT_TRUE(Overlay->ContainsControl(line));  // not deleted inside its own handler
  Pump(50);
  EXPECT_FALSE(Overlay->ContainsControl(line));
}

TEST_F(DrawObjects, TheArrowHeadStaysOnItsEndWhenTheOtherEndIsDragged) {
  auto* arrow = Stroke<TLineDraw>({{100, 100}, {200, 150}}, 0xFFFF0000, 3, TDrawMode::dmArrow);
  arrow->BeginEndDrag(0);  // the tail: the end with the smaller Y
  arrow->DragEndTo({80, 280});
  arrow->EndEndDrag();
  EXPECT_EQ(arrow->Pts[1], (TPoint{200, 150}));  // the head
  EXPECT_EQ(arrow->Pts[0], (TPoint{80, 280}));
  TFlat flat = Flatten();
  Keep(flat, "draw_objects_arrow_end_drag");
  // The head (wide) at (200, 150), the thin tail at (80, 280): red pixels in a box
  // just behind each end.
  auto inked = [&](TPoint end, TPoint other) {
    const float dx = static_cast<float>(other.X - end.X), dy = static_cast<float>(other.Y - end.Y);
    const float n = std::sqrt(dx * dx + dy * dy);
    const int cx = static_cast<int>(end.X + dx / n * 6), cy = static_cast<int>(end.Y + dy / n * 6);
    int count = 0;
    for (int y = cy - 5; y <= cy + 5; ++y)
      for (int x = cx - 5; x <= cx + 5; ++x) count += (flat.At(x, y) & 0xFFFF) < 0x8080;
    return count;
  };
  // (About 66 against 39 under Wine.)
  EXPECT_GT(2 * inked({200, 150}, {80, 280}), 3 * inked({80, 280}, {200, 150}));
  // Dragging the head's end (now the First end, the smaller Y) moves the head.
  arrow->BeginEndDrag(0);
  arrow->DragEndTo({300, 290});
  arrow->EndEndDrag();
  EXPECT_EQ(arrow->Pts[1], (TPoint{300, 290}));
  EXPECT_EQ(arrow->Pts[0], (TPoint{80, 280}));
  flat = Flatten();
  EXPECT_GT(2 * inked({300, 290}, {80, 280}), 3 * inked({80, 280}, {300, 290}));
}

TEST_F(DrawObjects, MovingALineMovesItsEndsAndHandlesAndARecolourKeepsThem) {
  auto* line = Stroke<TLineDraw>({{100, 100}, {200, 150}}, 0xFFFF0000, 3);
  const int nodeLeft = line->NodeFirst->Left(), lastLeft = line->NodeLast->Left();
  line->MoveBy(30, 0);
  EXPECT_EQ(line->Pts[0], (TPoint{130, 100}));
  EXPECT_EQ(line->Pts[1], (TPoint{230, 150}));
  EXPECT_EQ(line->NodeFirst->Left(), nodeLeft + 30);
  EXPECT_EQ(line->NodeLast->Left(), lastLeft + 30);
  EXPECT_EQ(line->NodeFirst->Left(), 130 - 7);
  const TRect before = line->BoundsRect();
  line->SetColorDraw(0xFF0000FF);
  line->SetWidthDraw(9);
  EXPECT_EQ(line->Pts[0], (TPoint{130, 100}));
  EXPECT_EQ(line->Pts[1], (TPoint{230, 150}));
  EXPECT_LT(line->Left(), before.Left);  // the bounds follow the wider stroke
  const TFlat flat = Flatten();
  EXPECT_PIXEL_NEAR(flat.At(180, 125), kBlue, 40);
}

TEST_F(DrawObjects, APenStrokeIsCroppedToItsPixelsIncludingThePenWidth) {
  auto* pen = Stroke<TRandomDrawLine>({{10, 10}, {50, 10}, {50, 40}}, 0xFF000000, 6);
  EXPECT_TRUE(pen->RestoreGraph);
  const TRect b = pen->BoundsRect();
  // Flat ends at (10, 10) and (50, 40), the width and the round join at (50, 10).
  EXPECT_NEAR(b.Left, 10, 1);
  EXPECT_NEAR(b.Top, 7, 1);
  EXPECT_NEAR(b.Right, 53, 1);
  EXPECT_NEAR(b.Bottom, 40, 1);
  // A later colour change does not alter a finished stroke.
  pen->SetColorDraw(0xFFFF0000);
  const TFlat flat = Flatten();
  EXPECT_PIXEL_NEAR(flat.At(30, 10), 0x000000, 40);
}

TEST_F(DrawObjects, PressesOnTransparentPixelsReachWhatLiesBelow) {
  auto* below =
      Shape<TRectangleDraw>(TRect::Bounds(40, 40, 100, 100), 0xFF0000FF, TDrawMode::dmFill);
  auto* outline =
      Shape<TRectangleDraw>(TRect::Bounds(20, 20, 200, 200), 0xFFFF0000, TDrawMode::dmDraw);
  below->UpdateSurface();
  outline->UpdateSurface();
  EXPECT_EQ(Overlay->ControlAtPos({21, 100}), outline);
  EXPECT_EQ(Overlay->ControlAtPos({60, 60}), below);
  EXPECT_EQ(Overlay->ControlAtPos({180, 180}), nullptr);  // the overlay: a new drawing
  outline->RegionMove = false;
  EXPECT_EQ(Overlay->ControlAtPos({60, 60}), outline);
}

// The pointer to a point of the overlay's client area, through real input.
void PointTo(TAttachControl* overlay, TPoint client) {
  const TPoint at = overlay->ClientToScreen(client);
  MoveMouse(at.X, at.Y);
}

TPoint Centre(const TControl* c) {
  const TRect r = c->BoundsRect();
  return {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
}

// The handles go once the pointer leaves through one of them onto nothing, and stay
// while it goes from a handle back onto the object.
TEST_F(DrawObjects, HandlesGoWhenThePointerLeavesTheObjectThroughOne) {
  auto* box = Shape<TRectangleDraw>(TRect::Bounds(100, 80, 100, 80), 0xFF0000FF, TDrawMode::dmFill);
  auto* line = Stroke<TLineDraw>({{80, 230}, {300, 230}}, 0xFFFF0000, 6);
  line->SetEnabled(true);  // as the selection tool leaves it
  Pump(80);
  const struct {
    const char* what;
    TBaseDrawTool* object;
    TPoint on;
    TSizerElement* node;
  } cases[] = {
      {"rectangle", box, {150, 120}, box->SizerObj->GetFNode(7)},
      {"line", line, {190, 230}, line->NodeLast},
  };
  for (const auto& c : cases) {
    PointTo(Overlay, c.on);
    Pump(100);
    ASSERT_TRUE(c.node->Visible()) << c.what << ": no handles on hovering";
    PointTo(Overlay, Centre(c.node));
    Pump(100);
    EXPECT_TRUE(c.node->Visible()) << c.what << ": the handle went under the pointer";
    PointTo(Overlay, c.on);
    Pump(100);
    PointTo(Overlay, Centre(c.node));
    Pump(100);
    PointTo(Overlay, {380, 20});  // nothing there
    Pump(100);
    EXPECT_FALSE(c.node->Visible()) << c.what << ": the handles stayed";
  }
}

// A right press on a handle is told to the object and sizes nothing; a left one
// starts the resize.
TEST_F(DrawObjects, ARightPressOnAHandleIsToldAndStartsNoResize) {
  auto* box = Shape<TRectangleDraw>(TRect::Bounds(100, 80, 100, 80), 0xFF0000FF, TDrawMode::dmFill);
  std::vector<TMouseButton> presses;
  auto toObject = box->SizerObj->OnPointDown;
  box->SizerObj->OnPointDown = [&](TSizerElement* node, TMouseButton button, TShiftState shift,
                                   int x, int y) {
    presses.push_back(button);
    toObject(node, button, shift, x, y);
  };
  Pump(80);
  PointTo(Overlay, {150, 120});
  Pump(100);
  TSizerElement* corner = box->SizerObj->GetFNode(7);
  ASSERT_TRUE(corner->Visible());
  PointTo(Overlay, Centre(corner));
  Pump(80);
  SendMouse(MOUSEEVENTF_RIGHTDOWN);
  Pump(60);
  EXPECT_FALSE(box->SizerObj->Sizing());
  PointTo(Overlay, {260, 220});
  Pump(80);
  SendMouse(MOUSEEVENTF_RIGHTUP);
  Pump(60);
  EXPECT_EQ(box->BoundsRect(), TRect::Bounds(100, 80, 100, 80));
  PointTo(Overlay, {150, 120});
  Pump(100);
  PointTo(Overlay, Centre(corner));
  Pump(80);
  LeftDown();
  Pump(60);
  EXPECT_TRUE(box->SizerObj->Sizing());
  LeftUp();
  Pump(60);
  EXPECT_EQ(presses, (std::vector<TMouseButton>{TMouseButton::mbRight, TMouseButton::mbLeft}));
}

// The handle hides as the resize starts; the button let go outside the program's
// windows still ends the resize, so the object no longer follows the pointer.
TEST_F(DrawObjects, AResizeEndsWhenTheButtonIsReleasedOutsideTheProgramsWindows) {
  auto* box = Shape<TRectangleDraw>(TRect::Bounds(100, 80, 100, 80), 0xFF0000FF, TDrawMode::dmFill);
  int ends = 0;
  box->OnEndSizing = [&](TObject*) { ++ends; };
  Pump(80);
  PointTo(Overlay, {150, 120});
  Pump(100);
  TSizerElement* corner = box->SizerObj->GetFNode(7);
  ASSERT_TRUE(corner->Visible());
  PointTo(Overlay, Centre(corner));
  Pump(80);
  LeftDown();
  Pump(60);
  ASSERT_TRUE(box->SizerObj->Sizing());
  PointTo(Overlay, {250, 200});
  Pump(80);
  // The pixel under the pointer is the rectangle's last, as in a drawing drag.
  EXPECT_EQ(box->BoundsRect(), (TRect{100, 80, 251, 201}));
  uint32_t last = 0, right = 0, below = 0;
  PumpUntil([&] {  // a loaded display may show the paint a step late
    const TDibSection shown = GrabScreen(TTestForm::X, TTestForm::Y, kW, kH);
    last = shown.View().At(250, 200);
    right = shown.View().At(251, 200);
    below = shown.View().At(250, 201);
    return Near(last, kBlue, 40) && Near(right, DimPixel(0xFFFFFFFF), 10) &&
           Near(below, DimPixel(0xFFFFFFFF), 10);
  });
  EXPECT_PIXEL_NEAR(last, kBlue, 40);
  EXPECT_PIXEL_NEAR(right, DimPixel(0xFFFFFFFF), 10);
  EXPECT_PIXEL_NEAR(below, DimPixel(0xFFFFFFFF), 10);
  const TPoint outside = Overlay->ClientToScreen({kW + 150, kH + 100});
  MoveMouse(outside.X, outside.Y);
  Pump(80);
  LeftUp();
  Pump(80);
  const TRect released = box->BoundsRect();
  PointTo(Overlay, {300, 250});
  Pump(100);
  EXPECT_FALSE(box->SizerObj->Sizing());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(box->BoundsRect(), released) << "the object follows the pointer with no button held";
}

// A right click through an object's transparent pixel onto nothing opens no menu;
// on the bare overlay it opens the overlay's own.
TEST_F(DrawObjects, ARightClickThroughATransparentPixelOntoNothingOpensNoMenu) {
  auto* menu = new TPopupMenu(Overlay);
  auto* item = new TMenuItem(Overlay);
  item->Caption = "Overlay";
  int chosen = 0;
  item->OnClick = [&](TObject*) { ++chosen; };
  menu->Items().Add(item);
  Overlay->PopupMenu = menu;
  Shape<TRectangleDraw>(TRect::Bounds(20, 20, 200, 200), 0xFFFF0000, TDrawMode::dmDraw);
  Pump(80);
  EXPECT_FALSE(RunMenuItem({120, 120}, -1)) << "the overlay's menu opened through the object";
  EXPECT_TRUE(RunMenuItem({300, 250}, 0));
  EXPECT_EQ(chosen, 1);
}

TEST_F(DrawObjects, TheWheelChangesOpacityOnlyOnAnOpaquePixel) {
  auto* rect =
      Shape<TRectangleDraw>(TRect::Bounds(20, 20, 100, 100), 0xFF0000FF, TDrawMode::dmDraw);
  rect->UpdateSurface();
  rect->MouseEnter();
  auto wheel = [&](int delta, TPoint client) {
    const TPoint screen = rect->ClientToScreen(client);
    TMsg msg{
        0,        WM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, 0, 0,
        screen.X, screen.Y};
    bool handled = false;
    DispatchApplicationMessage(msg, handled);
    EXPECT_FALSE(handled);
  };
  const struct {
    int opacity, delta;
    TPoint at;
    int expected;
  } cases[] = {
      {252, 120, {1, 50}, 255},
      {3, -120, {1, 50}, 0},
      {100, -120, {1, 50}, 95},
      {100, 120, {50, 50}, 100},  // a transparent pixel of the outline
  };
  for (const auto& c : cases) {
    rect->SetOpacity(static_cast<uint8_t>(c.opacity));
    wheel(c.delta, c.at);
    EXPECT_EQ(rect->Opacity(), c.expected) << c.opacity << " " << c.delta;
  }
  rect->MouseLeave();
  rect->SetOpacity(100);
  wheel(120, {1, 50});
  EXPECT_EQ(rect->Opacity(), 100);
}

TEST_F(DrawObjects, DrawModeSetsTheArrowHeadSizeAndDestroyingClearsTheSelection) {
  auto* rect =
      Shape<TRectangleDraw>(TRect::Bounds(20, 20, 100, 100), 0xFF0000FF, TDrawMode::dmFill);
  std::vector<TDrawMode> changes;
  rect->OnChangedDrawMode = [&](TDrawMode m) { changes.push_back(m); };
  rect->SetDrawMode(TDrawMode::dmArrow);
  rect->SetDrawMode(TDrawMode::dmArrow);
  rect->SetDrawMode(TDrawMode::dmDraw);
  EXPECT_EQ(changes, (std::vector<TDrawMode>{TDrawMode::dmArrow, TDrawMode::dmDraw}));
  rect->DblClick();
  EXPECT_EQ(Overlay->CurrentControl(), rect);
  delete rect;
  EXPECT_EQ(Overlay->CurrentControl(), nullptr);
}

TEST_F(DrawObjects, FlatteningCutsToTheRectangleKeepsTheZOrderAndNeverTheDimming) {
  auto* a = Shape<TRectangleDraw>(TRect::Bounds(100, 100, 100, 100), 0xFFFF0000, TDrawMode::dmFill);
  Shape<TRectangleDraw>(TRect::Bounds(150, 150, 100, 100), 0xFF0000FF, TDrawMode::dmFill);
  TFlat flat = Flatten(TRect::Bounds(120, 120, 100, 60));
  ASSERT_EQ(flat.Width(), 100);
  ASSERT_EQ(flat.Height(), 60);
  EXPECT_PIXEL_NEAR(flat.At(5, 5), kRed, 10);     // (125, 125)
  EXPECT_PIXEL_NEAR(flat.At(50, 50), kBlue, 10);  // (170, 170): the later object on top
  EXPECT_PIXEL_NEAR(flat.At(95, 5), kWhite, 10);  // (215, 125): the capture, not dimmed
  a->BringToFront();
  flat = Flatten(TRect::Bounds(120, 120, 100, 60));
  EXPECT_PIXEL_NEAR(flat.At(50, 50), kRed, 10);
  // Other encoders: the same picture.
  flat = Flatten(TRect::Bounds(120, 120, 100, 60), "image/bmp");
  EXPECT_PIXEL_NEAR(flat.At(50, 50), kRed, 10);
  EXPECT_PIXEL_NEAR(flat.At(95, 5), kWhite, 10);
}

TEST_F(DrawObjects, AMoveStepRepaintsOnlyTheObjectsOldAndNewPlace) {
  std::vector<TBaseDrawTool*> objects;
  for (int i = 0; i < 20; ++i)
    objects.push_back(
        Shape<TRectangleDraw>(TRect::Bounds(10 + (i % 5) * 75, 10 + (i / 5) * 70, 60, 50),
                              0xFFFF0000, TDrawMode::dmFill));
  Pump(100);
  UpdateWindow(Overlay->Handle());
  ValidateRect(Overlay->Handle(), nullptr);
  objects[7]->MoveBy(3, 2);
  TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
  ASSERT_NE(GetUpdateRgn(Overlay->Handle(), region.Get(), FALSE), NULLREGION);
  RECT box;
  GetRgnBox(region.Get(), &box);
  // The union of the old and the new bounds, nothing of the other objects.
  EXPECT_EQ(box.left, 10 + 2 * 75);
  EXPECT_EQ(box.top, 10 + 70);
  EXPECT_EQ(box.right, 10 + 2 * 75 + 60 + 3);
  EXPECT_EQ(box.bottom, 10 + 70 + 50 + 2);
}

// The overlay spans more than the primary screen (two monitors side by side): a
// stroke beyond the primary's width is kept.
TEST_F(DrawObjects, StrokesBeyondThePrimaryScreenAreKept) {
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  Overlay->SetBounds(0, 0, screenW + 400, kH);
  auto* pen = Stroke<TRandomDrawLine>({{screenW + 100, 50}, {screenW + 200, 80}}, 0xFFFF0000, 4);
  auto* line = Stroke<TLineDraw>({{screenW - 50, 150}, {screenW + 300, 150}}, 0xFFFF0000, 4);
  Pump(50);
  ASSERT_TRUE(Overlay->ContainsControl(pen));
  EXPECT_NEAR(pen->Left(), screenW + 98, 2);
  EXPECT_NEAR(pen->Width(), 104, 3);
  ASSERT_TRUE(Overlay->ContainsControl(line));
  EXPECT_NEAR(line->BoundsRect().Right, screenW + 302, 2);
}

// The tools as the user works them: real presses, drags and releases on the overlay.
TEST_F(DrawObjects, ToolPressesOnTheOverlayDrawKeepStraightLinesAndDropFlatShapes) {
  TMainFormRunTimeValues::SetColorObjects([] { return 0x0000FFu; }, [] { return 0xFF0000u; });
  int dropped = 0;
  Overlay->OnControlEndSizing = [&](TObject* s) { dropped += s == nullptr; };
  auto drag = [&](TEnumDrawingControl tool, TPoint from, TPoint to) {
    Overlay->Input().DrawControl = tool;
    MoveMouse(TTestForm::X + from.X, TTestForm::Y + from.Y);
    Pump(40);
    LeftDown();
    Pump(40);
    for (int k = 1; k <= 4; ++k) {
      MoveMouse(TTestForm::X + from.X + (to.X - from.X) * k / 4,
                TTestForm::Y + from.Y + (to.Y - from.Y) * k / 4);
      Pump(30);
    }
    LeftUp();
    Pump(60);
  };
  Overlay->Input().LineWidth = 3;
  Overlay->Input().MarkerWidth = 15;
  drag(TEnumDrawingControl::edcLine, {40, 50}, {300, 50});
  drag(TEnumDrawingControl::edcFillRectangle, {40, 100}, {140, 180});
  drag(TEnumDrawingControl::edcRectangle, {200, 100}, {200, 180});
  drag(TEnumDrawingControl::edcMarker, {250, 250}, {350, 250});
  MoveMouse(5, 790);
  Pump(100);
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(Overlay->ElementCount(), 2);
  TFlat flat = Flatten();
  Keep(flat, "overlay_tool_presses");
  EXPECT_PIXEL_NEAR(flat.At(170, 50), kRed, 40);
  EXPECT_PIXEL_NEAR(flat.At(90, 140), kRed, 40);
  EXPECT_PIXEL_NEAR(flat.At(200, 140), kWhite, 10);
  EXPECT_PIXEL_NEAR(flat.At(300, 250), 0xFF8080, 12);  // the marker at half opacity
  Overlay->UndoElements();
  EXPECT_EQ(Overlay->ElementCount(), 1);
  flat = Flatten();
  EXPECT_PIXEL_NEAR(flat.At(300, 250), kWhite, 10);
  TMainFormRunTimeValues::SetColorObjects(nullptr, nullptr);
}

}  // namespace
}  // namespace qv::test

namespace qv::test {
namespace {

// Presses, typing and menus as the user gives them on the overlay; the flattened
// picture says what was drawn.
class OverlayTools : public TOverlayTest {
 protected:
  void SetUp() override {
    TOverlayTest::SetUp();
    TMainFormRunTimeValues::SetColorObjects([this] { return First; }, [] { return 0x00FFFFu; });
  }
  void TearDown() override {
    TMainFormRunTimeValues::SetColorObjects(nullptr, nullptr);
    TOverlayTest::TearDown();
  }
  // A press that makes an object, done once the object is there and the button up: the
  // pointer's messages come late on a loaded machine.
  void Press(TEnumDrawingControl tool, TPoint at, TPoint to) {
    Overlay->Input().DrawControl = tool;
    const size_t before = Objects().size();
    MoveMouse(TTestForm::X + at.X, TTestForm::Y + at.Y);
    Pump(40);
    LeftDown();
    Pump(40);
    MoveMouse(TTestForm::X + to.X, TTestForm::Y + to.Y);
    LeftUp();
    EXPECT_TRUE(PumpUntil([&] { return Objects().size() > before && !GetCapture(); }, 5000))
        << "no object, or the press not over";
    Pump(80);
  }
  // A press with the text tool; `input` runs in its dialog.
  void PressText(TPoint at, const std::function<void()>& input) {
    Overlay->Input().DrawControl = TEnumDrawingControl::edcText;
    MoveMouse(TTestForm::X + at.X, TTestForm::Y + at.Y);
    Pump(40);
    TModalInput dialog(L"TDrawTextForm", [&](HWND) { input(); });
    LeftDown();
    LeftUp();
    Pump(100);
  }
  std::vector<TBaseDrawTool*> Objects() const {
    std::vector<TBaseDrawTool*> objects;
    for (size_t i = 0; i < Overlay->ControlCount(); ++i)
      if (auto* o = dynamic_cast<TBaseDrawTool*>(Overlay->Controls(i))) objects.push_back(o);
    return objects;
  }
  static int Inked(const TFlat& flat, TRect r) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += flat.At(x, y) != kWhite;
    return n;
  }
  uint32_t First = 0x0000FF;  // $00BBGGRR: red
};

TEST_F(OverlayTools, ATextPressOpensTheDialogAndTheTypedTextIsFlattened) {
  PressText({40, 60}, [] {
    TypeChars(L"Merhaba");
    TapKey(VK_TAB);  // to OK
    Sleep(50);
    TapKey(VK_RETURN);
  });
  ASSERT_EQ(Overlay->ElementCount(), 0);
  auto* text = dynamic_cast<TTextDraw*>(Objects().at(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), "Merhaba");
  EXPECT_EQ(text->Left(), 40);
  EXPECT_FALSE(text->PopupControl().Item(TEnumMenuItem::emiSetLineWidth).Visible);
  EXPECT_TRUE(text->PopupControl().Item(TEnumMenuItem::emiEditText).Visible);
  const TFlat flat = Flatten();
  Keep(flat, "overlay_text_press");
  EXPECT_GT(Inked(flat, text->BoundsRect()), 40);
  EXPECT_EQ(Inked(flat, TRect::Bounds(0, 0, 30, 300)), 0);

  // A cancelled first dialog takes its object away again.
  PressText({40, 200}, [] { TapKey(VK_ESCAPE); });
  Pump(100);
  EXPECT_EQ(Overlay->ElementCount(), 0);
  EXPECT_EQ(Objects().size(), 1u);
  EXPECT_EQ(Inked(Flatten(), TRect::Bounds(40, 200, 100, 40)), 0);
}

TEST_F(OverlayTools, TwoNumberPressesGiveCirclesOneAndTwoInTheToolBoxColours) {
  Overlay->Input().SetNumberValue = 1;
  Press(TEnumDrawingControl::edcNumbers, {100, 150}, {100, 150});
  Press(TEnumDrawingControl::edcNumbers, {250, 150}, {260, 170});  // a drag does not size it
  const std::vector<TBaseDrawTool*> objects = Objects();
  ASSERT_EQ(objects.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    auto* circle = dynamic_cast<TNumberCircle*>(objects[i]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->NumberValue(), i + 1);
    EXPECT_EQ(circle->Width(), 57);
    EXPECT_TRUE(circle->PopupControl().Item(TEnumMenuItem::emiSetBorderColor).Visible);
    EXPECT_FALSE(circle->PopupControl().Item(TEnumMenuItem::emiSetNewColor).Visible);
  }
  EXPECT_EQ(Overlay->Input().SetNumberValue, 3);
  const TFlat flat = Flatten();
  Keep(flat, "overlay_number_presses");
  PressText({40, 40}, [] {
    TypeChars(L"Adım 1, 2");
    TapKey(VK_TAB);
    Sleep(50);
    TapKey(VK_RETURN);
  });
  for (TBaseDrawTool* o : Objects()) o->SetEnabled(true);
  // The circle's menu over the annotated overlay, as the user sees it.
  EXPECT_TRUE(RunMenuItem({250, 150}, -1, "overlay_text_circles_menu", true));
  // The gradient: red at the top, yellow at the bottom; outside the circle the capture.
  EXPECT_PIXEL_NEAR(flat.At(100 - 14, 150 - 18), 0xFF2000, 60);
  EXPECT_PIXEL_NEAR(flat.At(250 - 14, 150 + 18), 0xFFE000, 60);
  EXPECT_PIXEL_NEAR(flat.At(100 - 27, 150 - 27), kWhite, 10);
}

TEST_F(OverlayTools, TheMenusSendToBackPutsAnObjectUnderTheOther) {
  int zOrderChanges = 0;
  Overlay->OnControlChangeFrontOrSend = [&](TObject*) { ++zOrderChanges; };
  Press(TEnumDrawingControl::edcFillRectangle, {40, 40}, {200, 200});
  First = 0xFF0000;  // blue
  Press(TEnumDrawingControl::edcFillRectangle, {120, 120}, {280, 280});
  EXPECT_PIXEL_NEAR(Flatten().At(150, 150), kBlue, 10);
  // As the main form does when the pointer tool is chosen.
  for (TBaseDrawTool* o : Objects()) o->SetEnabled(true);
  ASSERT_TRUE(RunMenuItem({150, 150}, 1, "overlay_object_menu"));
  EXPECT_EQ(zOrderChanges, 1);
  EXPECT_PIXEL_NEAR(Flatten().At(150, 150), kRed, 10);
  EXPECT_PIXEL_NEAR(Flatten().At(250, 250), kBlue, 10);
}

}  // namespace
}  // namespace qv::test
