#include "editor/draw_toolbox_win.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "editor/shell_windows_editor_win.h"
#include "platform/text/paths.h"
#include "platform/ui/hint_window_win.h"
#include "platform/ui/message_handlers_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/shell_windows_double_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// The editor on a form over the whole screen, with its tool box, in a language.
class EditorToolbox : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    InstallMessageMulticast();
    ClearMessageHandlers();
    CheckPlaySound = false;
    SilentMode = false;
    CaptureAreaLeft = CaptureAreaTop = 0;
    CaptureAreaWidth = GetSystemMetrics(SM_CXSCREEN);
    CaptureAreaHeight = GetSystemMetrics(SM_CYSCREEN);
    OriginMonitorHeight = CaptureAreaHeight;
  }
  void TearDown() override {
    Editor.reset();
    for (const TMessageTextRow& row : MessageTextRows()) *row.Var = row.Default;
    LangManager.reset();
    LangCode.clear();
    TUiTest::TearDown();
  }
  void UseLanguage(const std::string& code) {
    LangCode = code;
    if (!LangManager)
      LangManager = std::make_unique<TLangManager>(
          Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
    LangManager->SetLangCode(LangCode);
    ASSERT_TRUE(LoadMessageTexts(*LangManager));  // as the main form does before the editor
  }
  void ShowEditor() {
    MainForm = new TTestForm(App.get());
    Editor = std::make_unique<TEditorShellWindows>(Inner);
    Editor->Attach(*MainForm, [this] { MainForm->Hide(); });
    Editor->CaptureScreenClick();
    Pump(300);
  }
  TMenuItem* MenuItem(TMenu& menu, const std::string& name) {
    for (size_t i = 0; i < menu.Items().Count(); ++i)
      if (menu.Items().Items(i)->Name() == name) return menu.Items().Items(i);
    ADD_FAILURE() << "no menu item " << name;
    return nullptr;
  }

  // Rests the mouse on a tool button until its hint shows.
  bool HoverUntilHint(TExAlphaControls* button) {
    const TPoint at = button->ClientToScreen({button->Width() / 2, button->Height() / 2});
    MoveMouse(at.X, at.Y);
    THintWindow& hint = *Editor->Toolbox->ToolHint;
    return PumpUntil([&] { return hint.Showing() && hint.HintControl() == button; });
  }
  // The hint's own colour at its middle, as the screen shows it.
  bool HintOnScreen() {
    const TRect r = Editor->Toolbox->ToolHint->BoundsRect();
    TDibSection shot = GrabScreen(r.Left + r.Width() - 3, r.Top + r.Height() / 2, 1, 1);
    const COLORREF back = GetSysColor(COLOR_INFOBK);
    const uint32_t rgb = GetRValue(back) << 16 | GetGValue(back) << 8 | GetBValue(back);
    return Near(shot.View().At(0, 0), rgb, 8);
  }
  void KeepScreen(const std::string& name) {
    TDibSection shot = GrabScreen(0, 0, CaptureAreaWidth, CaptureAreaHeight);
    KeepScreenshot(shot, name);
  }

  TTestForm* MainForm = nullptr;
  TShellWindowsDouble Inner;
  std::unique_ptr<TEditorShellWindows> Editor;
};

// Every item of the overlay's menu, every tool button's hint and of the numbers button's menu has
// its rows, and the overlay's "select an area" hint follows too: in English none keeps its built-in
// Turkish text, back in Turkish each has it again.
TEST_F(EditorToolbox, TheMenusOfTheOverlayAndTheNumbersButtonFollowTheLanguage) {
  ShowEditor();  // no language yet: the built-in texts
  TMenu* const menus[] = {Editor->PopupMenu1, Editor->Toolbox->PopupNumbers};
  std::vector<std::pair<TMenuItem*, std::string>> builtIn;
  for (TMenu* menu : menus)
    for (size_t i = 0; i < menu->Items().Count(); ++i)
      if (!menu->Items().Items(i)->IsSeparator())
        builtIn.emplace_back(menu->Items().Items(i), menu->Items().Items(i)->Caption);
  ASSERT_EQ(builtIn.size(), 14u);
  const auto& buttons = Editor->Toolbox->ToolButton;

  UseLanguage("EN");
  Editor->ChangeLang();
  for (const auto& [item, turkish] : builtIn) EXPECT_NE(item->Caption, turkish) << item->Name();
  for (size_t i = 0; i < buttons.size(); ++i)
    EXPECT_NE(buttons[i]->Hint, ToolButtons()[i].Hint) << buttons[i]->Name();
  EXPECT_EQ(buttons[1]->Hint, "Highlighter (M)");
  EXPECT_EQ(MenuItem(*Editor->PopupMenu1, "SetSizePos")->Caption, "Set Size / Position");
  EXPECT_EQ(MenuItem(*menus[1], "BtnResetSequence")->Caption, "Reset Numbering");
  EXPECT_EQ(Editor->ExSelect->Caption(), "Please select an area to upload");

  UseLanguage("TR");
  Editor->ChangeLang();
  for (const auto& [item, turkish] : builtIn) EXPECT_EQ(item->Caption, turkish) << item->Name();
  for (size_t i = 0; i < buttons.size(); ++i)
    EXPECT_EQ(buttons[i]->Hint, ToolButtons()[i].Hint) << buttons[i]->Name();
  EXPECT_EQ(Editor->ExSelect->Caption(), "Lütfen yüklemek için alan seçin");
}

// The hint comes after the pause, beside the button, in the language in force, and
// goes when the mouse leaves the button.
TEST_F(EditorToolbox, ARestingMouseShowsTheToolsHintBesideItsButtonUntilItLeaves) {
  UseLanguage("TR");
  ShowEditor();
  THintWindow& hint = *Editor->Toolbox->ToolHint;
  TExAlphaControls* line = Editor->Toolbox->ToolButton[3];
  const TPoint origin = line->ClientToScreen({0, 0});
  MoveMouse(origin.X + 30, origin.Y + 20);
  Pump(hint.HintPause / 3);
  EXPECT_FALSE(hint.Showing()) << "before the pause";
  ASSERT_TRUE(PumpUntil([&] { return hint.Showing(); }));
  EXPECT_EQ(hint.Text(), "Düz Çizgi (L)");
  const TRect r = hint.BoundsRect();
  EXPECT_EQ(r.Left, origin.X + line->Width());
  EXPECT_EQ(r.Top, origin.Y + (line->Height() - 20) / 2);
  EXPECT_EQ(r.Height(), 20);
  EXPECT_GT(r.Width(), 40);
  Pump(100);
  EXPECT_TRUE(HintOnScreen());
  KeepScreen("toolbox_hint_tr");

  // The next button's hint replaces it; its own place follows its button.
  TExAlphaControls* close = Editor->Toolbox->ToolButton[14];
  ASSERT_TRUE(HoverUntilHint(close));
  EXPECT_EQ(hint.Text(), "Araç Kutusunu Kapat (F12 / Ctrl)");
  EXPECT_EQ(hint.BoundsRect().Top, close->ClientToScreen({0, 0}).Y + (close->Height() - 20) / 2);

  MoveMouse(origin.X + 400, origin.Y + 20);  // over the overlay
  EXPECT_TRUE(PumpUntil([&] { return !hint.Showing(); }));

  UseLanguage("EN");
  Editor->ChangeLang();
  MoveMouse(origin.X + 30, origin.Y + 50);
  ASSERT_TRUE(HoverUntilHint(Editor->Toolbox->ToolButton[4]));
  EXPECT_EQ(hint.Text(), "Straight Arrow (A)");
  Pump(100);
  KeepScreen("toolbox_hint_en");
}

// A press ends the hint until the mouse comes again; so does the editor going away
// under a resting mouse, which no leave reports.
TEST_F(EditorToolbox, APressOrTheEditorHidingEndsTheHint) {
  ShowEditor();
  THintWindow& hint = *Editor->Toolbox->ToolHint;
  TExAlphaControls* draw = Editor->Toolbox->ToolButton[2];
  ASSERT_TRUE(HoverUntilHint(draw));
  EXPECT_EQ(hint.Text(), "Kalem (P)");
  LeftDown();
  LeftUp();
  EXPECT_TRUE(PumpUntil([&] { return !hint.Showing(); }));
  Pump(hint.HintPause * 2);
  EXPECT_FALSE(hint.Showing());

  ASSERT_TRUE(HoverUntilHint(Editor->Toolbox->ToolButton[6]));
  MainForm->Hide();
  EXPECT_TRUE(PumpUntil([&] { return !hint.Showing(); }, 1000));
  EXPECT_FALSE(IsWindowVisible(hint.Handle()));
}

// Each tool button shows its picture, light on the dark box, and the current tool's
// mark stays visible beside it, also on a hovered button.
TEST_F(EditorToolbox, EveryToolButtonShowsItsIconClearOfTheCurrentToolsMark) {
  ShowEditor();
  TDrawToolbox& box = *Editor->Toolbox;
  MoveMouse(600, 400);
  Pump(200);
  const auto brightest = [](const TDibSection& shot) {
    int most = 0;
    for (int y = 0; y < shot.Height(); ++y)
      for (int x = 0; x < shot.Width(); ++x) {
        const uint32_t c = shot.View().At(x, y);
        most = std::max(most, int(std::min({c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF})));
      }
    return most;
  };
  for (TExAlphaControls* b : box.ToolButton) {
    const TPoint at = b->ClientToScreen({0, 0});
    // The picture's middle is white (or yellow), its corners the box's own colour.
    EXPECT_GT(brightest(GrabScreen(at.X + b->Width() / 2 - 8, at.Y + b->Height() / 2 - 8, 16, 16)),
              150)
        << b->Name();
    EXPECT_PIXEL_NEAR(GrabScreen(at.X + 3, at.Y + b->Height() - 3, 1, 1).View().At(0, 0), 0x1F1F1Fu,
                      3)
        << b->Name();
  }
  for (int i : {3, 10}) {  // the line and the numbers
    Editor->SelectTool(ToolButtons()[i].Tool);
    TExAlphaControls* b = box.ToolButton[i];
    if (i == 10) MoveMouse(b->ClientToScreen({5, 5}).X, b->ClientToScreen({5, 5}).Y);
    Pump(200);
    const TPoint mark = box.ActiveSymbol->ClientToScreen({4, 4});
    EXPECT_EQ(box.ActiveSymbol->BoundsRect(),
              TRect::Bounds(b->Left() + b->Width() - 10, b->Top() + 2, 8, 8));
    EXPECT_PIXEL_NEAR(GrabScreen(mark.X, mark.Y, 1, 1).View().At(0, 0), 0xFFA500u, 3);
    const TPoint at = b->ClientToScreen({b->Width() / 2 - 8, b->Height() / 2 - 8});
    EXPECT_GT(brightest(GrabScreen(at.X, at.Y, 16, 16)), 150);
  }
  KeepScreen("toolbox_icons");
}

// The marks on the marker's and the numbers' corners are part of their buttons: over
// one its button lights up, a click chooses its tool and a right click opens what the
// button's right click opens (the marker widths, the numbering menu).
TEST_F(EditorToolbox, TheCornerMarksActAsTheirButtons) {
  ShowEditor();
  TDrawToolbox& box = *Editor->Toolbox;
  const auto centre = [](TControl* c) {
    return c->ClientToScreen({c->Width() / 2, c->Height() / 2});
  };
  const auto hover = [&](TControl* c) {
    MoveMouse(centre(c).X, centre(c).Y);
    Pump(200);
  };
  const auto boxPixel = [](TControl* button) {
    const TPoint at = button->ClientToScreen({3, 3});
    return GrabScreen(at.X, at.Y, 1, 1).View().At(0, 0) & 0xFFFFFF;
  };
  const auto marked = [&](size_t button) {
    const TPoint at = ActiveSymbolPos(box.ToolButton[button]->BoundsRect(), 8);
    return box.ActiveSymbol->Visible() && box.ActiveSymbol->Left() == at.X &&
           box.ActiveSymbol->Top() == at.Y;
  };
  const auto rightClick = [] {
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
  };
  TExAlphaControls* marker = box.ToolButton[1];
  TExAlphaControls* numbers = box.ToolButton[10];
  for (TExAlphaControls* mark : {box.CornerMarker, box.CornerNumbers}) {
    const TPoint at = mark->ClientToScreen({0, 0});
    const TRect b = mark == box.CornerMarker ? marker->BoundsRect() : numbers->BoundsRect();
    EXPECT_EQ(mark->BoundsRect(), TRect::Bounds(b.Right - 12, b.Bottom - 12, 10, 10))
        << mark->Name();
    EXPECT_TRUE(mark->Visible()) << mark->Name();
    EXPECT_GT(GrabScreen(at.X + 7, at.Y + 7, 1, 1).View().At(0, 0) & 0xFF, 0xC0u) << mark->Name();
  }

  MoveMouse(600, 400);
  Pump(200);
  const uint32_t resting = boxPixel(marker);
  hover(marker);
  const uint32_t lit = boxPixel(marker);
  ASSERT_NE(lit, resting) << "a hovered button looks the same";
  hover(box.CornerMarker);
  EXPECT_EQ(boxPixel(marker), lit) << "the marker is not lit over its corner";
  hover(box.CornerNumbers);
  EXPECT_EQ(boxPixel(numbers), lit) << "the numbers are not lit over their corner";
  EXPECT_EQ(boxPixel(marker), resting) << "the marker stayed lit";

  LeftDown();
  LeftUp();
  Pump(200);
  EXPECT_TRUE(marked(10)) << "a click on the numbers' corner";

  hover(box.CornerMarker);
  rightClick();
  Pump(200);
  EXPECT_TRUE(marked(1)) << "a right click on the marker's corner";
  EXPECT_TRUE(box.MarkerSelect->Visible()) << "no marker widths";
  KeepScreen("toolbox_corner_marker_widths");
  box.MarkerSelect->Hide();

  Editor->AttachControl1->Input().SetNumberValue = 5;
  hover(box.CornerNumbers);
  std::thread menu([] {
    Sleep(500);
    TapKey(VK_DOWN);
    TapKey(VK_RETURN);
  });
  rightClick();
  Pump(1000);
  menu.join();
  EXPECT_TRUE(marked(10)) << "a right click on the numbers' corner";
  EXPECT_EQ(Editor->AttachControl1->Input().SetNumberValue, 1) << "the numbering menu did not open";
}

// A monitor 600 pixels high: every button, swatch and line width lies on it, and a
// display change (the same monitor again) leaves each where it was and as large.
TEST_F(EditorToolbox, OnA600PixelMonitorEveryControlIsOnItAfterEachDisplayChange) {
  OriginMonitorHeight = 600;
  ShowEditor();
  TDrawToolbox& box = *Editor->Toolbox;
  std::vector<TControl*> controls(box.ToolButton.begin(), box.ToolButton.end());
  for (TControl* c :
       {box.FirstColor, box.SecondColor, box.ChangeColor, box.CornerMarker, box.CornerNumbers})
    controls.push_back(c);
  for (size_t i = 0; i < box.LineWidth.size(); ++i) {
    controls.push_back(box.LineWidthPnl[i]);
    controls.push_back(box.LineWidth[i]);
  }
  const auto onScreen = [&](TControl* c) {
    const TPoint top = c->ClientToScreen({0, 0});
    return TRect::Bounds(top.X, top.Y - box.DrawToolbox->ClientToScreen({0, 0}).Y, c->Width(),
                         c->Height());
  };
  std::vector<TRect> first;
  for (TControl* c : controls) first.push_back(onScreen(c));
  for (int change = 0; change < 3; ++change) Editor->CheckCompactToolbox();
  for (size_t i = 0; i < controls.size(); ++i) {
    const TRect r = onScreen(controls[i]);
    EXPECT_EQ(r, first[i]) << controls[i]->Name();
    EXPECT_GE(r.Top, 0) << controls[i]->Name();
    EXPECT_LE(r.Bottom, 600) << controls[i]->Name();
    EXPECT_GT(r.Width(), 0) << controls[i]->Name();
    const TRect parent = controls[i]->Parent()->ClientRect();
    EXPECT_LE(controls[i]->BoundsRect().Bottom, parent.Bottom) << controls[i]->Name();
    EXPECT_LE(controls[i]->BoundsRect().Right, parent.Right) << controls[i]->Name();
  }
  EXPECT_EQ(box.FirstColor->Width(), 29);
}

// An editor made while a language is in force starts in it.
TEST_F(EditorToolbox, AnEditorMadeInEnglishStartsInEnglish) {
  UseLanguage("EN");
  ShowEditor();
  EXPECT_EQ(MenuItem(*Editor->PopupMenu1, "SetSizePos")->Caption, "Set Size / Position");
}

}  // namespace
}  // namespace qv::test
