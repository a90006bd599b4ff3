#include "editor/selective_win.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(Selection->RB->BoundsRect(), TRect::Bounds(300, 50, 1, 150));
  EXPECT_EQ(Selection->BB->BoundsRect(), TRect::Bounds(100, 200, 200, 1));
  EXPECT_EQ(Selection->SizerObject().GetFNode(7)->BoundsRect(), TRect::Bounds(293, 193, 14, 14));
  EXPECT_EQ(Selection->SizerObject().GetFNode(1)->Parent(), Overlay);
}

}  // namespace
}  // namespace qv::test
