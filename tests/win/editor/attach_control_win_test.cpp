#include "editor/attach_control_win.h"

#include <winternl.h>

#include <gtest/gtest.h>

#include "app/image_encoding.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "app/silent_items.h"
#include "platform/ui/message_handlers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// Wine's shared GDI handle table. A 32-bit process in a 64-bit prefix has it only in its
// 64-bit PEB, which the 64-bit TEB that WoW64 keeps (named in the 32-bit TEB) leads to.
const uint8_t* GdiHandleTable() {
  const auto* teb = reinterpret_cast<const uint8_t*>(NtCurrentTeb());
  const auto* peb = reinterpret_cast<const uint8_t*>(NtCurrentTeb()->ProcessEnvironmentBlock);
  if constexpr (sizeof(void*) == 8) return *reinterpret_cast<const uint8_t* const*>(peb + 0xF8);
  if (const auto* table = *reinterpret_cast<const uint8_t* const*>(peb + 0x94)) return table;
  const uint32_t teb64 = *reinterpret_cast<const uint32_t*>(teb + 0xF70);
  if (!teb64) return nullptr;
  const uint64_t peb64 = *reinterpret_cast<const uint64_t*>(uintptr_t{teb64} + 0x60);
  if (!peb64 || peb64 > UINTPTR_MAX) return nullptr;
  const uint64_t table = *reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(peb64) + 0xF8);
  return table && table <= UINTPTR_MAX
             ? reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(table))
             : nullptr;
}

// The process's GDI objects: the system's count, or under Wine (which does not keep
// one) the used entries of the shared GDI handle table; -1 when neither is there.
int64_t GdiObjectCount() {
  if (const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)) return n;
  const uint8_t* table = GdiHandleTable();
  if (!table) return -1;
  // 24-byte entries: object, owner (pid, count), unique, type, flags, user pointer.
  int64_t used = 0;
  for (size_t i = 0; i < 0x10000; ++i) used += table[i * 24 + 14] != 0;
  return used;
}

class AttachControl : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    InstallMessageMulticast();
    ClearMessageHandlers();
    Form = new TTestForm(App.get());
    Form->Show();
    Overlay = new TAttachControl(App.get());
    SetCursorPos(5, 790);
    MoveMouse(5, 790);
    Pump(150);
    CheckMouseShow = false;
    SilentMode = false;
  }
  void TearDown() override {
    CheckMouseShow = false;
    SilentMode = false;
    FreeSilentItems();
    TUiTest::TearDown();
  }
  const TRect Area = TRect::Bounds(TTestForm::X, TTestForm::Y, 200, 150);
  TTestForm* Form = nullptr;
  TAttachControl* Overlay = nullptr;
};

TEST_F(AttachControl, ARefusedScreenCopyIsReportedAndReplacesNothing) {
  Overlay->GetScreenSnap(TGetScreenType::gstScreen, &Area);
  ASSERT_EQ(Overlay->ScreenNormal().Width(), 200);
  const uint32_t before = Overlay->ScreenNormal().View().Row(10)[10];
  // A locked session or the secure desktop.
  Overlay->ScreenCopier = [](HDC, HDC, int, int, TPoint) { return false; };
  SilentMode = true;
  const size_t records = SilentItems.size();
  const TRect elsewhere = TRect::Bounds(0, 0, 120, 90);
  try {
    Overlay->GetScreenSnap(TGetScreenType::gstScreen, &elsewhere);
    FAIL() << "no error";
  } catch (const EScreenCopyFailed& e) {
    EXPECT_EQ(e.what(), ScreenCopyFailed);
  }
  EXPECT_EQ(Overlay->ScreenNormal().Width(), 200);  // the previous capture stays
  EXPECT_EQ(Overlay->ScreenNormal().View().Row(10)[10], before);
  ASSERT_EQ(Overlay->Bitmap().Width(), 200);  // and the overlay still shows it dimmed
  EXPECT_EQ(Overlay->Bitmap().View().Row(10)[10], DimPixel(before));
  EXPECT_EQ(SilentItems.size(), records);  // no silent record of a black picture
  TDibSection now(5, 5);
  EXPECT_THROW(Overlay->GetScreen(TGetScreenType::gstScreen, now, &elsewhere), EScreenCopyFailed);
  EXPECT_EQ(now.Width(), 5);  // the instant save's and upload's bitmap: nothing to write
}

TEST_F(AttachControl, TheCaptureIsThePlainScreenAndTheOverlayShowsItDimmed) {
  Overlay->GetScreenSnap(TGetScreenType::gstScreen, &Area);
  const TDibSection& plain = Overlay->ScreenNormal();
  const TDibSection& shown = Overlay->Bitmap();
  ASSERT_EQ(plain.Width(), 200);
  ASSERT_EQ(plain.Height(), 150);
  ASSERT_EQ(shown.Width(), 200);
  for (POINT p : {POINT{0, 0}, POINT{199, 149}, POINT{100, 75}}) {
    EXPECT_EQ(plain.View().At(p.x, p.y), 0xFFFFFFFFu) << p.x << "," << p.y;  // opaque white
    EXPECT_EQ(shown.View().At(p.x, p.y), 0xFFA6A6A6u) << p.x << "," << p.y;  // 65 %
  }
  // The program's own windows are never offered for snapping.
  for (const TWindowProp& w : WindowList) {
    DWORD process = 0;
    GetWindowThreadProcessId(reinterpret_cast<HWND>(w.WinHwnd), &process);
    EXPECT_NE(process, GetCurrentProcessId()) << w.WinClass;
  }
}

// Each capture reuses the memory of the last one's pictures: every one must still hold
// the screen of its own moment, whatever the size before it.
TEST_F(AttachControl, EachCaptureHoldsTheScreenOfItsMomentPlainAndDimmed) {
  const TRect small = TRect::Bounds(TTestForm::X + 20, TTestForm::Y + 10, 120, 90);
  const struct {
    TColor color;
    const TRect* area;
  } steps[] = {{clWhite, &Area}, {clRed, &Area},  {clBlue, &small}, {clLime, &Area},
               {clWhite, &Area}, {clRed, &small}, {clBlue, &small}};
  for (const auto& step : steps) {
    Form->SetColor(step.color);
    Form->Invalidate();
    const COLORREF c = ColorToRGB(step.color);
    const uint32_t want = MakePixel(255, GetRValue(c), GetGValue(c), GetBValue(c));
    // The moment is the one the new colour has reached the screen.
    const TRect& r = *step.area;
    for (const TPoint& p : {TPoint{r.Left, r.Top}, TPoint{r.Right - 1, r.Bottom - 1}})
      ASSERT_PRED3(Near, PixelOnceNear(p.X, p.Y, want, 0), want, 0) << "not painted";
    Overlay->GetScreenSnap(TGetScreenType::gstScreen, step.area);
    const TDibSection& plain = Overlay->ScreenNormal();
    const TDibSection& shown = Overlay->Bitmap();
    ASSERT_EQ(plain.Width(), step.area->Width());
    ASSERT_EQ(shown.Height(), step.area->Height());
    int wrong = 0;
    for (int y = 0; y < plain.Height(); y += 7)
      for (int x = 0; x < plain.Width(); x += 7)
        wrong += plain.View().At(x, y) != want || shown.View().At(x, y) != DimPixel(want);
    EXPECT_EQ(wrong, 0) << "colour " << std::hex << c;
  }
}

TEST_F(AttachControl, TheCursorIsDrawnAtItsHotSpotOnlyWhenAskedFor) {
  SetCursorPos(TTestForm::X + 100, TTestForm::Y + 70);
  MoveMouse(TTestForm::X + 100, TTestForm::Y + 70);
  Pump(150);
  auto differing = [&](bool withCursor, int x0, int y0, int x1, int y1) {
    CheckMouseShow = withCursor;
    TDibSection shot;
    Overlay->GetScreen(TGetScreenType::gstScreen, shot, &Area);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (shot.View().At(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  EXPECT_EQ(differing(false, 0, 0, 200, 150), 0);
  // An arrow's hot spot is its tip: the picture lies right of and below the point.
  EXPECT_GT(differing(true, 100, 70, 132, 102), 10);
  EXPECT_EQ(differing(true, 0, 0, 200, 60), 0);
}

TEST_F(AttachControl, TwoHundredCapturesWithTheCursorLeaveTheGDIObjectCountFlat) {
  CheckMouseShow = true;
  SetCursorPos(TTestForm::X + 100, TTestForm::Y + 70);
  MoveMouse(TTestForm::X + 100, TTestForm::Y + 70);
  Pump(100);
  Overlay->GetScreenSnap(TGetScreenType::gstScreen, &Area);
  const int64_t before = GdiObjectCount();
  if (before < 0) GTEST_SKIP() << "this system does not count GDI objects";
  for (int i = 0; i < 200; ++i) Overlay->GetScreenSnap(TGetScreenType::gstScreen, &Area);
  // A leak of one object per capture would be 200; other processes move the shared
  // table's count by a few.
  EXPECT_LE(GdiObjectCount(), before + 20);
}

TEST_F(AttachControl, SilentModeKeepsOneCompleteRecordPerCapture) {
  SilentMode = true;
  Overlay->GetScreenSnap(TGetScreenType::gstScreen, &Area);
  Overlay->GetScreenSnap(TGetScreenType::gstScreen, &Area);
  ASSERT_EQ(SilentItems.size(), 2u);
  EXPECT_EQ(CurrentSilentRec, SilentItems.back().get());
  const std::vector<uint8_t> png{0x89, 'P', 'N', 'G'}, jpeg{0xFF, 0xD8};
  auto startsWith = [](const std::vector<uint8_t>& s, const std::vector<uint8_t>& head) {
    return s.size() > 8 && std::equal(head.begin(), head.end(), s.begin());
  };
  for (const auto& rec : SilentItems) {
    EXPECT_TRUE(startsWith(rec->ScreenMem, png));
    EXPECT_TRUE(startsWith(rec->MatrixScreenMem, png));
    EXPECT_TRUE(startsWith(rec->UploadMem, GetUploadMimeType() == "image/png" ? png : jpeg));
    EXPECT_EQ(rec->WindowProps.size(), WindowList.size());
  }
  // A capture of nothing makes no record.
  const TRect empty = TRect::Bounds(10, 10, 0, 0);
  Overlay->GetScreenSnap(TGetScreenType::gstScreen, &empty);
  EXPECT_EQ(SilentItems.size(), 2u);
}

}  // namespace
}  // namespace qv::test
