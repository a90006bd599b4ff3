#include "editor/selective_win.h"

#include <gtest/gtest.h>

#include <string>

#include "editor/attach_control.h"
#include "editor/attach_control_win.h"
#include "platform/ui/message_handlers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class Selective : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    InstallMessageMulticast();
    ClearMessageHandlers();
    Form = new TTestForm(App.get(), 1200, 700);
    Form->SetBounds(0, 0, 1200, 700);
    Overlay = new TAttachControl(Form);
    Overlay->SetParent(Form);
    Overlay->SetBounds(0, 0, 1200, 700);
    Selection = new TSelective(Form);
    Selection->SetParent(Overlay);
    Overlay->SetSelective(Selection);
    Form->Show();
    Pump(100);
  }
  int64_t UpdateArea() {
    TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
    GetUpdateRgn(Overlay->Handle(), region.Get(), FALSE);
    const DWORD bytes = GetRegionData(region.Get(), 0, nullptr);
    std::vector<uint8_t> data(bytes);
    auto* header = reinterpret_cast<RGNDATA*>(data.data());
    GetRegionData(region.Get(), bytes, header);
    int64_t area = 0;
    const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
    for (DWORD i = 0; i < header->rdh.nCount; ++i)
      area += int64_t{rects[i].right - rects[i].left} * (rects[i].bottom - rects[i].top);
    return area;
  }
  TTestForm* Form = nullptr;
  TAttachControl* Overlay = nullptr;
  TSelective* Selection = nullptr;
};

TEST_F(Selective, ADragStepRepaintsOnlyTheStripsThatChanged) {
  Selection->SetBounds(100, 100, 1000, 500);
  Selection->Show();
  Pump(100);
  UpdateWindow(Overlay->Handle());
  struct {
    const char* what;
    int dx, dy, dw, dh;
  } steps[] = {{"move", 5, 3, 0, 0}, {"resize", 0, 0, 4, 2}, {"both", -3, 2, 6, -1}};
  for (const auto& s : steps) {
    ValidateRect(Overlay->Handle(), nullptr);
    Selection->SetBounds(Selection->Left() + s.dx, Selection->Top() + s.dy,
                         Selection->Width() + s.dw, Selection->Height() + s.dh);
    // The strips, the dashed edges and the nodes: a few per cent of the selection.
    EXPECT_LT(UpdateArea(), 1000 * 500 / 20) << s.what;
  }
}

TEST_F(Selective, EveryBoundsChangeIsReportedAndTheNodesAndEdgesFollow) {
  int reports = 0;
  TSize size;
  TPoint pos;
  Selection->OnSizePosChanged = [&](TSize s, TPoint p) {
    ++reports;
    size = s;
    pos = p;
  };
  Selection->MouseDraw(300, 200, 100, 50);
  EXPECT_EQ(Selection->BoundsRect(), TRect::Bounds(100, 50, 200, 150));
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(size.cx, 200);
  EXPECT_EQ(pos.Y, 50);
  Selection->SetBounds(100, 50, 200, 150);  // the same bounds: still reported
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(Selection->LB->BoundsRect(), TRect::Bounds(99, 49, 1, 152));
  EXPECT_EQ(Selection->BB->BoundsRect(), TRect::Bounds(100, 200, 200, 1));
  EXPECT_EQ(Selection->SizerObject().GetFNode(7)->BoundsRect(), TRect::Bounds(292, 192, 14, 14));
  EXPECT_EQ(Selection->SizerObject().GetFNode(1)->Parent(), Overlay);
}

// The user's drags with the mouse: a drawing drag, then handle drags. Each holds the
// pixel under the pointer where it ends, and the frame lies just outside the selected
// pixels on all four sides, which show the capture undimmed to their edges.
TEST_F(Selective, TheFrameLiesJustOutsideTheSelectedPixelsAndAHandleDragTakesThePointersPixel) {
  constexpr uint32_t kCapture = 0x3090C0;
  Overlay->ScreenCopier = [](HDC target, HDC, int width, int height, TPoint) {
    TBrushHandle brush(CreateSolidBrush(RGB(0x30, 0x90, 0xC0)));
    const RECT all{0, 0, width, height};
    return FillRect(target, &all, brush.Get()) != 0;
  };
  const TRect screen = TRect::Bounds(0, 0, 1200, 700);
  Overlay->GetScreenSnap(TGetScreenType::gstScreen, &screen);
  Overlay->Invalidate();
  const auto drag = [&](TPoint from, TPoint to) {
    MoveMouse(from.X, from.Y);
    Pump(60);
    LeftDown();
    Pump(60);
    MoveMouse((from.X + to.X) / 2, (from.Y + to.Y) / 2);
    Pump(60);
    MoveMouse(to.X, to.Y);
    Pump(60);
    LeftUp();
    Pump(150);
  };
  const struct {
    const char* what;
    TPoint from, to;
    TRect selected;
  } drags[] = {
      {"drawn", {300, 200}, {578, 400}, {300, 200, 579, 401}},
      {"right handle", {578, 300}, {700, 310}, {300, 200, 701, 401}},
      {"left handle", {300, 300}, {250, 290}, {250, 200, 701, 401}},
      {"bottom-right handle", {700, 400}, {800, 500}, {250, 200, 801, 501}},
      {"top handle", {525, 200}, {500, 150}, {250, 150, 801, 501}},
  };
  int step = 0;
  for (const auto& d : drags) {
    drag(d.from, d.to);
    EXPECT_EQ(Selection->BoundsRect(), d.selected) << d.what;
    UpdateWindow(Overlay->Handle());
    TDibSection shot;
    std::string fault;
    PumpUntil([&] {  // a loaded display may show the paint a step late
      shot = GrabScreen(0, 0, 1200, 700);
      fault = FrameFault(shot.View(), Selection->BoundsRect(), kCapture);
      return fault.empty();
    });
    KeepScreenshot(shot, "selective_frame_" + std::to_string(++step));
    EXPECT_EQ(fault, "") << d.what;
    EXPECT_PIXEL_NEAR(shot.View().At(Selection->Left() - 3, Selection->Top() + 30),
                      DimPixel(kCapture), 2)
        << d.what << ": dimmed beyond the frame";
  }
  // A press and release anywhere on a handle, the pointer back where it was pressed
  // (a hand's jitter), leaves the selection as it was.
  const TRect before = Selection->BoundsRect();
  for (int i = 0; i < kNodeCount; ++i) {
    for (const TPoint p : PointsOnNode(Selection->SizerObject().GetFNode(i)->BoundsRect())) {
      PressInPlace(p.X, p.Y, [&] { Pump(60); });
      EXPECT_EQ(Selection->BoundsRect(), before) << "P" << i << " at " << p.X << "," << p.Y;
    }
  }
  // At the overlay's edges, which are its monitor's, the frame lies on the selection's
  // outermost pixels, where it shows.
  const struct {
    TPoint from, to;
    TRect selected;
  } edgeDrags[] = {{{600, 0}, {0, 300}, {0, 0, 601, 301}},
                   {{1199, 699}, {700, 400}, {700, 400, 1200, 700}},
                   {{1199, 0}, {0, 699}, {0, 0, 1200, 700}}};
  for (const auto& d : edgeDrags) {
    drag(d.from, d.to);
    ASSERT_EQ(Selection->BoundsRect(), d.selected);
    UpdateWindow(Overlay->Handle());
    TDibSection shot;
    std::string fault;
    PumpUntil([&] {
      shot = GrabScreen(0, 0, 1200, 700);
      fault = FrameFault(shot.View(), Selection->BoundsRect(), kCapture);
      return fault.empty();
    });
    KeepScreenshot(shot, "selective_frame_" + std::to_string(++step));
    EXPECT_EQ(fault, "") << d.from.X << "," << d.from.Y << " to " << d.to.X << "," << d.to.Y;
  }
}

}  // namespace
}  // namespace qv::test
