/*
 * Exercises the standard dialog controls as a user works them: with real keys, the clipboard and
 * the focus. The fixture builds one dialog, and ShowActive must come before any keys are sent,
 * because they go to the window that has the keyboard. Handlers append to Log or to a test's own
 * lists, so the tests check which events fired, how often and in what order, next to the final
 * state. A short pump after the keys lets them arrive before anything is compared.
 */
#include "platform/ui/dialog_controls_win.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "platform/text/wide_win.h"
#include "platform/ui/clipboard_win.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

// A dialog at a fixed place with an edit, a check box, an editable combo box, a
// rich edit and OK/Cancel, in that tab order; clicks are logged.
class DialogControls : public TUiTest {
 protected:
  void SetUp() override {
    TUiTest::SetUp();
    Form = new TDialogForm(App.get());
    Form->BorderStyle = TFormBorderStyle::bsNone;
    Form->SetBounds(500, 250, 360, 260);
    Edit = Add<TEdit>(10, 10, 120, 22);
    Check = Add<TCheckBox>(10, 40, 120, 20);
    Check->SetCaption("Seçenek");
    Combo = Add<TComboBox>(10, 70, 120, 22);
    Combo->SetItems({"8", "9", "10", "12"});
    Rich = Add<TRichEdit>(150, 10, 200, 100);
    Ok = Add<TButton>(150, 220, 75, 25);
    Ok->SetCaption("Tamam");
    // Default and Cancel mark the buttons that Enter and Escape click from elsewhere in the
    // dialog.
    Ok->Default = true;
    Ok->OnClick = [this](TObject*) { Log.push_back("ok"); };
    Cancel = Add<TButton>(240, 220, 75, 25);
    Cancel->SetCaption("Vazgeç");
    Cancel->Cancel = true;
    Cancel->OnClick = [this](TObject*) { Log.push_back("cancel"); };
  }
  // Makes Form both owner and parent. Controls a test adds later come after Cancel in the tab
  // order.
  template <class T>
  T* Add(int x, int y, int w, int h) {
    auto* c = new T(Form);
    c->SetParent(Form);
    c->SetBounds(x, y, w, h);
    return c;
  }
  // Shown, and once it has the keyboard: activation comes late on a loaded machine.
  void ShowActive() {
    Form->Show();
    SetForegroundWindow(Form->Handle());
    // Both conditions count: keys go to the foreground window, and within it to the window with
    // the focus.
    ASSERT_TRUE(PumpUntil(
        [&] { return GetForegroundWindow() == Form->Handle() && GetFocus() != nullptr; }, 5000))
        << "never active";
    Pump(50);
  }
  // Asks the system, not the form, where the focus is. An editable combo box keeps it in its inner
  // edit, which must be mapped to the combo box.
  TWinControl* Focused() const { return FindControl(GetFocus()); }

  TDialogForm* Form = nullptr;
  TEdit* Edit = nullptr;
  TCheckBox* Check = nullptr;
  TComboBox* Combo = nullptr;
  TRichEdit* Rich = nullptr;
  TButton* Ok = nullptr;
  TButton* Cancel = nullptr;
  std::vector<std::string> Log;
};

TEST_F(DialogControls, TabAndShiftTabFollowTheOrderTheControlsWereAddedAndWrapAround) {
  Form->ActiveControl = Edit;
  ShowActive();
  ASSERT_EQ(Focused(), Edit);
  // Six tabs starting from Edit; the sixth leaves Cancel and wraps round to Edit.
  const std::vector<TWinControl*> forward = {Check, Combo, Rich, Ok, Cancel, Edit};
  for (TWinControl* expected : forward) {
    TapKey(VK_TAB);
    Pump(60);
    EXPECT_EQ(Focused(), expected) << expected->ClassName();
  }
  TapKey(VK_TAB, VK_SHIFT);
  Pump(60);
  EXPECT_EQ(Focused(), Cancel);
  // A hidden or disabled control is passed over.
  Check->Hide();
  // With Check hidden and Combo disabled, one tab from Edit has to land on Rich.
  Combo->SetEnabled(false);
  Edit->SetFocus();
  TapKey(VK_TAB);
  Pump(60);
  EXPECT_EQ(Focused(), Rich);
  // The tab neither reached the rich edit nor was typed into the edit.
  EXPECT_EQ(Rich->Text(), "");
  EXPECT_EQ(Edit->Text(), "");
}

TEST_F(DialogControls, EnterClicksTheFocusedOrDefaultButtonAndEscapeTheCancelButton) {
  std::vector<std::wstring> typed;
  Edit->OnKeyPress = [&](TObject*, wchar_t& key) { typed.push_back(std::wstring(1, key)); };
  Form->ActiveControl = Edit;
  ShowActive();
  TapKey(VK_RETURN);  // in the edit: the default button
  Pump(100);
  EXPECT_EQ(Log, std::vector<std::string>({"ok"}));
  EXPECT_TRUE(typed.empty()) << "the used key's character reached the edit";
  Cancel->SetFocus();
  TapKey(VK_RETURN);  // a focused button is the one Enter clicks
  Pump(100);
  Combo->SetFocus();  // from the combo box's own edit too
  TapKey(VK_RETURN);
  TapKey(VK_ESCAPE);
  Pump(100);
  // In turn: Enter in the edit, Enter on Cancel, Enter in the combo box, Escape in the combo box.
  EXPECT_EQ(Log, std::vector<std::string>({"ok", "cancel", "ok", "cancel"}));
  // The rich edit keeps Enter for a new line.
  Rich->SetFocus();
  TypeChars(L"a");
  TapKey(VK_RETURN);
  TypeChars(L"b");
  Pump(150);
  EXPECT_EQ(Rich->Text(), "a\r\nb");
  // Still four entries, so the Enter in the rich edit clicked no button.
  EXPECT_EQ(Log.size(), 4u);
}

TEST_F(DialogControls, ShowModalEndsByEnterEscapeOrAltF4) {
  Ok->OnClick = [this](TObject*) { Form->SetModalResult(mrOk); };
  Cancel->Cancel = false;  // without a cancel button Escape closes the dialog
  Form->ActiveControl = Edit;
  struct TCase {
    const char* Name;
    std::function<void()> Input;
    TModalResult Expected;
  };
  const TCase cases[] = {
      {"enter", [] { TapKey(VK_RETURN); }, mrOk},
      {"escape", [] { TapKey(VK_ESCAPE); }, mrCancel},
      {"alt+f4", [] { TapKey(VK_F4, VK_MENU); }, mrCancel},
  };
  for (const TCase& c : cases) {
    // ShowModal returns only when the dialog ends, so the keys are arranged before it. The same
    // form is shown three times, so ending a round must hide it and not destroy it.
    TModalInput input(Form->Handle(), c.Input);
    EXPECT_EQ(Form->ShowModal(), c.Expected) << c.Name;
  }
}

TEST_F(DialogControls, ANumbersOnlyEditTakesDigitsTypedOrPastedUpToItsLengthAndTellsEachChange) {
  Edit->SetNumbersOnly(true);
  Edit->SetMaxLength(4);
  std::vector<std::string> changes;
  Edit->OnChange = [&](TObject*) { changes.push_back(Edit->Text()); };
  Form->ActiveControl = Edit;
  ShowActive();
  TypeChars(L"1a2");
  Pump(100);
  EXPECT_EQ(Edit->Text(), "12");
  // The digits of "x3y45" are 345. The edit already holds 12 and takes four characters, so 3 and 4
  // go in and 5 is dropped.
  ASSERT_TRUE(SetClipboardText("x3y45", App->Handle()));
  Edit->Perform(WM_PASTE);
  EXPECT_EQ(Edit->Text(), "1234");  // the fifth digit is over the length
  Edit->SetText("77");
  // Puts the caret behind the second 7, so Backspace leaves one.
  SendMessageW(Edit->Handle(), EM_SETSEL, 2, 2);
  TapKey(VK_BACK);
  Pump(100);
  // The refused "a" adds no entry, the paste counts once although it brings two digits, and
  // SetText is told as well.
  EXPECT_EQ(changes, std::vector<std::string>({"1", "12", "1234", "77", "7"}));
}

TEST_F(DialogControls, AComboBoxTellsTypedTextAndChosenItemsAndCanTakeDigitsOnly) {
  // Set before OnChange is attached, so it is not among the changes. "10" is also the item at
  // index 2, which must become the chosen one.
  Combo->SetText("10");
  std::vector<std::string> changes;
  Combo->OnChange = [&](TObject*) { changes.push_back(Combo->Text()); };
  Combo->SetNumbersOnly(true);
  Form->ActiveControl = Combo;
  ShowActive();
  EXPECT_EQ(Combo->ItemIndex(), 2);
  EXPECT_EQ(Combo->Text(), "10");
  TapKey(VK_DOWN);  // the next item
  Pump(100);
  EXPECT_EQ(Combo->ItemIndex(), 3);
  // Selects the whole text, 0 to -1, so the first digit typed replaces "12".
  SendMessageW(Combo->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  TypeChars(L"4a5");
  Pump(100);
  EXPECT_EQ(Combo->Text(), "45");
  // "45" is not in the list, so no item counts as chosen.
  EXPECT_EQ(Combo->ItemIndex(), -1);
  EXPECT_EQ(changes, std::vector<std::string>({"12", "4", "45"}));
}

TEST_F(DialogControls, AnOwnerDrawnComboBoxPaintsItsItemsThroughOnDrawItem) {
  auto* fonts = Add<TComboBox>(10, 110, 120, 22);
  // The drop-down type and owner drawing are creation styles of the Windows combo box, so they are
  // set before the dialog is shown.
  fonts->Style = TComboBoxStyle::csDropDownList;
  fonts->OwnerDraw = true;
  fonts->ItemHeight = 20;
  fonts->SetItems({"Tahoma", "Courier"});
  fonts->SetItemIndex(0);
  std::vector<int> drawn;
  fonts->OnDrawItem = [&](TObject*, int index, HDC dc, const TRect& rect, TOwnerDrawState) {
    drawn.push_back(index);
    EXPECT_EQ(rect.Height(), 20);
    TBrushHandle red(CreateSolidBrush(RGB(255, 0, 0)));
    const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    FillRect(dc, &r, red.Get());
  };
  ShowActive();
  SendMessageW(fonts->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  Pump(200);
  // Item 0 is the chosen one, so item 1 is drawn only by the open list. The pixel read next lies
  // in the closed field, which must be painted by the same handler.
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), 1), drawn.end());
  const TPoint field = fonts->ClientToScreen({20, 5});
  TDibSection shot = GrabScreen(field.X, field.Y, 1, 1);
  EXPECT_PIXEL_NEAR(shot.View().At(0, 0), 0xFF0000u, 10);
  SendMessageW(fonts->Handle(), CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(DialogControls, TheRichEditStaysPlainTextWithOneFontWhateverIsPasted) {
  Rich->Font().SetName("Courier New");
  Rich->Font().SetSize(14);
  Rich->Font().SetStyle(fsBold | fsItalic);
  Rich->Font().SetColor(RGB(200, 0, 0));
  int changes = 0;
  Rich->OnChange = [&](TObject*) { ++changes; };
  ShowActive();
  HWND hwnd = Rich->Handle();
  EXPECT_TRUE(SendMessageW(hwnd, EM_GETTEXTMODE, 0, 0) & TM_PLAINTEXT);
  // Rich text on the clipboard arrives as its plain text, in the control's font.
  const char rtf[] = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48\\ul Kal\\b\\'fdn\\par}";
  ASSERT_TRUE(OpenClipboard(App->Handle()));
  EmptyClipboard();
  // SetClipboardData wants movable memory and takes it over when it succeeds, so neither block is
  // freed here.
  HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, sizeof(rtf));
  memcpy(GlobalLock(data), rtf, sizeof(rtf));
  GlobalUnlock(data);
  // This form carries another font, a larger size and underlining; the checks at the end show that
  // none of it survives the paste.
  SetClipboardData(RegisterClipboardFormatW(L"Rich Text Format"), data);
  const wchar_t plain[] = L"Kalın";
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, sizeof(plain));
  memcpy(GlobalLock(text), plain, sizeof(plain));
  GlobalUnlock(text);
  SetClipboardData(CF_UNICODETEXT, text);
  CloseClipboard();
  Rich->SetFocus();
  SendMessageW(hwnd, WM_PASTE, 0, 0);
  EXPECT_EQ(Rich->Text(), "Kalın");
  TapKey('V', VK_CONTROL);  // the keyboard's paste too
  Pump(100);
  EXPECT_EQ(Rich->Text(), "KalınKalın");
  EXPECT_GT(changes, 0);
  // Selects the ı of the second paste: "KalınKalın" has ten characters, and that one is at index
  // 8.
  SendMessageW(hwnd, EM_SETSEL, 8, 9);
  CHARFORMAT2W format{};
  format.cbSize = sizeof(format);
  SendMessageW(hwnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  EXPECT_EQ(FromWide(format.szFaceName), "Courier New");
  // The height is in twips, twenty to a point, so size 14 gives 280.
  EXPECT_EQ(format.yHeight, 14 * 20);
  EXPECT_TRUE(format.dwEffects & CFE_BOLD);
  EXPECT_TRUE(format.dwEffects & CFE_ITALIC);
  EXPECT_FALSE(format.dwEffects & CFE_UNDERLINE);
  EXPECT_EQ(format.crTextColor, RGB(200, 0, 0));
}

TEST_F(DialogControls, ACheckBoxTogglesByClickOrSpaceAndSetCheckedFiresNoClick) {
  int clicks = 0;
  Check->OnClick = [&](TObject*) { ++clicks; };
  // Set before the dialog is shown, so the state has to be carried into the window. The handler is
  // already attached and would count a false click.
  Check->SetChecked(true);
  ShowActive();
  EXPECT_TRUE(Check->Checked());
  EXPECT_EQ(clicks, 0);
  wchar_t caption[32] = {};
  GetWindowTextW(Check->Handle(), caption, 32);
  EXPECT_STREQ(caption, L"Seçenek");
  Check->SetStringProperty("Caption", "Option");  // as the translator sets it
  GetWindowTextW(Check->Handle(), caption, 32);
  EXPECT_STREQ(caption, L"Option");

  // Acts as a user's click, unlike SetChecked: it clears the mark and counts. The space bar then
  // sets it again, which makes two clicks.
  Check->Perform(BM_CLICK);
  EXPECT_FALSE(Check->Checked());
  Check->SetFocus();
  TapKey(VK_SPACE);
  Pump(100);
  EXPECT_TRUE(Check->Checked());
  EXPECT_EQ(clicks, 2);
}

TEST_F(DialogControls, AnUpDownStepsItsEditWithinItsRange) {
  auto* number = Add<TEdit>(10, 150, 60, 22);
  auto* arrows = Add<TUpDown>(70, 150, 17, 22);
  arrows->SetRange(1, 3);
  arrows->SetPosition(2);
  // The edit is attached after the position is set and must take over the 2 by itself.
  arrows->SetAssociate(number);
  int changes = 0;
  arrows->OnChange = [&](TObject*) { ++changes; };
  Form->ActiveControl = number;
  ShowActive();
  EXPECT_EQ(number->Text(), "2");
  // The first key steps from 2 to 3; the other two meet the end of the range and must not wrap
  // round to 1.
  for (int i = 0; i < 3; ++i) TapKey(VK_UP);  // arrow keys step the buddy
  Pump(150);
  EXPECT_EQ(arrows->Position(), 3);
  EXPECT_EQ(number->Text(), "3");
  EXPECT_GE(changes, 1);
  // Below the range, so the position becomes 1 and the edit's text follows.
  arrows->SetPosition(-5);
  EXPECT_EQ(number->Text(), "1");
}

TEST_F(DialogControls, ATrackBarAndAListBoxReportWhatTheUserChose) {
  auto* bar = Add<TTrackBar>(10, 150, 130, 30);
  bar->SetRange(0, 20);
  // Over the range, so it is held at 20. This and the next call come before OnChange is attached,
  // which leaves the one key press to be counted.
  bar->SetPosition(25);
  EXPECT_EQ(bar->Position(), 20);
  bar->SetPosition(10);
  int moves = 0;
  bar->OnChange = [&](TObject*) { ++moves; };
  auto* list = Add<TListBox>(150, 120, 100, 60);
  list->SetItems({"Bir", "İki", "Üç"});
  list->SetItemIndex(0);
  int picks = 0;
  list->OnClick = [&](TObject*) { ++picks; };
  ShowActive();
  bar->SetFocus();
  TapKey(VK_RIGHT);
  Pump(100);
  EXPECT_EQ(bar->Position(), 11);
  EXPECT_EQ(moves, 1);
  list->SetFocus();
  TapKey(VK_DOWN);
  TapKey(VK_DOWN);
  Pump(100);
  EXPECT_EQ(list->ItemIndex(), 2);
  // Choosing by keyboard raises the same event as a mouse click: the two keys go from 0 to 1 to 2,
  // one event each.
  EXPECT_EQ(picks, 2);
}

TEST(ScreenFonts, ListTheInstalledFamiliesOnceEachAndSorted) {
  const std::vector<std::string> names = ScreenFontNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Tahoma"), names.end());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Looks only at neighbours, which is enough to find a duplicate because the list is sorted.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace qv::test
