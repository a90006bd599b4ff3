#include "recording/ui/gif_area_selector_win.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/forms_win.h"
#include "platform/ui/message_handlers_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The capture screen as far as the selection needs it: a borderless top-most form
// that the background fills, with the area inside it.
class TSelectScreen : public TForm {
 public:
  static constexpr int X = 100, Y = 80, W = 900, H = 600;
  explicit TSelectScreen(TComponent* owner) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    FormStyle = TFormStyle::fsStayOnTop;
    SetBounds(X, Y, W, H);
    SetTransparentColor(true, kGIFAreaColor);
    Background = new TBackgroundContainer(this);
    Background->SetParent(this);
    Background->SetBounds(0, 0, W, H);
    Selector = new TGIFAreaSelector(this);
    Selector->SetParent(Background);
    Background->SetSelector(Selector);
  }
  std::string ClassName() const override { return "TSelectScreen"; }
  TBackgroundContainer* Background;
  TGIFAreaSelector* Selector;
};

class GIFAreaSelectorWin : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    InstallMessageMulticast();  // a handle drag follows the pointer through it
    ClearMessageHandlers();
    // Something to see through the area: red under the whole screen.
    auto* backdrop = new TForm(App.get());
    backdrop->BorderStyle = TFormBorderStyle::bsNone;
    backdrop->SetBounds(TSelectScreen::X, TSelectScreen::Y, TSelectScreen::W, TSelectScreen::H);
    backdrop->SetColor(clRed);
    backdrop->Show();
    Screen = new TSelectScreen(App.get());
    Screen->Show();
    Pump(150);
  }
  void Drag(int x1, int y1, int x2, int y2) {
    MoveMouse(TSelectScreen::X + x1, TSelectScreen::Y + y1);
    Pump(60);
    LeftDown();
    Pump(60);
    MoveMouse(TSelectScreen::X + (x1 + x2) / 2, TSelectScreen::Y + (y1 + y2) / 2);
    Pump(60);
    MoveMouse(TSelectScreen::X + x2, TSelectScreen::Y + y2);
    Pump(60);
    LeftUp();
    Pump(100);
  }
  // What is wrong with the area's frame on the screen, the red beneath showing
  // through the area; a loaded display may show the colour key's cut-out a step late.
  std::string ShownFrameFault() {
    RedrawWindow(Screen->Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    std::string fault;
    PumpUntil([&] {
      const TDibSection shot =
          GrabScreen(TSelectScreen::X, TSelectScreen::Y, TSelectScreen::W, TSelectScreen::H);
      fault = FrameFault(shot.View(), Screen->Selector->BoundsRect(), 0xFF0000);
      return fault.empty();
    });
    return fault;
  }
  TSelectScreen* Screen = nullptr;
};

TEST_F(GIFAreaSelectorWin, DragsClicksAndTheRememberedArea) {
  TGIFAreaSelector* area = Screen->Selector;
  std::vector<bool> shown;
  area->OnVisible = [&](TObject*, bool visible) { shown.push_back(visible); };
  int reports = 0;
  area->OnSizePosChanged = [&](TSize, TPoint) { ++reports; };

  Drag(300, 200, 300, 200);  // a click, nothing drawn yet
  EXPECT_FALSE(area->Visible());

  Drag(100, 120, 400, 320);  // the pixel pressed to the one under the pointer
  EXPECT_TRUE(area->Visible());
  EXPECT_EQ(area->BoundsRect(), TRect::Bounds(100, 120, 301, 201));
  EXPECT_EQ(area->GetOldSize(), TRect::Bounds(100, 120, 301, 201));
  EXPECT_GT(reports, 2);  // it followed the drag
  EXPECT_EQ(area->BB->BoundsRect(), TRect::Bounds(100, 321, 301, 1));
  EXPECT_EQ(area->SizerObj().GetFNode(7)->Parent(), Screen->Background);

  // The screen shows through the inside, the colour key cutting out every pixel of
  // the area, and the frame lies just outside it.
  RedrawWindow(Screen->Handle(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Once the picture has reached the screen, late on a loaded machine.
  TDibSection shot = GrabScreenOnce(
      {TSelectScreen::X, TSelectScreen::Y, TSelectScreen::X + TSelectScreen::W,
       TSelectScreen::Y + TSelectScreen::H},
      [](const TPixelView& v) {
        return Near(v.Row(20)[20], 0x000000u, 8) && Near(v.Row(220)[250], 0xFF0000u, 8);
      });
  KeepScreenshot(shot, "gif_area_selector");
  EXPECT_PIXEL_NEAR(shot.View().Row(20)[20], 0x000000u, 8);    // the black background
  EXPECT_PIXEL_NEAR(shot.View().Row(220)[250], 0xFF0000u, 8);  // the red beneath
  EXPECT_EQ(ShownFrameFault(), "");

  Drag(700, 500, 700, 500);  // a click elsewhere: the drawn area comes back
  EXPECT_TRUE(area->Visible());
  EXPECT_EQ(area->BoundsRect(), TRect::Bounds(100, 120, 301, 201));

  Drag(600, 450, 450, 300);  // bottom right to top left
  EXPECT_EQ(area->BoundsRect(), TRect::Bounds(450, 300, 151, 151));

  // Dragging inside the area moves it.
  Drag(500, 350, 540, 330);
  EXPECT_EQ(area->BoundsRect(), TRect::Bounds(490, 280, 151, 151));

  area->HideArea();  // hiding drops the remembered area
  EXPECT_EQ(area->GetOldSize(), TRect{});
  Drag(50, 50, 50, 50);
  EXPECT_FALSE(area->Visible());
  EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false, true, false}));
}

// A dragged area stays whole on its screen, as the screenshot's selection does, so that its
// badge's size is what is recorded; it keeps its size however far the pointer goes.
TEST_F(GIFAreaSelectorWin, ADraggedAreaStaysWholeOnItsScreen) {
  TGIFAreaSelector* area = Screen->Selector;
  Drag(100, 120, 299, 269);
  ASSERT_EQ(area->BoundsRect(), TRect::Bounds(100, 120, 200, 150));
  const int w = TSelectScreen::W, h = TSelectScreen::H;
  const struct {
    TPoint To;
    TRect Kept;
  } cases[] = {
      {{150 + w, 170 + h}, TRect::Bounds(w - 200, h - 150, 200, 150)},  // past the bottom right
      {{-150, 170}, TRect::Bounds(0, 120, 200, 150)},                   // past the left
      {{150, -300}, TRect::Bounds(100, 0, 200, 150)},                   // past the top
  };
  for (const auto& c : cases) {
    const TRect at = area->BoundsRect();
    Drag(at.Left + 50, at.Top + 50, at.Left + 50 + (c.To.X - 150), at.Top + 50 + (c.To.Y - 170));
    EXPECT_EQ(area->BoundsRect(), c.Kept) << c.To.X << "," << c.To.Y;
    // Back where each case starts from.
    area->SetBounds(100, 120, 200, 150);
  }
}

TEST_F(GIFAreaSelectorWin, AnAreaCanEndAtTheLastColumnAndRow) {
  constexpr int width = TSelectScreen::W, height = TSelectScreen::H;
  TGIFAreaSelector* area = Screen->Selector;
  // The last pixel the mouse reaches stands for the screen's edge.
  Drag(500, 400, width - 1, height - 1);
  EXPECT_EQ(area->BoundsRect(), TRect::Bounds(500, 400, 400, 200));
  // The frame lines that would be off the monitor lie on the area's last pixels.
  EXPECT_EQ(ShownFrameFault(), "");
  area->HideArea();
  Drag(width - 1, height - 1, 0, 0);
  EXPECT_EQ(area->BoundsRect(), TRect::Bounds(0, 0, width, height));
  EXPECT_EQ(ShownFrameFault(), "");
}

// The handles resize the area as the editor's do: the drag ends with the pixel under
// the pointer inside, and the frame follows just outside.
TEST_F(GIFAreaSelectorWin, AHandleDragTakesThePointersPixelAndTheFrameFollows) {
  TGIFAreaSelector* area = Screen->Selector;
  Drag(200, 150, 499, 349);
  ASSERT_EQ(area->BoundsRect(), TRect::Bounds(200, 150, 300, 200));
  const struct {
    const char* what;
    TPoint from, to;
    TRect area;
  } drags[] = {
      {"right handle", {499, 250}, {620, 260}, {200, 150, 621, 350}},
      {"bottom-left handle", {200, 349}, {150, 420}, {150, 150, 621, 421}},
      {"top handle", {385, 150}, {390, 100}, {150, 100, 621, 421}},
  };
  for (const auto& d : drags) {
    Drag(d.from.X, d.from.Y, d.to.X, d.to.Y);
    EXPECT_EQ(area->BoundsRect(), d.area) << d.what;
    EXPECT_EQ(ShownFrameFault(), "") << d.what;
  }
  // A press and release anywhere on a handle, the pointer back where it was pressed
  // (a hand's jitter), leaves the area as it was.
  const TRect before = area->BoundsRect();
  for (int i = 0; i < kNodeCount; ++i) {
    for (const TPoint p : PointsOnNode(area->SizerObj().GetFNode(i)->BoundsRect())) {
      PressInPlace(TSelectScreen::X + p.X, TSelectScreen::Y + p.Y, [&] { Pump(60); });
      EXPECT_EQ(area->BoundsRect(), before) << "P" << i << " at " << p.X << "," << p.Y;
    }
  }
}

TEST_F(GIFAreaSelectorWin, OnlyShiftAloneSnapsAndAnyKeyUpStops) {
  TBackgroundContainer* bg = Screen->Background;
  const struct {
    TShiftState shift;
    bool snapping;
  } cases[] = {{ssShift, true},
               {ssShift | ssCtrl, false},
               {ssShift | ssAlt, false},
               {ssShift | ssLeft, false},
               {ssCtrl, false}};
  for (const auto& c : cases) {
    uint16_t key = VK_SHIFT;
    bg->KeyDown(key, c.shift);
    EXPECT_EQ(bg->Snapping(), c.snapping) << c.shift;
    key = 'A';
    bg->KeyUp(key, 0);
    EXPECT_FALSE(bg->Snapping());
  }
}

// Another program's window, so that it may be snapped to (ours never are).
class TNotepad {
 public:
  TNotepad() {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    wchar_t command[] = L"notepad.exe";
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &FProcess))
      return;
    WaitForInputIdle(FProcess.hProcess, 10000);
    for (int i = 0; i < 200 && !FWindow; ++i) {
      EnumWindows(FindOwnWindow, reinterpret_cast<LPARAM>(this));
      if (!FWindow) Sleep(50);
    }
  }
  ~TNotepad() {
    if (!FProcess.hProcess) return;
    TerminateProcess(FProcess.hProcess, 0);
    WaitForSingleObject(FProcess.hProcess, 5000);
    CloseHandle(FProcess.hThread);
    CloseHandle(FProcess.hProcess);
  }
  HWND Window() const { return FWindow; }

 private:
  static BOOL CALLBACK FindOwnWindow(HWND hwnd, LPARAM self) {
    auto* me = reinterpret_cast<TNotepad*>(self);
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    if (process != me->FProcess.dwProcessId || !IsWindowVisible(hwnd)) return TRUE;
    me->FWindow = hwnd;
    return FALSE;
  }
  PROCESS_INFORMATION FProcess{};
  HWND FWindow = nullptr;
};

void SendKey(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof(input));
}

TEST_F(GIFAreaSelectorWin, ShiftSnapsToAnotherProgramsWindowNeverToOursAndCutsItToTheScreen) {
  TNotepad notepad;
  ASSERT_NE(notepad.Window(), nullptr) << "notepad did not start";
  // Partly past the screen's left edge: the visible part is snapped to, not a shifted one.
  SetWindowPos(notepad.Window(), HWND_TOPMOST, TSelectScreen::X - 60, TSelectScreen::Y + 100, 400,
               300, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // One of ours over the notepad, as the mouse catcher lies over the area.
  auto* ours = new TForm(App.get());
  ours->BorderStyle = TFormBorderStyle::bsNone;
  ours->FormStyle = TFormStyle::fsStayOnTop;
  ours->SetBounds(TSelectScreen::X + 150, TSelectScreen::Y + 200, 100, 100);
  ours->Show();
  Pump(300);
  RECT frame;
  GetWindowRect(notepad.Window(), &frame);

  SetForegroundWindow(Screen->Handle());
  Screen->Background->SetFocus();
  Pump(100);
  MoveMouse(TSelectScreen::X + 200, TSelectScreen::Y + 250);  // over both windows
  Pump(100);
  SendKey(VK_SHIFT, false);
  ASSERT_TRUE(PumpUntil([&] { return Screen->Selector->Visible(); }, 3000))
      << "no snap; snapping " << Screen->Background->Snapping();
  SendKey(VK_SHIFT, true);
  EXPECT_TRUE(PumpUntil([&] { return !Screen->Background->Snapping(); }, 3000));
  const TRect snapped = Screen->Selector->BoundsRect();
  EXPECT_EQ(snapped.Left, 0);
  EXPECT_EQ(snapped.Top, frame.top - TSelectScreen::Y);
  EXPECT_EQ(snapped.Right, frame.right - TSelectScreen::X);
  EXPECT_EQ(snapped.Bottom, frame.bottom - TSelectScreen::Y);
  for (const TWindowProp& w : Screen->Background->WindowProps()) {
    DWORD process = 0;
    GetWindowThreadProcessId(reinterpret_cast<HWND>(w.WinHwnd), &process);
    EXPECT_NE(process, GetCurrentProcessId()) << w.WinClass;
  }
  TDibSection shot =
      GrabScreen(TSelectScreen::X, TSelectScreen::Y, TSelectScreen::W, TSelectScreen::H);
  KeepScreenshot(shot, "gif_area_selector_snapped");
}

}  // namespace
}  // namespace qv::test
