#include "editor/shell_windows_editor_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/app_globals.h"
#include "app/main_form_run_time_values.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "app/silent_items.h"
#include "editor/selective_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/message_handlers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/shell_windows_double_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

class TTopForm : public TForm {
 public:
  explicit TTopForm(TComponent* owner) : TForm(owner) {
    BorderStyle = TFormBorderStyle::bsNone;
    FormStyle = TFormStyle::fsStayOnTop;
  }
  std::string ClassName() const override { return "TTopForm"; }
};

void Pump(TApplication& app, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    app.ProcessMessages();
    Sleep(10);
  }
}

// The overlay over the primary monitor, opened by the capture command.
class EditorShell : public ::testing::Test {
 protected:
  EditorShell() {
    InstallMessageMulticast();
    ClearMessageHandlers();
    CheckPlaySound = false;
    SilentMode = false;
    CaptureAreaLeft = CaptureAreaTop = 0;
    CaptureAreaWidth = GetSystemMetrics(SM_CXSCREEN);
    CaptureAreaHeight = GetSystemMetrics(SM_CYSCREEN);
    OriginMonitorHeight = CaptureAreaHeight;
    auto* mainForm = new TTopForm(&app);
    editor = std::make_unique<TEditorShellWindows>(inner);
    editor->Attach(*mainForm, [mainForm] { mainForm->Hide(); });
    editor->CaptureScreenClick();
    Pump(app, 300);
  }

  TApplication app;
  TShellWindowsDouble inner;
  std::unique_ptr<TEditorShellWindows> editor;
};

// Under the two-monitor displays of tests/win/app/two_monitors.sh: the capture area
// spans both monitors, also one left of or above the primary, and the overlay covers
// it with the capture in place (a window on the second monitor shows where it is).
TEST(EditorOnTwoMonitors, TwoMonitorLayout) {
  const char* layout = std::getenv("QV_MONITOR_LAYOUT");
  if (!layout) GTEST_SKIP() << "needs the two-monitor display of two_monitors.sh";
  TApplication app;
  InstallMessageMulticast();
  ClearMessageHandlers();
  CheckPlaySound = false;
  SilentMode = false;
  CaptureAreaLeft = GetSystemMetrics(SM_XVIRTUALSCREEN);
  CaptureAreaTop = GetSystemMetrics(SM_YVIRTUALSCREEN);
  CaptureAreaWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  CaptureAreaHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (std::string(layout) != "side") {
    EXPECT_LT(std::min(CaptureAreaLeft, CaptureAreaTop), 0);
  }

  // A white window on the second monitor.
  auto* white = new TTopForm(&app);
  const POINT at = std::string(layout) == "left"    ? POINT{-700, 200}
                   : std::string(layout) == "above" ? POINT{300, -600}
                                                    : POINT{1500, 200};
  white->SetBounds(at.x, at.y, 200, 150);
  white->SetColor(clWhite);
  white->Show();
  Pump(app, 300);

  auto* mainForm = new TTopForm(&app);
  TShellWindowsDouble inner;
  TEditorShellWindows editor(inner);
  editor.Attach(*mainForm, [mainForm] { mainForm->Hide(); });
  editor.CaptureScreenClick();
  Pump(app, 300);
  EXPECT_EQ(mainForm->BoundsRect(),
            TRect::Bounds(CaptureAreaLeft, CaptureAreaTop, CaptureAreaWidth, CaptureAreaHeight));
  const TDibSection& plain = editor.AttachControl1->ScreenNormal();
  ASSERT_EQ(plain.Width(), CaptureAreaWidth);
  ASSERT_EQ(plain.Height(), CaptureAreaHeight);
  const int x = at.x - CaptureAreaLeft + 100, y = at.y - CaptureAreaTop + 75;
  EXPECT_EQ(plain.View().At(x, y), 0xFFFFFFFFu);
  EXPECT_EQ(editor.AttachControl1->Bitmap().View().At(x, y), 0xFFA6A6A6u);
  // On the screen, the second monitor shows the dimmed window under the overlay.
  TDibSection shot = GrabScreen(at.x + 100, at.y + 75, 1, 1);
  EXPECT_PIXEL_NEAR(shot.View().At(0, 0), 0xA6A6A6u, 2);
  TDibSection whole =
      GrabScreen(CaptureAreaLeft, CaptureAreaTop, CaptureAreaWidth, CaptureAreaHeight);
  KeepScreenshot(whole, std::string("editor_two_monitors_") + layout);
}

// Before the first capture the overlay already holds the whole desktop; in silent
// mode that picture is no capture of the user's, so the silent list stays empty.
TEST(EditorStart, TheOverlayHoldsTheDesktopFromTheStartButNoSilentCapture) {
  TApplication app;
  InstallMessageMulticast();
  ClearMessageHandlers();
  CheckPlaySound = false;
  FreeSilentItems();
  SilentMode = true;
  CaptureAreaLeft = CaptureAreaTop = 0;
  CaptureAreaWidth = GetSystemMetrics(SM_CXSCREEN);
  CaptureAreaHeight = GetSystemMetrics(SM_CYSCREEN);
  OriginMonitorHeight = CaptureAreaHeight;
  auto* white = new TTopForm(&app);
  white->SetBounds(300, 200, 200, 150);
  white->SetColor(clWhite);
  white->Show();
  Pump(app, 300);

  auto* mainForm = new TTopForm(&app);
  TShellWindowsDouble inner;
  TEditorShellWindows editor(inner);
  editor.Attach(*mainForm, [mainForm] { mainForm->Hide(); });
  const TDibSection& plain = editor.AttachControl1->ScreenNormal();
  EXPECT_EQ(plain.Width(), CaptureAreaWidth);
  EXPECT_EQ(plain.Height(), CaptureAreaHeight);
  if (!plain.Empty()) {
    EXPECT_EQ(plain.View().At(400, 275), 0xFFFFFFFFu);
  }
  EXPECT_TRUE(SilentMode);
  EXPECT_TRUE(SilentItems.empty());
  SilentMode = false;
}

// The size badge opens the size and position dialog; what is typed there and
// applied becomes the selection.
TEST_F(EditorShell, TheSizeBadgeOpensTheDialogAndItsAppliedValuesSizeTheSelection) {
  TSelective& selection = *editor->Selective1;
  selection.SetBounds(200, 150, 400, 300);
  selection.Show();
  editor->AttachControl1->UpdatedSettingControlPoint(&selection);
  editor->AttachControl1->UpdatedSettingControlSize(&selection);
  Pump(app, 100);
  ASSERT_TRUE(editor->ExSize->Visible());
  const TPoint badge = editor->ExSize->Parent()->ClientToScreen(
      {editor->ExSize->Left() + 50, editor->ExSize->Top() + 13});
  {
    TModalInput dialog(L"TFormSizeMove", [](HWND) {
      TapKey(VK_TAB);
      TapKey(VK_TAB);
      TypeChars(L"320");
      TapKey(VK_TAB);
      TypeChars(L"240");
      TapKey(VK_RETURN);
    });
    MoveMouse(badge.X, badge.Y);
    Pump(app, 100);
    LeftDown();
    LeftUp();
    Pump(app, 300);
  }
  EXPECT_EQ(selection.BoundsRect(), TRect::Bounds(200, 150, 320, 240));
  TDibSection shot = GrabScreen(0, 0, CaptureAreaWidth, CaptureAreaHeight);
  KeepScreenshot(shot, "editor_after_size_dialog");
}

// A click on the tool box's first swatch runs the colour picker, opened on the
// swatch's colour; its choice is the colour the next object gets.
TEST_F(EditorShell, ASwatchClickPicksTheToolBoxColour) {
  TExAlphaControls* swatch = editor->Toolbox->FirstColor;
  const TPoint at = swatch->Parent()->ClientToScreen({swatch->Left() + 8, swatch->Top() + 8});
  const uint32_t before = editor->Toolbox->SwatchColor(swatch);
  const struct {
    const char* Name;
    std::function<void()> Input;
    uint32_t Color;
  } cases[] = {
      {"OK untouched", [] { TapKey(VK_RETURN); }, before},
      {"a typed colour",
       [] {
         for (int i = 0; i < 3; ++i) TapKey(VK_TAB);  // to the hexadecimal field
         TypeChars(L"1A2B3C");
         TapKey(VK_RETURN);
       },
       0x3C2B1Au},
  };
  for (const auto& c : cases) {
    {
      TModalInput picker(L"TColorForm", [&](HWND) { c.Input(); });
      MoveMouse(at.X, at.Y);
      Pump(app, 100);
      LeftDown();
      LeftUp();
      Pump(app, 300);
    }
    EXPECT_EQ(editor->Toolbox->SwatchColor(swatch), c.Color) << c.Name;
    EXPECT_EQ(TMainFormRunTimeValues::GetFirstColor(), c.Color) << c.Name;
  }
}

// Light pixels of the badge's text on its dark box.
int TextPixels(const TDibSection& shot) {
  int count = 0;
  for (int y = 0; y < shot.Height(); ++y)
    for (int x = 0; x < shot.Width(); ++x) count += (shot.View().At(x, y) & 0xFF) > 0x60;
  return count;
}

// A badge under the mouse keeps its text, also while the dialog its click opened is up.
TEST_F(EditorShell, ABadgeKeepsItsTextUnderTheMouseAndWhileItsDialogIsOpen) {
  TSelective& selection = *editor->Selective1;
  selection.SetBounds(200, 150, 400, 300);
  selection.Show();
  editor->AttachControl1->UpdatedSettingControlPoint(&selection);
  editor->AttachControl1->UpdatedSettingControlSize(&selection);
  Pump(app, 100);
  TExAlphaControls& badge = *editor->ExSize;
  ASSERT_TRUE(badge.Visible());
  const TPoint origin = badge.Parent()->ClientToScreen({badge.Left(), badge.Top()});
  const auto grab = [&] { return GrabScreen(origin.X, origin.Y, badge.Width(), badge.Height()); };
  const int away = TextPixels(grab());
  ASSERT_GT(away, 20) << "no text to begin with";
  MoveMouse(origin.X + 80, origin.Y + 13);
  Pump(app, 300);
  TDibSection hovered = grab();
  KeepScreenshot(hovered, "editor_badge_hovered");
  EXPECT_GT(TextPixels(hovered), away / 2) << "the text went under the mouse";
  int withDialog = 0;
  {
    TModalInput dialog(L"TFormSizeMove", [&](HWND) {
      withDialog = TextPixels(grab());
      TapKey(VK_ESCAPE);
    });
    LeftDown();
    LeftUp();
    Pump(app, 300);
  }
  EXPECT_GT(withDialog, away / 2) << "the text went while the dialog was open";
  EXPECT_GT(TextPixels(grab()), away / 2) << "the text went after the dialog";
}

// The badges of a selection from the first column go right of the tool box, which
// would cover them, and back to the selection's left when the tool box is closed.
TEST_F(EditorShell, TheBadgesOfASelectionAtTheLeftEdgeAreNotUnderTheToolBox) {
  TSelective& selection = *editor->Selective1;
  selection.SetBounds(0, 150, 400, 300);
  selection.Show();
  Pump(app, 100);
  const TControl& toolbox = *editor->Toolbox->DrawToolbox;
  ASSERT_TRUE(toolbox.Visible());
  for (TExAlphaControls* badge : {editor->ExPos, editor->ExSize}) {
    ASSERT_TRUE(badge->Visible()) << badge->Name();
    EXPECT_FALSE(badge->BoundsRect().Intersects(toolbox.BoundsRect()))
        << badge->Name() << " at " << badge->Left() << " under the tool box to "
        << toolbox.BoundsRect().Right;
  }
  TDibSection shown = GrabScreen(0, 100, 600, 450);
  KeepScreenshot(shown, "editor_badges_beside_the_tool_box");
  EXPECT_EQ(editor->ExPos->Caption(), "    0 x 150");
  editor->SetToolboxVisible(false);
  Pump(app, 100);
  EXPECT_EQ(editor->ExPos->Left(), 0);
  EXPECT_EQ(editor->ExSize->Left(), 0);
  editor->SetToolboxVisible(true);
  EXPECT_FALSE(editor->ExSize->BoundsRect().Intersects(toolbox.BoundsRect()));
}

void HoldKey(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof(input));
}

// Shift or Ctrl held while the editor hides goes up where the editor cannot see it:
// the next capture neither snaps with no key held nor keeps Ctrl's mode.
TEST_F(EditorShell, AKeyHeldWhenTheEditorHidesLeavesNoModeToTheNextCapture) {
  TWinControl& form = *editor->AttachControl1->Parent();
  const TWindowProps window = {{{100, 100, 500, 400}, "Window", "W", 1}};
  WindowList = window;
  form.SetFocus();
  MoveMouse(300, 250);
  Pump(app, 100);
  HoldKey(VK_SHIFT, true);
  Pump(app, 200);
  ASSERT_TRUE(editor->Selective1->Visible()) << "Shift did not snap";
  TapKey(VK_ESCAPE);  // with Shift held: to the tray
  Pump(app, 200);
  ASSERT_FALSE(form.Visible());
  HoldKey(VK_SHIFT, false);
  Pump(app, 100);
  editor->CaptureScreenClick();
  WindowList = window;
  Pump(app, 300);
  EXPECT_FALSE(editor->Selective1->Visible()) << "snapped with no key held";

  form.SetFocus();
  HoldKey(VK_CONTROL, true);
  Pump(app, 200);
  ASSERT_FALSE(editor->ExPos->Enabled()) << "Ctrl's mode did not start";
  form.Hide();
  HoldKey(VK_CONTROL, false);
  Pump(app, 100);
  editor->CaptureScreenClick();
  Pump(app, 300);
  EXPECT_TRUE(editor->ExPos->Enabled());
  EXPECT_EQ(editor->AttachControl1->Cursor(), TCursor::crDefault);
}

BOOL CALLBACK FindOwnMessageBox(HWND hwnd, LPARAM found) {
  wchar_t name[16] = {};
  GetClassNameW(hwnd, name, 16);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(hwnd) || std::wstring(name) != L"#32770")
    return TRUE;
  *reinterpret_cast<HWND*>(found) = hwnd;
  return FALSE;
}

// A locked session or the secure desktop: the capture, the instant save and the
// instant upload each say the screen could not be copied, and nothing is shown,
// saved or uploaded as if it were the screen.
TEST_F(EditorShell, ARefusedScreenCopyIsToldAndNothingIsShownSavedOrUploaded) {
  TWinControl& form = *editor->AttachControl1->Parent();
  form.Hide();
  Pump(app, 100);
  TTempFolder saves;
  SavePath = saves.Utf8();
  FilterIndex = 2;
  editor->AttachControl1->ScreenCopier = [](HDC, HDC, int, int, TPoint) { return false; };
  std::atomic<bool> done = false;
  std::vector<std::wstring> boxes;
  std::thread user([&] {
    while (!done) {
      HWND box = nullptr;
      EnumWindows(FindOwnMessageBox, reinterpret_cast<LPARAM>(&box));
      if (!box) {
        Sleep(20);
        continue;
      }
      wchar_t text[512] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 512);
      boxes.emplace_back(text);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      while (IsWindow(box) && IsWindowVisible(box)) Sleep(10);
    }
  });
  editor->CaptureScreenClick();
  Pump(app, 200);
  const bool shown = form.Visible();
  editor->InstantSave();
  editor->InstantUpload();
  Pump(app, 200);
  done = true;
  user.join();
  EXPECT_FALSE(shown) << "the editor opened on a picture that is not the screen";
  ASSERT_EQ(boxes.size(), 3u);
  for (const std::wstring& text : boxes) EXPECT_EQ(text, ToWide(ScreenCopyFailed));
  EXPECT_TRUE(std::filesystem::is_empty(saves.Path())) << "a picture was saved";
  EXPECT_FALSE(UploadInProgress);
}

}  // namespace
}  // namespace qv::test
