/*
 * Opens the context menu of objects drawn on the overlay, picks commands from it and checks what
 * they do to the objects, the stacking order and, where something is painted, the flattened
 * picture. An object is drawn, given its tool's menu and enabled, and then a menu item is chosen
 * by its position at a point the object covers. The tool box's colours and line width and the
 * current language are globals that menus and commands read, so the fixture saves or clears them
 * around each test. The colour picker's texts are also global, and the one test that replaces them
 * puts them back itself.
 */
#include "editor/control_popup_menu_win.h"

#include <gtest/gtest.h>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/main_form_run_time_values.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "editor/line_draw_win.h"
#include "editor/number_circle_win.h"
#include "editor/rectangle_draw_win.h"
#include "editor/selective_win.h"
#include "platform/text/paths.h"
#include "tests/support/editor_test_support_win.h"
#include "tests/support/test_paths.h"

namespace qv::test {
namespace {

// Positions of the shown items, for choosing them with the arrow keys.
constexpr int kBring = 0, kSend = 1, kDelete = 2, kUseColors = 3, kThickAfterNewColor = 5;

// Keeps the tool box values a test may replace and counts stacking notifications, so a test can
// tell a command that ran from a menu that merely closed.
class ObjectMenu : public TOverlayTest {
 protected:
  void SetUp() override {
    // The base comes first because the handler below is attached to the overlay it provides;
    // TearDown runs the other way round and calls the base last.
    TOverlayTest::SetUp();
    SavedFirst = TMainFormRunTimeValues::FirstColorObj;
    SavedSecond = TMainFormRunTimeValues::SecondColorObj;
    SavedLineWidth = TMainFormRunTimeValues::LineWidth;
    Overlay->OnControlChangeFrontOrSend = [this](TObject* sender) {
      EXPECT_EQ(sender, Overlay);
      ++ZOrderChanges;
    };
  }
  void TearDown() override {
    TMainFormRunTimeValues::SetColorObjects(SavedFirst, SavedSecond);
    TMainFormRunTimeValues::LineWidth = SavedLineWidth;
    // Without this, the language one test loads would still be in force for menus made in the
    // next.
    LangManager.reset();
    LangCode.clear();
    TOverlayTest::TearDown();
  }
  // Gives an object the menu of the named tool, whatever class it has: the language test puts the
  // text tool's menu on a filled rectangle. A second call simply replaces the mode and the items
  // of the first.
  template <class T>
  T* Tool(T* object, TEnumDrawingControl tool) {
    object->PopupControl().ControlMode = tool;
    object->PopupControl().SetItems(VisibleMenuItems(tool));
    object->SetEnabled(true);  // as the selection tool leaves every object
    object->UpdateSurface();
    return object;
  }
  TRectangleDraw* Filled(TRect r, Gdiplus::ARGB color) {
    return Tool(Shape<TRectangleDraw>(r, color, TDrawMode::dmFill),
                TEnumDrawingControl::edcFillRectangle);
  }
  // Position among the overlay's children, where a higher index is nearer the front. A control
  // that is not a child gives SIZE_MAX, which compares above every real index.
  size_t ZIndex(const TControl* control) const {
    for (size_t i = 0; i < Overlay->ControlCount(); ++i)
      if (Overlay->Controls(i) == control) return i;
    return SIZE_MAX;
  }
  TMainFormRunTimeValues::TColorSource SavedFirst, SavedSecond;
  uint8_t SavedLineWidth = 0;
  int ZOrderChanges = 0;
};

// Red covers 40 to 189 and blue 120 to 269 in both directions, so (150, 150) lies in the overlap
// and shows whichever is in front, while (60, 60) can only hit red.
TEST_F(ObjectMenu, ZOrderCommandsRepaintTheOverlapAndKeepTheSelectionBelowEveryObject) {
  auto* selection = new TSelective(Overlay);
  selection->SetParent(Overlay);
  Overlay->SetSelective(selection);
  selection->SetBounds(5, 5, 390, 290);
  selection->Show();
  auto* red = Filled(TRect::Bounds(40, 40, 150, 150), 0xFFFF0000);
  auto* blue = Filled(TRect::Bounds(120, 120, 150, 150), 0xFF0000FF);
  Pump(50);
  // The objects were made after the selection, so its parts start out below them; the checks after
  // the first command depend on this to show that the handles were raised.
  ASSERT_LT(ZIndex(selection->LB), ZIndex(red));

  ASSERT_TRUE(RunMenuItem({60, 60}, kBring, "object_menu_rectangle_tr"));
  EXPECT_PIXEL_NEAR(Flatten().At(150, 150), kRed, 10);
  EXPECT_EQ(ZOrderChanges, 1);
  EXPECT_LT(ZIndex(selection), ZIndex(blue));
  EXPECT_GT(ZIndex(selection->LB), ZIndex(red));
  EXPECT_GT(ZIndex(selection->SizerObject().GetFNode(0)), ZIndex(red));
  EXPECT_GT(ZIndex(red->SizerObj->GetFNode(0)), ZIndex(red));

  // Red is in front by now, so the same overlap point opens red's menu and sending it back
  // uncovers blue.
  ASSERT_TRUE(RunMenuItem({150, 150}, kSend));
  EXPECT_PIXEL_NEAR(Flatten().At(150, 150), kBlue, 10);
  EXPECT_EQ(ZOrderChanges, 2);
  // Sending to the back stops above the selection, which otherwise would cover the object.
  EXPECT_LT(ZIndex(selection), ZIndex(red));
  // Escape closes the menu without a command.
  ASSERT_TRUE(RunMenuItem({150, 150}, -1));
  EXPECT_EQ(ZOrderChanges, 2);
}

TEST_F(ObjectMenu, DeleteFreesTheObjectOnlyOnceTheCommandHasReturned) {
  auto* red = Filled(TRect::Bounds(40, 40, 100, 100), 0xFFFF0000);
  auto* kept = Filled(TRect::Bounds(200, 40, 100, 100), 0xFF0000FF);
  red->DblClick();
  ASSERT_EQ(Overlay->CurrentControl(), red);
  // Clicked directly instead of through the menu, so that the state between the handler's return
  // and the next message can be seen: the menu has let go of the object, but the overlay still
  // holds it until Pump runs the release.
  red->PopupControl().Item(TEnumMenuItem::emiDeleteControl).Click();
  EXPECT_EQ(red->PopupControl().Control(), nullptr);
  EXPECT_TRUE(red->ReleasePending());
  EXPECT_TRUE(Overlay->ContainsControl(red));  // its own handler is still running
  Pump(50);
  EXPECT_FALSE(Overlay->ContainsControl(red));
  EXPECT_EQ(Overlay->CurrentControl(), nullptr);

  // Through the menu itself.
  ASSERT_TRUE(RunMenuItem({250, 90}, kDelete));
  EXPECT_FALSE(Overlay->ContainsControl(kept));
  EXPECT_PIXEL_NEAR(Flatten().At(250, 90), kWhite, 10);
}

TEST_F(ObjectMenu, ColoursAndThicknessComeFromTheToolBox) {
  // The sources are functions giving $00BBGGRR colours without alpha; the objects store opaque
  // ARGB, so clLime arrives as 0xFF00FF00.
  TMainFormRunTimeValues::SetColorObjects([] { return clLime; }, [] { return clFuchsia; });
  TMainFormRunTimeValues::LineWidth = 9;
  auto* circle = Tool(Make<TNumberCircle>(0xFFFF0000, 2), TEnumDrawingControl::edcNumbers);
  circle->SetColorFirstDraw(0xFFFFFF00);
  circle->SetColorSecondDraw(0xFF0000FF);
  circle->SetNumberValue(4);
  circle->SetBounds(30, 30, 57, 57);
  auto* outline =
      Tool(Shape<TRectangleDraw>(TRect::Bounds(150, 30, 100, 80), 0xFFFF0000, TDrawMode::dmDraw, 3),
           TEnumDrawingControl::edcRectangle);
  auto* arrow = Tool(Stroke<TLineDraw>({{60, 200}, {300, 260}}, 0xFF0000FF, 3, TDrawMode::dmArrow),
                     TEnumDrawingControl::edcArrowLine);
  Pump(50);

  // Clear of the handles that show while the pointer is over the object.
  ASSERT_TRUE(RunMenuItem({45, 60}, kUseColors, "object_menu_number_tr"));
  EXPECT_EQ(circle->ColorFirstDraw(), 0xFF00FF00);
  EXPECT_EQ(circle->ColorSecondDraw(), 0xFFFF00FF);
  // An outline's inside is transparent to the pointer, so the click must land on the 3-pixel
  // stroke at the left edge, x 150 to 152.
  ASSERT_TRUE(RunMenuItem({151, 50}, kUseColors));
  // A shape with a single colour takes the first source only; the circle above took both.
  EXPECT_EQ(outline->ColorDraw(), 0xFF00FF00);
  const TRect before = arrow->BoundsRect();
  ASSERT_TRUE(RunMenuItem({180, 230}, kThickAfterNewColor));
  EXPECT_EQ(arrow->WidthDraw(), 9);
  EXPECT_EQ(arrow->Pts[0], (TPoint{60, 200}));
  EXPECT_EQ(arrow->Pts[1], (TPoint{300, 260}));
  // The ends stay put, so the wider pen has to push the bounds outwards.
  EXPECT_LT(arrow->Top(), before.Top);

  const TFlat flat = Flatten();
  Keep(flat, "object_menu_colours");
  EXPECT_PIXEL_NEAR(flat.At(58, 36), kGreen | 0x003F00, 70);  // the gradient's top
  EXPECT_PIXEL_NEAR(flat.At(58, 82), 0xFF00FF, 70);           // its bottom
  EXPECT_PIXEL_NEAR(flat.At(31, 58), kRed, 70);               // the outline stays red
  EXPECT_PIXEL_NEAR(flat.At(151, 70), 0x00FF00, 40);          // the rectangle's outline
  // At x 180 the arrow's middle is at y 230: 3 pixels above it only the wider pen
  // reaches, drawn between the same ends.
  EXPECT_PIXEL_NEAR(flat.At(180, 227), kBlue, 40);
  EXPECT_PIXEL_NEAR(flat.At(180, 233), kBlue, 40);
}

TEST_F(ObjectMenu, NewAndBorderColoursComeFromThePickerInTheLanguageInForce) {
  auto* rect = Filled(TRect::Bounds(40, 40, 100, 100), 0xFF0000FF);
  auto* circle = Tool(Make<TNumberCircle>(0xFFFF0000, 2), TEnumDrawingControl::edcNumbers);
  circle->SetColorFirstDraw(0xFFFFFF00);
  circle->SetColorSecondDraw(0xFF0000FF);
  circle->SetBounds(200, 40, 57, 57);
  Pump(50);
  const TColorLang saved = ColorLangTexts;
  ColorLangTexts = {"OK", "Cancel", "Classic Picker", "New", "Old", "Select a Colour"};
  struct TCase {
    const char* what;
    TPoint at;
    // Counts shown items only, so 4 is the new colour for a rectangle but the border colour for a
    // circle, whose menu hides the former.
    int item;
    const wchar_t* typed;  // null: Escape
  };
  // The order matters: the cancelled run follows the one that set 1A2B3C, so finding that colour
  // at the end shows that Escape changed nothing.
  const TCase cases[] = {
      {"rectangle, new colour", {90, 90}, 4, L"1A2B3C"},
      {"rectangle, cancelled", {90, 90}, 4, nullptr},
      {"circle, border colour", {215, 70}, 4, L"00A000"},
  };
  std::vector<std::wstring> titles;
  for (const TCase& c : cases) {
    // Set up before the command is chosen, because the picker is modal and its input has to come
    // while the command is still running.
    TModalInput picker(L"TColorForm", [&](HWND window) {
      wchar_t title[64] = {};
      GetWindowTextW(window, title, 64);
      // Recorded before the Escape branch, so the cancelled run counts too and three titles are
      // expected.
      titles.push_back(title);
      if (!c.typed) {
        TapKey(VK_ESCAPE);
        return;
      }
      for (int i = 0; i < 3; ++i) TapKey(VK_TAB);  // R, G, B, then the hexadecimal field
      TypeChars(c.typed);
      TapKey(VK_RETURN);
    });
    ASSERT_TRUE(RunMenuItem(c.at, c.item)) << c.what;
  }
  ColorLangTexts = saved;
  EXPECT_EQ(titles, std::vector<std::wstring>(3, L"Select a Colour"));
  EXPECT_EQ(rect->ColorDraw(), 0xFF1A2B3C);
  EXPECT_EQ(circle->ColorDraw(), 0xFF00A000);
  const TFlat flat = Flatten();
  EXPECT_PIXEL_NEAR(flat.At(90, 90), 0x1A2B3C, 4);
  EXPECT_PIXEL_NEAR(flat.At(201, 68), 0x00A000, 70);  // the outline
  EXPECT_PIXEL_NEAR(flat.At(228, 45), 0xFFFF00, 70);  // the gradient stays
}

TEST_F(ObjectMenu, AMenuMadeBeforeALanguageChangeOpensInTheNewLanguage) {
  LangCode = "TR";
  LangManager =
      std::make_unique<TLangManager>(Utf8FromPath(ExeFolder() / "Locales" / "Langs.db3"), LangCode);
  auto* text =
      Tool(Filled(TRect::Bounds(40, 40, 100, 100), 0xFF0000FF), TEnumDrawingControl::edcText);
  // The same menu object is used before and after the switch, so new captions cannot come from a
  // rebuilt menu.
  TControlPopupMenu& menu = text->PopupControl();
  EXPECT_EQ(menu.Item(TEnumMenuItem::emiEditText).Caption, "Metni Düzenle");
  ASSERT_TRUE(RunMenuItem({90, 90}, -1, "object_menu_text_tr"));

  LangCode = "EN";
  // The captions are compared only after the menu has opened again, since opening is the moment
  // the new language has to show.
  LangManager->SetLangCode(LangCode);
  ASSERT_TRUE(RunMenuItem({90, 90}, -1, "object_menu_text_en"));
  const struct {
    TEnumMenuItem item;
    const char* caption;
  } cases[] = {
      {TEnumMenuItem::emiBringToFront, "Bring to Front"},
      {TEnumMenuItem::emiDeleteControl, "Delete Drawing"},
      {TEnumMenuItem::emiUseDefaultColor, "Use Selected Color(s)"},
      {TEnumMenuItem::emiEditText, "Edit Text"},
  };
  for (const auto& c : cases) EXPECT_EQ(menu.Item(c.item).Caption, c.caption);
  // A menu made now starts in English.
  auto* later = Filled(TRect::Bounds(200, 40, 50, 50), 0xFF0000FF);
  EXPECT_EQ(later->PopupControl().Item(TEnumMenuItem::emiSendToBack).Caption, "Send to Back");
}

}  // namespace
}  // namespace qv::test
