#pragma once
// The system controls that dialogs are made of, as thin wrappers: check box, edit,
// up-down, combo box, list box, rich edit (plain text only) and track bar; and the
// modal dialog form, which handles Tab, Enter and Escape for its controls.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/custom_edit_win.h"
#include "platform/ui/font.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/std_controls_win.h"

namespace qv {

// Item states of an owner-drawn list: odSelected, odFocused, ... as the system gives them.
using TOwnerDrawState = UINT;
// Paints item `index` into `rect` of `dc` (the list of a combo box, or the list box).
using TDrawItemEvent = std::function<void(TObject* sender, int index, HDC dc, const TRect& rect,
                                          TOwnerDrawState state)>;

class TCheckBox : public TSystemControl {
 public:
  explicit TCheckBox(TComponent* owner);
  std::string ClassName() const override { return "TCheckBox"; }

  bool Checked() const;
  // Fires no OnClick; a click by the user or by BM_CLICK toggles and fires it.
  void SetChecked(bool checked);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void CommandNotify(WORD code) override;
  bool ReflectedMessage(TMessage& message) override;

 private:
  bool FChecked = false;
  TBrushHandle FBackground;
};

// The single-line edit of the dialogs: OnChange whenever the text changes (typed or
// set), a length limit and digits-only input.
class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* owner);
  std::string ClassName() const override { return "TEdit"; }

  // False: no sunken frame (the edit sits in a box of its own). Read when the
  // window is made.
  bool Bordered = true;

  int MaxLength() const { return FMaxLength; }
  // 0: no limit beyond the system's.
  void SetMaxLength(int length);
  bool NumbersOnly() const { return FNumbersOnly; }
  // Only the digits 0-9 can be typed or pasted.
  void SetNumbersOnly(bool value);

  TNotifyEvent OnChange;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void WndProc(TMessage& message) override;
  void CommandNotify(WORD code) override;
  void KeyPress(wchar_t& key) override;

 private:
  void Changed();

  int FMaxLength = 0;
  bool FNumbersOnly = false;
  std::string FLastText;
};

// A control whose position lies within Min..Max: the up-down's arrows, the track bar's thumb.
class TRangeControl : public TWinControl {
 public:
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetRange(int min, int max);
  virtual int Position() const { return FPosition; }
  // Kept within Min..Max; fires no OnChange.
  void SetPosition(int position);

  // After the user changed the position (mouse or keys).
  TNotifyEvent OnChange;

 protected:
  TRangeControl(TComponent* owner, int max);
  void WndProc(TMessage& message) override;
  // Tell the window the range with the position, or the position alone.
  virtual void SendRange() = 0;
  virtual void SendPosition() = 0;

  int FMin = 0;
  int FMax;
  int FPosition = 0;
};

// Arrows that step the number of a buddy edit within Min..Max.
class TUpDown : public TRangeControl {
 public:
  explicit TUpDown(TComponent* owner);
  std::string ClassName() const override { return "TUpDown"; }

  // The edit beside which the arrows sit and whose number they change.
  void SetAssociate(TWinControl* edit);
  // The buddy's number when it holds one in range, else the last position.
  int Position() const override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool ReflectedMessage(TMessage& message) override;
  void SendRange() override;
  void SendPosition() override;

 private:
  TWinControl* FAssociate = nullptr;
};

// The items of a combo box or a list box, kept while there is no window and put into it
// when there is. The two windows take the same messages under other names.
class TCustomListControl : public TSystemControl {
 public:
  // Read when the window is made.
  bool OwnerDraw = false;
  int ItemHeight = 16;

  const std::vector<std::string>& Items() const { return FItems; }
  void SetItems(std::vector<std::string> items);
  void AddItem(const std::string& item);
  virtual void Clear();
  int ItemIndex() const;
  // -1 selects nothing.
  virtual void SetItemIndex(int index);

  TDrawItemEvent OnDrawItem;

 protected:
  struct TListMessages {
    UINT ResetContent;
    UINT AddString;
    UINT SetCurSel;
    UINT GetCurSel;
  };
  TCustomListControl(TComponent* owner, const TListMessages& messages);
  bool ReflectedMessage(TMessage& message) override;
  virtual void FillItems();

  std::vector<std::string> FItems;
  int FItemIndex = -1;

 private:
  TListMessages FMessages;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

// The system combo box: an edit with a list (csDropDown) or a list only. Owner-drawn
// items are painted by OnDrawItem. Keys typed into the edit part reach OnKeyDown,
// OnKeyPress and the dialog keys as the combo box's own.
class TComboBox : public TCustomListControl {
 public:
  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;
  std::string ClassName() const override { return "TComboBox"; }

  // Read when the window is made.
  TComboBoxStyle Style = TComboBoxStyle::csDropDown;

  void Clear() override;
  void SetItemIndex(int index) override;
  // The edit's text (the selected item's for a list-only box).
  std::string Text() const;
  // Selects the item of that text when there is one; an edit shows the text anyway.
  void SetText(const std::string& text);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int count);
  bool DroppedDown() const;
  bool NumbersOnly() const { return FNumbersOnly; }
  // Only the digits 0-9 can be typed into the edit part.
  void SetNumbersOnly(bool value);

  // After the user typed or chose another item (Text already tells the new value).
  TNotifyEvent OnChange;

  void SetBounds(int left, int top, int width, int height) override;
  bool WantsKey(uint16_t key) const override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void CommandNotify(WORD code) override;
  void FillItems() override;

 private:
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR data);
  HWND EditHandle() const;
  int ListHeight() const;

  int FDropDownCount = 8;
  bool FNumbersOnly = false;
  std::string FText;
};

class TListBox : public TCustomListControl {
 public:
  explicit TListBox(TComponent* owner);
  std::string ClassName() const override { return "TListBox"; }

  // The selection changed by the user.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void CommandNotify(WORD code) override;
};

// A multi-line rich edit kept in plain-text mode: pasted formatting and embedded
// objects never enter it, and one font (name, size in points, style, colour)
// applies to the whole text.
class TRichEdit : public TSystemControl {
 public:
  explicit TRichEdit(TComponent* owner);
  std::string ClassName() const override { return "TRichEdit"; }

  // Line breaks as "\r\n".
  std::string Text() const;
  void SetText(const std::string& text);
  // The most characters typing and pasting can make (a set text is not cut).
  void SetMaxLength(int chars);

  TNotifyEvent OnChange;

  // Enter starts a new line; Tab still moves the focus.
  bool WantsKey(uint16_t key) const override { return key == VK_RETURN; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void ApplyFont() override;
  void WndProc(TMessage& message) override;
  void CommandNotify(WORD code) override;
  void TextChanged() override;

 private:
  static bool IsPasteKey(const TMessage& message);
  // How much of `text` fits in place of the selection.
  size_t PasteRoom(const std::wstring& text);
  int FMaxLength = 0;  // 0: the control's own
};

enum class TTrackBarOrientation { trHorizontal, trVertical };

class TTrackBar : public TRangeControl {
 public:
  explicit TTrackBar(TComponent* owner);
  std::string ClassName() const override { return "TTrackBar"; }

  // Read when the window is made.
  TTrackBarOrientation Orientation = TTrackBarOrientation::trHorizontal;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  bool ReflectedMessage(TMessage& message) override;
  void SendRange() override;
  void SendPosition() override;
};

// A modal dialog: Tab and Shift+Tab move the focus through the tab stops in the
// order the controls were added, Enter clicks the focused button or else the
// default one, Escape clicks the cancel button or else closes with mrCancel. The
// focus returns to where it was when the dialog is activated again.
class TDialogForm : public TForm {
 public:
  explicit TDialogForm(TComponent* owner);
  std::string ClassName() const override { return "TDialogForm"; }

  // Takes the focus when the dialog is shown (else the first tab stop).
  TWinControl* ActiveControl = nullptr;
  // Moves the form to the middle of the primary monitor's work area.
  void CenterOnScreen();
  // The next (or previous) tab stop after the control; the first when it is null.
  TWinControl* FindNextControl(TWinControl* current, bool forward) const;

  bool DialogKey(uint16_t key, TShiftState shift) override;

 protected:
  void WndProc(TMessage& message) override;

 private:
  void FocusOnActivate();
  TButton* FindButton(bool isDefault) const;

  HWND FLastFocus = nullptr;
};

// The names of the installed font families, sorted, without vertical (@) faces.
std::vector<std::string> ScreenFontNames();

}  // namespace qv
