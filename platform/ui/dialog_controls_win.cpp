/*
 * Wraps the system's check box, edit, up-down, list, rich edit and track bar classes, and adds a
 * dialog form with keyboard navigation and a font list. The controls share one pattern: fields
 * hold the state until a window exists, CreateParams picks the system class and styles, and
 * HandleCreated or the creation text carries the state into the new window. Setters store a value
 * and, when there is a handle, also send it. User changes come back through CommandNotify or
 * ReflectedMessage, which refresh any stored state before the event handler runs.
 */
#include "platform/ui/dialog_controls_win.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>

#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/clipboard_win.h"

namespace qv {

namespace {

// Registers the common control classes named by the ICC_ flags. CreateParams calls it because the
// class must exist before a window is built on it; repeated calls add up and do no harm.
void InitCommonClass(DWORD classes) {
  INITCOMMONCONTROLSEX icc{sizeof(icc), classes};
  InitCommonControlsEx(&icc);
}

std::string WindowText(HWND hwnd) {
  // One slot more than the reported length, for the terminating null; the resize after the copy
  // drops it again.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return FromWide(text);
}

// An owner-drawn item of a combo or list box: the handler's, or the item's text
// on the system's selection colours.
bool DrawListItem(TObject* sender, const TDrawItemEvent& onDrawItem,
                  const std::vector<std::string>& items, const DRAWITEMSTRUCT& d) {
  const TRect rect{d.rcItem.left, d.rcItem.top, d.rcItem.right, d.rcItem.bottom};
  const int index = static_cast<int>(d.itemID);
  // The handler takes over the whole drawing, background included. Its index can be -1, when the
  // system asks for an item of an empty list.
  if (onDrawItem) {
    onDrawItem(sender, index, d.hDC, rect, d.itemState);
    return true;
  }
  const bool selected = (d.itemState & ODS_SELECTED) != 0;
  FillRect(d.hDC, &d.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // The background is painted before this test, so an item ID that matches no item still leaves a
  // clean empty row.
  if (index < 0 || index >= static_cast<int>(items.size())) return true;
  SetBkMode(d.hDC, TRANSPARENT);
  SetTextColor(d.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT box = d.rcItem;
  box.left += 2;
  const std::wstring text = ToWide(items[static_cast<size_t>(index)]);
  // DT_NOPREFIX keeps an ampersand in the item as text instead of underlining the letter after it.
  DrawTextW(d.hDC, text.c_str(), static_cast<int>(text.size()), &box,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  return true;
}

bool IsDigit(wchar_t c) {
  return c >= L'0' && c <= L'9';
}

}  // namespace

// --- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TSystemControl(owner) {
  FWidth = 97;
  FHeight = 17;
}

void TCheckBox::CreateParams(TCreateParams& params) {
  TSystemControl::CreateParams(params);
  params.BaseClassName = L"BUTTON";
  params.Style |= WS_TABSTOP | BS_AUTOCHECKBOX;
}

void TCheckBox::HandleCreated() {
  TSystemControl::HandleCreated();
  // SetChecked may have run before there was a window; the new one starts unchecked and takes the
  // stored state here.
  SendMessageW(Handle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool TCheckBox::Checked() const {
  if (!HandleAllocated()) return FChecked;
  // The automatic check box toggles itself, so once it exists the window holds the current state
  // and the field may lag behind.
  return SendMessageW(const_cast<TCheckBox*>(this)->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
  FChecked = checked;
  if (HandleAllocated())
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TCheckBox::CommandNotify(WORD code) {
  if (code != BN_CLICKED) return;
  // The system has already toggled the box when BN_CLICKED arrives. The field is read back first
  // so that click handlers see the new state.
  FChecked = Checked();
  Click();
}

bool TCheckBox::ReflectedMessage(TMessage& message) {
  if (message.Msg != WM_CTLCOLORSTATIC && message.Msg != WM_CTLCOLORBTN) return false;
  // The box is drawn by the system, the space around the text in our colour.
  const COLORREF back = ColorToRGB(Color());
  // The system paints with this brush after the method has returned, so a member keeps it alive
  // until the next colour request replaces it.
  FBackground.Reset(CreateSolidBrush(back));
  HDC dc = reinterpret_cast<HDC>(message.WParam);
  SetBkColor(dc, back);
  SetTextColor(dc, ColorToRGB(Enabled() ? Font().Color() : clGray));
  message.Result = reinterpret_cast<LRESULT>(FBackground.Get());
  return true;
}

// --- TEdit

TEdit::TEdit(TComponent* owner) : TCustomEdit(owner) {}

void TEdit::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  if (FNumbersOnly) params.Style |= ES_NUMBER;
  if (!Bordered) params.ExStyle &= ~DWORD(WS_EX_CLIENTEDGE);
  FLastText = Caption();  // the window is made with it: no change to tell
}

void TEdit::HandleCreated() {
  TCustomEdit::HandleCreated();
  // A limit of 0 makes the edit fall back to the system's own maximum. The limit stops typing, not
  // text set by the program.
  SendMessageW(Handle(), EM_LIMITTEXT, WPARAM(FMaxLength), 0);
}

void TEdit::SetMaxLength(int length) {
  // A negative length becomes 0, which means no limit of our own.
  FMaxLength = std::max(length, 0);
  if (HandleAllocated()) SendMessageW(Handle(), EM_LIMITTEXT, WPARAM(FMaxLength), 0);
}

void TEdit::SetNumbersOnly(bool value) {
  FNumbersOnly = value;
  if (!HandleAllocated()) return;
  const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
  // The number style may be switched on a live edit. The other style bits are kept, and text
  // already there is not checked.
  SetWindowLongPtrW(Handle(), GWL_STYLE, value ? style | ES_NUMBER : style & ~LONG_PTR(ES_NUMBER));
}

// A rejected character is set to 0, the value that drops a key, before the base class handles it.
void TEdit::KeyPress(wchar_t& key) {
  // Control characters (backspace, Ctrl+C, Ctrl+V) still pass.
  if (FNumbersOnly && key >= L' ' && !IsDigit(key)) key = 0;
  TCustomEdit::KeyPress(key);
}

void TEdit::WndProc(TMessage& message) {
  if (message.Msg == WM_PASTE && FNumbersOnly) {
    // The system's number style lets pasted text through.
    std::wstring digits;
    // Pasting "12 a-3" inserts "123". When the clipboard holds no digit nothing is sent, and the
    // selection stays as it was.
    for (wchar_t c : ClipboardText(Handle()))
      if (IsDigit(c)) digits += c;
    if (!digits.empty())
      SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(digits.c_str()));
    return;
  }
  TCustomEdit::WndProc(message);
  // Set texts notify too, whatever the system's edit does.
  if (message.Msg == WM_SETTEXT) Changed();
}

void TEdit::CommandNotify(WORD code) {
  if (code == EN_CHANGE) Changed();
}

// EN_CHANGE and WM_SETTEXT can both report the same change, so the text is compared with the last
// one told and OnChange runs once for it.
void TEdit::Changed() {
  if (!HandleAllocated()) return;
  std::string text = Text();
  if (text == FLastText) return;
  // Stored before the event, so that a handler which sets the text again is compared with the new
  // value; setting the same text ends there instead of recursing.
  FLastText = std::move(text);
  if (OnChange) OnChange(this);
}

// --- TRangeControl

TRangeControl::TRangeControl(TComponent* owner, int max) : TWinControl(owner), FMax(max) {}

// Painting, mouse and cursor messages go straight to the system class, past the painting and mouse
// routing that TWinControl does for windowless children.
void TRangeControl::WndProc(TMessage& message) {
  if (IsSystemDrawnMessage(message.Msg)) {
    DefaultHandler(message);
    return;
  }
  TWinControl::WndProc(message);
}

void TRangeControl::SetRange(int min, int max) {
  FMin = min;
  // Keeps FMin <= FMax, which std::clamp requires here and in SetPosition. SetRange(5, 3) gives
  // the range 5 to 5, and a position of 8 then becomes 5.
  FMax = std::max(min, max);
  FPosition = std::clamp(FPosition, FMin, FMax);
  if (HandleAllocated()) SendRange();
}

void TRangeControl::SetPosition(int position) {
  FPosition = std::clamp(position, FMin, FMax);
  if (HandleAllocated()) SendPosition();
}

// --- TUpDown

TUpDown::TUpDown(TComponent* owner) : TRangeControl(owner, 100) {
  FWidth = 17;
  FHeight = 21;
}

void TUpDown::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  InitCommonClass(ICC_UPDOWN_CLASS);
  params.BaseClassName = UPDOWN_CLASSW;
  // UDS_SETBUDDYINT makes the control write its position into the associated edit, and
  // UDS_NOTHOUSANDS keeps that text plain digits: 1000, not 1,000.
  params.Style |= UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
}

// The order matters. The range goes first because the control limits a position to the range in
// force, and the buddy goes before the position so that the number is written into its text.
void TUpDown::HandleCreated() {
  HWND hwnd = Handle();
  SendMessageW(hwnd, UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
  if (FAssociate && FAssociate->HandleAllocated())
    SendMessageW(hwnd, UDM_SETBUDDY, reinterpret_cast<WPARAM>(FAssociate->Handle()), 0);
  SendPosition();
}

// Before the up-down has a window the association is only stored, and HandleCreated applies it.
// With a window, asking for the edit's handle makes that window too if needed.
void TUpDown::SetAssociate(TWinControl* edit) {
  FAssociate = edit;
  if (HandleAllocated() && edit) {
    SendMessageW(Handle(), UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit->Handle()), 0);
    SendPosition();
  }
}

void TUpDown::SendRange() {
  SendMessageW(Handle(), UDM_SETRANGE32, WPARAM(FMin), LPARAM(FMax));
  // The stored position was already clamped to the new range, so it is sent again to bring the
  // control and its buddy into line.
  SendPosition();
}

void TUpDown::SendPosition() {
  SendMessageW(Handle(), UDM_SETPOS32, 0, LPARAM(FPosition));
}

// The control works its position out from the buddy's text and reports failure when that is no
// number in the range. The last stored position is returned then: with 7 stored and "abc" typed,
// the result is 7.
int TUpDown::Position() const {
  if (!HandleAllocated()) return FPosition;
  BOOL failed = FALSE;
  const auto pos = static_cast<int>(SendMessageW(const_cast<TUpDown*>(this)->Handle(), UDM_GETPOS32,
                                                 0, reinterpret_cast<LPARAM>(&failed)));
  return failed ? FPosition : pos;
}

bool TUpDown::ReflectedMessage(TMessage& message) {
  if (message.Msg != WM_VSCROLL && message.Msg != WM_HSCROLL) return false;
  // This code only marks the end of a press; the steps before it have already been reported, so it
  // must not raise OnChange again.
  if (LOWORD(message.WParam) == SB_ENDSCROLL) return true;
  FPosition = Position();
  if (OnChange) OnChange(this);
  return true;
}

// --- TCustomListControl

TCustomListControl::TCustomListControl(TComponent* owner, const TListMessages& messages)
    : TSystemControl(owner), FMessages(messages) {
  SetColor(clWindow);
}

// Rebuilds the window's list from FItems, which is the master copy. Items are added in order, so
// an index in the window is an index into FItems as long as no sort style is set. FMessages
// supplies the combo box or list box variant of each message.
void TCustomListControl::FillItems() {
  if (!HandleAllocated()) return;
  HWND hwnd = Handle();
  SendMessageW(hwnd, FMessages.ResetContent, 0, 0);
  // The wide string lives only for the call. The control keeps its own copy, which is why the
  // owner-drawn styles are combined with the HASSTRINGS ones.
  for (const std::string& item : FItems)
    SendMessageW(hwnd, FMessages.AddString, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str()));
  // An index of -1 clears the selection. Selecting by message sends no selection notification
  // back, so no event comes from here.
  SendMessageW(hwnd, FMessages.SetCurSel, WPARAM(FItemIndex), 0);
}

void TCustomListControl::SetItems(std::vector<std::string> items) {
  FItems = std::move(items);
  // The old index could point at a different item or past the end of the new list, so the
  // selection is dropped.
  FItemIndex = -1;
  FillItems();
}

// Appending moves no existing item, so unlike SetItems this keeps the selection and needs no
// refill.
void TCustomListControl::AddItem(const std::string& item) {
  FItems.push_back(item);
  if (HandleAllocated())
    SendMessageW(Handle(), FMessages.AddString, 0, reinterpret_cast<LPARAM>(ToWide(item).c_str()));
}

void TCustomListControl::Clear() {
  FItems.clear();
  FItemIndex = -1;
  FillItems();
}

int TCustomListControl::ItemIndex() const {
  if (!HandleAllocated()) return FItemIndex;
  // The system's error value for "nothing selected" is -1, the same as the meaning of -1 in
  // FItemIndex.
  return static_cast<int>(
      SendMessageW(const_cast<TCustomListControl*>(this)->Handle(), FMessages.GetCurSel, 0, 0));
}

void TCustomListControl::SetItemIndex(int index) {
  // Any index outside the list means no selection: with three items, both 3 and -5 are stored as
  // -1.
  FItemIndex = index >= 0 && index < static_cast<int>(FItems.size()) ? index : -1;
  if (HandleAllocated()) SendMessageW(Handle(), FMessages.SetCurSel, WPARAM(FItemIndex), 0);
}

bool TCustomListControl::ReflectedMessage(TMessage& message) {
  if (message.Msg != WM_DRAWITEM) return false;
  // DrawListItem returns true on each path, so the system is told that the item was drawn even
  // when only its background was.
  message.Result = DrawListItem(this, OnDrawItem, FItems,
                                *reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam));
  return true;
}

// --- TComboBox

TComboBox::TComboBox(TComponent* owner)
    : TCustomListControl(owner, {CB_RESETCONTENT, CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL}) {
  FWidth = 145;
  FHeight = 21;
}

TComboBox::~TComboBox() {
  // The subclass holds a pointer to this object, so it is removed while the object is still whole;
  // the window itself goes later, in the base destructor. Procedure and ID must match those given
  // to SetWindowSubclass.
  if (HWND edit = EditHandle()) RemoveWindowSubclass(edit, EditProc, 1);
}

void TComboBox::CreateParams(TCreateParams& params) {
  TSystemControl::CreateParams(params);
  params.BaseClassName = L"COMBOBOX";
  params.Style |= WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL |
                  (Style == TComboBoxStyle::csDropDown ? CBS_DROPDOWN : CBS_DROPDOWNLIST);
  if (OwnerDraw) params.Style |= CBS_OWNERDRAWFIXED | CBS_HASSTRINGS;
  // The window's height includes the dropped-down list.
  params.Height = FHeight + ListHeight();
}

// Height of the dropped-down part. A font height of -11 gives items of 14 pixels, so with a count
// of 8 the list takes 8 * 14 + 2 = 114.
int TComboBox::ListHeight() const {
  const int item = OwnerDraw ? ItemHeight : -Font().Height() + 3;
  return FDropDownCount * item + 2;
}

// Null before the window exists and for the pure drop-down list, which has no inner edit; callers
// use that as the test for an editable combo box.
HWND TComboBox::EditHandle() const {
  if (!HandleAllocated() || Style != TComboBoxStyle::csDropDown) return nullptr;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(const_cast<TComboBox*>(this)->Handle(), &info)) return nullptr;
  return info.hwndItem;
}

void TComboBox::HandleCreated() {
  TSystemControl::HandleCreated();
  HWND hwnd = Handle();
  if (OwnerDraw) {
    // Index -1 sets the height of the closed selection field, index 0 that of the list items.
    SendMessageW(hwnd, CB_SETITEMHEIGHT, WPARAM(-1), ItemHeight);
    SendMessageW(hwnd, CB_SETITEMHEIGHT, 0, ItemHeight);
  }
  SendMessageW(hwnd, CB_SETMINVISIBLE, WPARAM(FDropDownCount), 0);
  if (HWND edit = EditHandle()) {
    // The inner edit is a window of the system's own and gets the typed keys itself. Subclassing
    // it lets them pass through HandleKeyMessage like those of the other controls.
    SetWindowSubclass(edit, EditProc, 1, reinterpret_cast<DWORD_PTR>(this));
    // The flag may have been set while there was no edit to take the style.
    if (FNumbersOnly) SetNumbersOnly(true);
  }
  // Brings in the items, selection and text that were set before the window existed.
  FillItems();
}

LRESULT CALLBACK TComboBox::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR data) {
  // This is the last message a window gets, so the subclass is taken off here when the edit goes
  // before the combo box object does.
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, EditProc, id);
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR: {
      TReleaseQueue::TDepthGuard depth;
      TMessage message{msg, wParam, lParam, 0};
      try {
        // A key that was used up returns 0 and never reaches the edit. Exceptions end in the catch
        // below, since they must not travel through the system's frames, and the key then counts
        // as handled.
        if (reinterpret_cast<TComboBox*>(data)->HandleKeyMessage(message)) return 0;
      } catch (...) {
        HandleCallbackException();
        return 0;
      }
      // The message went in by reference, so a key code replaced during handling is what the edit
      // receives.
      wParam = message.WParam;
      break;
    }
  }
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// With the list closed both keys are declined, which leaves them for the form's default and cancel
// buttons.
bool TComboBox::WantsKey(uint16_t key) const {
  // An open list takes Enter and Escape to close itself.
  return (key == VK_RETURN || key == VK_ESCAPE) && DroppedDown();
}

void TComboBox::SetBounds(int left, int top, int width, int height) {
  TSystemControl::SetBounds(left, top, width, height);
  // FHeight stays the height of the closed box, while the window is given that plus the list: 21 +
  // 114 = 135 in the ListHeight example.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, FLeft, FTop, FWidth, FHeight + ListHeight(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Resetting the content also empties the edit field. Text that belongs to no item is written back;
// with an item selected, the selection has already filled the field.
void TComboBox::FillItems() {
  TCustomListControl::FillItems();
  if (HandleAllocated() && FItemIndex < 0 && Style == TComboBoxStyle::csDropDown)
    SetWindowTextW(Handle(), ToWide(FText).c_str());
}

void TComboBox::Clear() {
  // Must come first, because the refill writes FText back into the edit and would restore the old
  // text.
  FText.clear();
  TCustomListControl::Clear();
}

void TComboBox::SetItemIndex(int index) {
  if (index >= 0 && index < static_cast<int>(FItems.size()))
    FText = FItems[static_cast<size_t>(index)];
  TCustomListControl::SetItemIndex(index);
}

// Before the window exists the stored text counts, in an editable box whatever the window shows. A
// pure list gives the chosen item, or an empty string when none is chosen.
std::string TComboBox::Text() const {
  if (!HandleAllocated()) return FText;
  if (Style == TComboBoxStyle::csDropDown)
    return WindowText(const_cast<TComboBox*>(this)->Handle());
  const int index = ItemIndex();
  return index >= 0 && index < static_cast<int>(FItems.size()) ? FItems[static_cast<size_t>(index)]
                                                               : std::string();
}

// Looks for an exact, case-sensitive match and takes the first of equal items. With "Red" and
// "Green" in the list, "Blue" clears the selection but still appears in an editable box. The text
// is set after the index because changing the selection overwrites the edit.
void TComboBox::SetText(const std::string& text) {
  const auto it = std::find(FItems.begin(), FItems.end(), text);
  SetItemIndex(it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin()));
  FText = text;
  if (HandleAllocated() && Style == TComboBoxStyle::csDropDown)
    SetWindowTextW(Handle(), ToWide(text).c_str());
}

void TComboBox::SetDropDownCount(int count) {
  FDropDownCount = std::max(count, 1);
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), CB_SETMINVISIBLE, WPARAM(FDropDownCount), 0);
  // The dropped-down list is part of the window's height, so a new count means a new size.
  // SWP_NOMOVE makes the two zeros irrelevant.
  SetWindowPos(Handle(), nullptr, 0, 0, FWidth, FHeight + ListHeight(),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

bool TComboBox::DroppedDown() const {
  return HandleAllocated() &&
         SendMessageW(const_cast<TComboBox*>(this)->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

// Without an inner edit the flag is only remembered, and HandleCreated calls this again once there
// is one.
void TComboBox::SetNumbersOnly(bool value) {
  FNumbersOnly = value;
  HWND edit = EditHandle();
  if (!edit) return;
  const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  SetWindowLongPtrW(edit, GWL_STYLE, value ? style | ES_NUMBER : style & ~LONG_PTR(ES_NUMBER));
}

void TComboBox::CommandNotify(WORD code) {
  if (code == CBN_EDITCHANGE) {
    // Typed text no longer stands for a list item. The -1 also makes a later FillItems restore
    // this text instead of selecting the old item.
    FItemIndex = -1;
    FText = Text();
    if (OnChange) OnChange(this);
  } else if (code == CBN_SELCHANGE) {
    FItemIndex = ItemIndex();
    // Guards the lookup below, which would otherwise index FItems with -1.
    if (FItemIndex < 0) return;
    FText = FItems[static_cast<size_t>(FItemIndex)];
    // The edit shows the chosen item only after this notification: Text must tell it now.
    if (Style == TComboBoxStyle::csDropDown) SetWindowTextW(Handle(), ToWide(FText).c_str());
    if (OnChange) OnChange(this);
  }
}

// --- TListBox

TListBox::TListBox(TComponent* owner)
    : TCustomListControl(owner, {LB_RESETCONTENT, LB_ADDSTRING, LB_SETCURSEL, LB_GETCURSEL}) {
  FWidth = 121;
  FHeight = 97;
}

void TListBox::CreateParams(TCreateParams& params) {
  TSystemControl::CreateParams(params);
  params.BaseClassName = L"LISTBOX";
  // Without LBS_NOTIFY the list would send no selection or double-click codes to CommandNotify.
  // LBS_NOINTEGRALHEIGHT keeps the height that was set rather than shrinking it to whole rows.
  params.Style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (OwnerDraw) params.Style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TListBox::HandleCreated() {
  TSystemControl::HandleCreated();
  if (OwnerDraw) SendMessageW(Handle(), LB_SETITEMHEIGHT, 0, ItemHeight);
  FillItems();
}

void TListBox::CommandNotify(WORD code) {
  if (code == LBN_SELCHANGE) {
    // The code comes for selection by mouse and by arrow keys alike, so OnClick runs for both.
    // Setting the index from code does not cause it.
    FItemIndex = ItemIndex();
    if (OnClick) OnClick(this);
  } else if (code == LBN_DBLCLK) {
    if (OnDblClick) OnDblClick(this);
  }
}

// --- TRichEdit

TRichEdit::TRichEdit(TComponent* owner) : TSystemControl(owner) {
  FWidth = 185;
  FHeight = 89;
  SetColor(clWindow);
}

void TRichEdit::CreateParams(TCreateParams& params) {
  TSystemControl::CreateParams(params);
  // The class exists once the library is loaded; it stays loaded.
  static const HMODULE library = LoadLibraryW(L"Msftedit.dll");
  (void)library;
  params.BaseClassName = MSFTEDIT_CLASS;
  params.Style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL |
                  ES_NOOLEDRAGDROP;  // nothing is dropped in from other programs either
  params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TRichEdit::HandleCreated() {
  HWND hwnd = Handle();
  // The text mode can change only while the control is empty.
  const std::wstring text = ToWide(Caption());
  SetWindowTextW(hwnd, L"");
  SendMessageW(hwnd, EM_SETTEXTMODE, TM_PLAINTEXT | TM_MULTILEVELUNDO | TM_MULTICODEPAGE, 0);
  SetWindowTextW(hwnd, text.c_str());
  // A rich edit sends EN_CHANGE only when asked to. Asking after the first text is in place keeps
  // creation from raising OnChange.
  SendMessageW(hwnd, EM_SETEVENTMASK, 0, ENM_CHANGE);
  // Zero or less sends nothing, which leaves the control's own default limit in force.
  if (FMaxLength > 0) SendMessageW(hwnd, EM_EXLIMITTEXT, 0, FMaxLength);
  ApplyFont();
}

void TRichEdit::SetMaxLength(int chars) {
  FMaxLength = chars;
  if (HandleAllocated() && chars > 0) SendMessageW(Handle(), EM_EXLIMITTEXT, 0, chars);
}

void TRichEdit::ApplyFont() {
  if (!HandleAllocated()) return;
  const TFont& font = Font();
  CHARFORMAT2W format{};
  format.cbSize = sizeof(format);
  // The mask names the attributes to set. An effect that is in the mask but not in dwEffects is
  // switched off, so a font that is no longer bold also clears bold from the existing text.
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT |
                  CFM_COLOR | CFM_CHARSET;
  if (font.Style() & fsBold) format.dwEffects |= CFE_BOLD;
  if (font.Style() & fsItalic) format.dwEffects |= CFE_ITALIC;
  if (font.Style() & fsUnderline) format.dwEffects |= CFE_UNDERLINE;
  if (font.Style() & fsStrikeOut) format.dwEffects |= CFE_STRIKEOUT;
  // A twip is a twentieth of a point, so 9 points become 180.
  format.yHeight = font.Size() * 20;  // twips
  format.crTextColor = ColorToRGB(font.Color());
  format.bCharSet = DEFAULT_CHARSET;
  // Copies at most 31 characters and the terminating null, so a longer font name is cut rather
  // than overrunning the array.
  lstrcpynW(format.szFaceName, ToWide(font.Name()).c_str(), LF_FACESIZE);
  HWND hwnd = Handle();
  // The text there is and the text still to be typed.
  SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
  SendMessageW(hwnd, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

std::string TRichEdit::Text() const {
  if (!HandleAllocated()) return Caption();
  return WindowText(const_cast<TRichEdit*>(this)->Handle());
}

// With a window the caption is left alone, which is why Text reads the window whenever there is
// one.
void TRichEdit::SetText(const std::string& text) {
  if (HandleAllocated())
    SetWindowTextW(Handle(), ToWide(text).c_str());
  else
    SetCaption(text);
}

void TRichEdit::TextChanged() {
  if (HandleAllocated()) SetWindowTextW(Handle(), ToWide(Caption()).c_str());
}

bool TRichEdit::IsPasteKey(const TMessage& message) {
  if (message.Msg != WM_KEYDOWN) return false;
  const TShiftState shift = KeyboardShiftState();
  // Ctrl+V counts with or without Shift, but not with Alt, because AltGr arrives as Ctrl+Alt and
  // types a character. Insert needs Shift alone.
  return (message.WParam == 'V' && (shift & (ssCtrl | ssAlt)) == ssCtrl) ||
         (message.WParam == VK_INSERT && (shift & (ssCtrl | ssShift | ssAlt)) == ssShift);
}

void TRichEdit::WndProc(TMessage& message) {
  // The control's own paste may take rich text or objects from the clipboard even
  // in plain-text mode (Wine's does): every paste inserts the plain text only.
  if (message.Msg == WM_PASTE || message.Msg == EM_PASTESPECIAL || IsPasteKey(message)) {
    std::wstring text = ClipboardText(Handle());
    // The control's limit stops typing, not a replaced selection.
    if (FMaxLength > 0) text.resize(PasteRoom(text));
    SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    // Neither the base class nor the system's procedure sees the message, so the control cannot
    // paste a second time in its own way.
    return;
  }
  TSystemControl::WndProc(message);
}

// Returns how many leading characters of the text fit under FMaxLength once the selection is
// replaced. It is called only with a positive limit, as 0 would leave no room at all.
size_t TRichEdit::PasteRoom(const std::wstring& text) {
  GETTEXTLENGTHEX query{GTL_NUMCHARS | GTL_PRECISE, 1200};
  const auto length = static_cast<int64_t>(
      SendMessageW(Handle(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
  CHARRANGE selection{};
  SendMessageW(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
  // The selected characters are about to go, so they count as free: limit 10, length 8 and 3
  // selected leave room for 5. Text already over the limit can make this negative, and then
  // nothing fits.
  int64_t room = FMaxLength - (length - (selection.cpMax - selection.cpMin));
  // The control keeps a line break as one character.
  size_t i = 0;
  // A CR LF pair uses up one unit of room but two of the string, and is never split. With room for
  // 5, "ab", CR LF, "cdef" is cut after the d, at index 6.
  for (; i < text.size() && room > 0; ++i, --room)
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
  return i;
}

void TRichEdit::CommandNotify(WORD code) {
  if (code == EN_CHANGE && OnChange) OnChange(this);
}

// --- TTrackBar

TTrackBar::TTrackBar(TComponent* owner) : TRangeControl(owner, 10) {
  FWidth = 150;
  FHeight = 45;
}

void TTrackBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  InitCommonClass(ICC_BAR_CLASSES);
  // The class was registered by the call above; without that the window could not be made.
  params.BaseClassName = TRACKBAR_CLASSW;
  params.Style |=
      WS_TABSTOP | TBS_AUTOTICKS | (Orientation == TTrackBarOrientation::trVertical ? TBS_VERT : 0);
}

void TTrackBar::HandleCreated() {
  // Sends the position as well, so the one call carries over all the stored state.
  SendRange();
}

void TTrackBar::SendRange() {
  HWND hwnd = Handle();
  // The range is set without redrawing, and the position sent last redraws the bar once with all
  // three values in place.
  SendMessageW(hwnd, TBM_SETRANGEMIN, FALSE, FMin);
  SendMessageW(hwnd, TBM_SETRANGEMAX, FALSE, FMax);
  SendPosition();
}

void TTrackBar::SendPosition() {
  SendMessageW(Handle(), TBM_SETPOS, TRUE, FPosition);
}

bool TTrackBar::ReflectedMessage(TMessage& message) {
  if (message.Msg != WM_HSCROLL && message.Msg != WM_VSCROLL) return false;
  const auto pos = static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0));
  // One movement of the thumb can send several notifications with the same position; the
  // comparison makes OnChange run once per new value.
  if (pos != FPosition) {
    FPosition = pos;
    if (OnChange) OnChange(this);
  }
  return true;
}

// --- TDialogForm

TDialogForm::TDialogForm(TComponent* owner) : TForm(owner) {
  BorderStyle = TFormBorderStyle::bsDialog;
}

void TDialogForm::CenterOnScreen() {
  // Uses the primary screen: a form 400 wide on a screen of 1920 starts at 760. A form larger than
  // the screen gets a negative origin and overhangs both sides equally.
  SetBounds((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2,
            (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2, Width(), Height());
}

namespace {

// Walks the tree depth first, a parent before its children and siblings in z-order from the bottom
// up. The resulting list is the tab order.
void CollectTabStops(const TWinControl& parent, std::vector<TWinControl*>& list) {
  for (size_t i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    // A windowless control cannot hold the keyboard focus, and only windowed ones may be cast
    // below.
    if (!c->IsWindowed()) continue;
    auto* w = static_cast<TWinControl*>(c);
    // The handle test comes first because Handle() would create a missing window. Skipping a
    // hidden or disabled container skips everything inside it too.
    if (!w->HandleAllocated() || !IsWindowVisible(w->Handle()) || !IsWindowEnabled(w->Handle()))
      continue;
    if (GetWindowLongW(w->Handle(), GWL_STYLE) & WS_TABSTOP) list.push_back(w);
    CollectTabStops(*w, list);
  }
}

// True for the parent itself as well, and false for a null control.
bool Contains(TWinControl* parent, TWinControl* control) {
  for (TWinControl* c = control; c; c = c->Parent())
    if (c == parent) return true;
  return false;
}

}  // namespace

TWinControl* TDialogForm::FindNextControl(TWinControl* current, bool forward) const {
  std::vector<TWinControl*> stops;
  CollectTabStops(*this, stops);
  if (stops.empty()) return nullptr;
  const auto it = std::find(stops.begin(), stops.end(), current);
  // With no current control, or one that is not a tab stop, the walk starts at the first stop
  // going forward and at the last going back.
  if (it == stops.end()) return forward ? stops.front() : stops.back();
  const size_t i = static_cast<size_t>(it - stops.begin());
  // Wraps at both ends. With three stops, forward from 2 gives 0 and back from 0 gives (0 + 3 - 1)
  // % 3 = 2; adding the size first keeps the unsigned index from going below zero.
  return stops[forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size()];
}

// Searches the tab stops, so a hidden or disabled button is never found, and the first match in
// tab order wins.
TButton* TDialogForm::FindButton(bool isDefault) const {
  std::vector<TWinControl*> stops;
  CollectTabStops(*this, stops);
  for (TWinControl* c : stops) {
    auto* button = dynamic_cast<TButton*>(c);
    if (button && (isDefault ? button->Default : button->Cancel)) return button;
  }
  return nullptr;
}

bool TDialogForm::DialogKey(uint16_t key, TShiftState shift) {
  // FindControl maps a system child window, such as a combo box's inner edit, to the control that
  // owns it. Focus outside this form is treated as none.
  TWinControl* focused = FindControl(GetFocus());
  if (focused && !Contains(this, focused)) focused = nullptr;
  switch (key) {
    case VK_TAB:
      if (TWinControl* next = FindNextControl(focused, (shift & ssShift) == 0)) {
        next->SetFocus();
        // As in the system's dialogs, the whole text of an edit is selected.
        if (dynamic_cast<TCustomEdit*>(next)) SendMessageW(next->Handle(), EM_SETSEL, 0, -1);
      }
      // Tab counts as used even when there is nowhere to go.
      return true;
    case VK_RETURN: {
      // A focused button takes Enter ahead of the default one. With neither, the key is reported
      // as unused.
      auto* button = dynamic_cast<TButton*>(focused);
      if (!button) button = FindButton(true);
      if (!button) return false;
      button->Click();
      return true;
    }
    case VK_ESCAPE:
      if (TButton* button = FindButton(false))
        button->Click();
      else
        Close();  // a modal dialog ends with mrCancel
      return true;
  }
  return false;
}

// Tries the window that had the focus when the form was last deactivated, then ActiveControl, then
// the first tab stop.
void TDialogForm::FocusOnActivate() {
  HWND hwnd = Handle();
  // Only a raw handle was kept, and its window may have been destroyed, moved elsewhere, hidden or
  // disabled since, so each of these is checked before use.
  if (FLastFocus && IsWindow(FLastFocus) && IsChild(hwnd, FLastFocus) &&
      IsWindowVisible(FLastFocus) && IsWindowEnabled(FLastFocus)) {
    ::SetFocus(FLastFocus);
    return;
  }
  TWinControl* first = ActiveControl && ActiveControl->Showing() && ActiveControl->Enabled()
                           ? ActiveControl
                           : FindNextControl(nullptr, true);
  if (!first) return;
  first->SetFocus();
  // As in the system's dialogs, typing replaces the text of the first edit.
  if (dynamic_cast<TCustomEdit*>(first)) SendMessageW(first->Handle(), EM_SETSEL, 0, -1);
}

void TDialogForm::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_SHOWWINDOW:
      if (message.WParam) FLastFocus = nullptr;  // each showing starts at ActiveControl
      break;
    case WM_ACTIVATE:
      if (LOWORD(message.WParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a child of this form is remembered; focus on the form itself or elsewhere leaves
        // the earlier value.
        if (focus && IsChild(Handle(), focus)) FLastFocus = focus;
        break;
      }
      TForm::WndProc(message);  // gives the form itself the focus
      FocusOnActivate();
      // The base class has already handled the message and must not get it again. Its call had to
      // come first, or the form would take the focus back from the chosen control.
      return;
  }
  TForm::WndProc(message);
}

// --- fonts

namespace {

int CALLBACK AddFontName(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  // Names that begin with @ are the variants for vertical writing and would only repeat the normal
  // fonts.
  if (font->lfFaceName[0] != L'@')
    reinterpret_cast<std::vector<std::string>*>(data)->push_back(FromWide(font->lfFaceName));
  // A nonzero result keeps the enumeration going.
  return 1;
}

}  // namespace

std::vector<std::string> ScreenFontNames() {
  std::vector<std::string> names;
  TWindowDC screen;
  LOGFONTW query{};
  // DEFAULT_CHARSET asks for fonts of every character set, so a font that supports several is
  // reported several times.
  query.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(screen.Get(), &query, AddFontName, reinterpret_cast<LPARAM>(&names), 0);
  // Sorting must come first, because std::unique drops only neighbouring duplicates. The order is
  // by character code, so capitals come before small letters.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace qv
