/*
 * Builds the text entry dialog in code and lets the user set a text with its font, colour and
 * background. The constructor makes the controls and ends with FormCreate; translation waits until
 * the dialog is shown. Rich's font is the working state for typeface, size, style and text colour:
 * the handlers change it and GetFont hands it back. The background colour lives in
 * FBackGroundColor, and the transparent choice in the menu items' check marks. OK tests the text
 * and its measured size before setting FIsSuccessed, and a refusal leaves the dialog open.
 */
#include "editor/draw_text_form_win.h"

#include <stdexcept>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/settings_store.h"
#include "editor/draw_objects.h"
#include "editor/draw_text_form.h"
#include "editor/text_draw_win.h"
#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"
#include "resources/icons/icons.h"

namespace qv {

namespace {

// Positions of child controls are relative to their panel. Panel1 is 343 - 43 = 300 pixels high,
// so OK and Cancel, at 268 and 25 high, end 7 pixels above its bottom edge.
constexpr int kClientWidth = 531, kClientHeight = 343, kTopHeight = 43;
constexpr TColor kFormColor = 0x333333;
constexpr TColor kBarColor = 0x3B3B3B;
constexpr TColor kStyleOnColor = 0x5A5A5A;
constexpr TColor kStyleOverColor = 0x4A4A4A;

// Throws when there is no icon of that name, so a missing picture stops the dialog's construction
// instead of leaving a blank button.
void LoadIcon(TPicture& picture, const char* name) {
  const auto bytes = IconPng(name);
  if (bytes.empty()) throw std::runtime_error(std::string("Icon missing: ") + name);
  picture.LoadFromBytes(bytes);
}

// A 1-pixel black line of the dialog's frame.
void FrameLine(TComponent* owner, TWinControl* parent, int left, int top, int width, int height) {
  // The line belongs to owner, so no caller has to keep or free the pointer.
  auto* line = new TPanel(owner);
  line->SetParent(parent);
  line->SetBounds(left, top, width, height);
  line->SetColor(clBlack);
}

// Paints the whole image in one colour. The bitmap takes the swatch's current size, so the bounds
// must be set before this is called; Swatch sees to that. ColorToRGB goes first to turn a system
// colour into real colour values.
void FillSwatch(TImage* swatch, TColor color) {
  TDibSection pixels(swatch->Width(), swatch->Height());
  const uint32_t argb = ColorToArgb(ColorToRGB(color));
  for (int y = 0; y < pixels.Height(); ++y)
    for (int x = 0; x < pixels.Width(); ++x) pixels.View().At(x, y) = argb;
  swatch->Picture().Assign(std::move(pixels));
}

TExAlphaControls* ToolButton(TComponent* owner, TWinControl* parent, const char* name,
                             const char* icon, int left, int width) {
  auto* button = new TExAlphaControls(owner);
  button->SetName(name);
  button->SetParent(parent);
  button->SetBounds(left, 15, width, 20);
  button->SetCursor(TCursor::crHandPoint);
  button->SetRadius(6);
  // The resting colour is the one for a style that is on. The transparent normal state set below
  // hides it, and ShowStyle lifts that transparency when the style is on.
  for (auto set : {&TExAlphaControls::SetLeaveColor, &TExAlphaControls::SetEndLeaveColor})
    (button->*set)(kStyleOnColor);
  for (auto set : {&TExAlphaControls::SetEnterColor, &TExAlphaControls::SetEndEnterColor,
                   &TExAlphaControls::SetDownColor})
    (button->*set)(kStyleOverColor);
  button->SetTransparentNormal(true);
  TPicture picture;
  LoadIcon(picture, icon);
  button->SetImage(picture);
  // A button wider than 20 has a swatch lying on its right part, so its icon moves left. ColorSel
  // spans 372 to 407, and ColorImg covers 395 to 404 of it.
  button->SetImageAlign(width > 20 ? TImageAlign::iaCenterLeft : TImageAlign::iaCenterCenter);
  return button;
}

TImage* Swatch(TComponent* owner, TWinControl* parent, const char* name, int left) {
  auto* swatch = new TImage(owner);
  swatch->SetName(name);
  swatch->SetParent(parent);
  swatch->SetBounds(left, 17, 9, 17);
  swatch->SetCursor(TCursor::crHandPoint);
  return swatch;
}

TButton* Button(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                int left) {
  auto* button = new TButton(owner);
  button->SetName(name);
  button->SetParent(parent);
  button->SetBounds(left, 268, 75, 25);
  button->SetCaption(caption);
  return button;
}

TMenuItem* MenuItem(TPopupMenu* menu, const char* name, const char* caption) {
  auto* item = new TMenuItem(menu);
  item->SetName(name);
  item->Caption = caption;
  menu->Items().Add(item);
  return item;
}

}  // namespace

// Each panel is made before the controls placed on it, and FormCreate runs last because it paints
// swatches that must already exist. The controls have this form, or a menu it owns, as their
// owner, so the raw pointers in the class are not deleted by hand.
TDrawTextForm::TDrawTextForm(TComponent* owner, bool onCancelFree)
    : TDialogForm(owner), FOnCancelFree(onCancelFree) {
  SetName("DrawTextForm");
  BorderStyle = TFormBorderStyle::bsNone;
  FormStyle = TFormStyle::fsStayOnTop;
  SetClientSize(kClientWidth, kClientHeight);
  SetColor(kFormColor);
  SetCaption("Metin Girişi");

  PanelTop = new TPanel(this);
  PanelTop->SetName("PanelTop");
  PanelTop->SetParent(this);
  PanelTop->SetBounds(0, 0, kClientWidth, kTopHeight);
  PanelTop->SetColor(kFormColor);
  ImgIcon = new TImage(this);
  ImgIcon->SetName("ImgIcon");
  ImgIcon->SetParent(PanelTop);
  ImgIcon->SetBounds(9, 6, 32, 32);
  LoadIcon(ImgIcon->Picture(), "text_entry_icon");
  LblTextEntry = new TLabel(this);
  LblTextEntry->SetName("LblTextEntry");
  LblTextEntry->SetParent(PanelTop);
  LblTextEntry->Font().SetName("Tahoma");
  LblTextEntry->Font().SetSize(12);  // 16 px
  LblTextEntry->Font().SetStyle(fsBold);
  LblTextEntry->Font().SetColor(clWhite);
  LblTextEntry->SetBounds(50, 12, 0, 0);
  LblTextEntry->SetCaption("Metin Girişi");
  FrameLine(this, PanelTop, 0, 0, kClientWidth, 1);
  FrameLine(this, PanelTop, 0, 0, 1, kTopHeight);
  FrameLine(this, PanelTop, kClientWidth - 1, 0, 1, kTopHeight);
  // Doubles as the top edge of Panel1, which draws just its sides and bottom.
  FrameLine(this, PanelTop, 0, kTopHeight - 1, kClientWidth, 1);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(0, kTopHeight, kClientWidth, kClientHeight - kTopHeight);
  Panel1->SetColor(kFormColor);
  FrameLine(this, Panel1, 0, 0, 1, Panel1->Height());
  FrameLine(this, Panel1, kClientWidth - 1, 0, 1, Panel1->Height());
  FrameLine(this, Panel1, 0, Panel1->Height() - 1, kClientWidth, 1);

  ExAlphaControls1 = new TExAlphaControls(this);
  ExAlphaControls1->SetName("ExAlphaControls1");
  ExAlphaControls1->SetParent(Panel1);
  ExAlphaControls1->SetBounds(8, 9, 513, 30);
  ExAlphaControls1->SetRadius(15);
  ExAlphaControls1->SetLeaveColor(kBarColor);
  ExAlphaControls1->SetEndLeaveColor(kBarColor);
  ExAlphaControls1->SetEnterColor(clBlack);
  ExAlphaControls1->SetEndEnterColor(clBlack);

  cbfontname = new TComboBox(this);
  cbfontname->SetName("cbfontname");
  cbfontname->SetParent(Panel1);
  cbfontname->SetBounds(14, 15, 169, 19);
  cbfontname->SetItems(ScreenFontNames());
  cbfontname->SetDropDownCount(12);
  cbfontname->SetText("Tahoma");
  // The handler uses Rich, which is created further down, so nothing may trigger it before then.
  cbfontname->OnChange = [this](TObject*) { cbfontnameChange(); };

  cbfontsize = new TComboBox(this);
  cbfontsize->SetName("cbfontsize");
  cbfontsize->SetParent(Panel1);
  cbfontsize->SetBounds(191, 15, 66, 19);
  std::vector<std::string> sizes;
  for (int size = kFontSizeListFirst; size <= kFontSizeListLast; ++size)
    sizes.push_back(std::to_string(size));
  cbfontsize->SetItems(std::move(sizes));
  cbfontsize->SetText(std::to_string(kTextFontSizeAtCreation));
  cbfontsize->OnChange = [this](TObject*) { cbfontsizeChange(); };
  cbfontsize->OnKeyPress = [this](TObject*, wchar_t& key) { cbfontsizeKeyPress(key); };

  bold = ToolButton(this, Panel1, "bold", "text_bold", 263, 20);
  italic = ToolButton(this, Panel1, "italic", "text_italic", 287, 20);
  underline = ToolButton(this, Panel1, "underline", "text_underline", 311, 20);
  strikeout = ToolButton(this, Panel1, "strikeout", "text_strikeout", 338, 20);
  bold->OnClick = [this](TObject*) { StyleClick(bold, fsBold); };
  italic->OnClick = [this](TObject*) { StyleClick(italic, fsItalic); };
  underline->OnClick = [this](TObject*) { StyleClick(underline, fsUnderline); };
  strikeout->OnClick = [this](TObject*) { StyleClick(strikeout, fsStrikeOut); };

  ColorSel = ToolButton(this, Panel1, "ColorSel", "text_color", 372, 35);
  ColorSel->OnClick = [this](TObject*) { ColorSelClick(); };
  ColorImg = Swatch(this, Panel1, "ColorImg", 395);
  // ColorImg covers part of ColorSel, so it repeats the click and passes hover on. Without that
  // the button would lose its hover look while the mouse is over the swatch.
  ColorImg->OnClick = [this](TObject*) { ColorSelClick(); };
  ColorImg->OnMouseEnter = [this](TObject*) { ColorSel->MouseEnter(); };
  ColorImg->OnMouseLeave = [this](TObject*) { ColorSel->MouseLeave(); };

  ColorSelector = new TQzColorSelector(this);
  ColorSelector->SetName("ColorSelector");
  ColorSelector->SetNativeLang(false);

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  transparent = MenuItem(PopupMenu1, "transparent", "Şeffaf Arkaplan");
  opaque = MenuItem(PopupMenu1, "opaque", "Opak Arkaplan");
  selbasecolor = MenuItem(PopupMenu1, "selbasecolor", "Arkaplan Rengi Seç");
  // The check mark is the stored setting itself: GetTransparentBase reads it, and there is no
  // separate field to keep in step.
  transparent->Checked = true;
  transparent->OnClick = [this](TObject*) { SetTransparentBase(true); };
  opaque->OnClick = [this](TObject*) { SetTransparentBase(false); };
  selbasecolor->OnClick = [this](TObject*) { selbasecolorClick(); };

  background = ToolButton(this, Panel1, "background", "text_background", 422, 36);
  ColorBase = Swatch(this, Panel1, "ColorBase", 445);
  // The menu opens on the press, with whichever mouse button, and works the same on the button and
  // on the swatch lying over it.
  for (TControl* c : std::initializer_list<TControl*>{background, ColorBase})
    c->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
      backgroundMouseDown();
    };
  ColorBase->OnMouseEnter = [this](TObject*) { background->MouseEnter(); };
  ColorBase->OnMouseLeave = [this](TObject*) { background->MouseLeave(); };

  Rich = new TRichEdit(this);
  Rich->SetName("Rich");
  Rich->SetParent(Panel1);
  Rich->SetBounds(8, 41, 513, 216);
  Rich->SetMaxLength(kMaxTextLength);
  Rich->Font().SetName("Tahoma");

  BtnOK = Button(this, Panel1, "BtnOK", "Tamam", 342);
  BtnOK->OnClick = [this](TObject*) { BtnOKClick(); };
  BtnCancel = Button(this, Panel1, "BtnCancel", "Vazgeç", 429);
  BtnCancel->Cancel = true;  // Escape, wherever the focus is
  BtnCancel->OnClick = [this](TObject*) { BtnCancelClick(); };

  ActiveControl = Rich;
  OnShow = [this](TObject*) { FormShow(); };
  FormCreate();
}

// The background swatch starts from FBackGroundColor, which is black until SetBackgroundColor
// changes it. The text swatch is painted here just for a new object; otherwise it has no picture
// until SetFont paints it.
void TDrawTextForm::FormCreate() {
  FIsSuccessed = false;
  FillSwatch(ColorBase, FBackGroundColor);
  if (FOnCancelFree) FillSwatch(ColorImg, clBlack);
  CenterOnScreen();
}

// With no language manager or a blank LangCode the built-in captions stay. The window title is
// copied from LblTextEntry after the translation; copied earlier, it would keep the untranslated
// words.
void TDrawTextForm::FormShow() {
  if (LangManager && !IsBlank(LangCode)) {
    ITranslationContainer* const containers[] = {PopupMenu1, PanelTop, Panel1};
    LangManager->AssignTranslationsToControls("DrawTextForm", containers);
  }
  // The window's own title (task switcher, a box's owner) says what its caption bar says.
  SetCaption(LblTextEntry->Caption());
}

// Returns a copy without its OnChange handler, so that changing the copy later cannot call back
// into the rich edit. BtnOKClick measures with this same font.
TFont TDrawTextForm::GetFont() const {
  TFont font = Rich->Font();
  font.OnChange = nullptr;
  return font;
}

// Goes through the setters instead of assigning the whole font, which leaves Rich's font its own
// OnChange. The boxes, style buttons and colour swatch are then set from the same value, so they
// show what Rich uses.
void TDrawTextForm::SetFont(const TFont& value) {
  TFont& font = Rich->Font();
  font.SetName(value.Name());
  font.SetSize(value.Size());
  font.SetStyle(value.Style());
  font.SetColor(value.Color());
  cbfontname->SetText(value.Name());
  cbfontsize->SetText(std::to_string(value.Size()));
  ShowStyle(bold, value.Style() & fsBold);
  ShowStyle(italic, value.Style() & fsItalic);
  ShowStyle(underline, value.Style() & fsUnderline);
  ShowStyle(strikeout, value.Style() & fsStrikeOut);
  FillSwatch(ColorImg, value.Color());
}

// Keeps exactly one of the two items checked.
void TDrawTextForm::SetTransparentBase(bool value) {
  transparent->Checked = value;
  opaque->Checked = !value;
}

// Changes the field and its swatch together. The transparent or opaque choice is not touched, so
// picking a colour does not by itself make the background opaque.
void TDrawTextForm::SetBackgroundColor(TColor value) {
  FBackGroundColor = value;
  FillSwatch(ColorBase, value);
}

void TDrawTextForm::cbfontnameChange() {
  Rich->Font().SetName(cbfontname->Text());
}

void TDrawTextForm::cbfontsizeChange() {
  Rich->Font().SetSize(FontSizeFromText(cbfontsize->Text()));
}

// Setting the key to 0 drops the character before the box inserts it.
void TDrawTextForm::cbfontsizeKeyPress(wchar_t& key) {
  if (!IsFontSizeKey(key)) key = 0;
}

// Changes the look alone; the style itself is held in Rich's font.
void TDrawTextForm::ShowStyle(TExAlphaControls* button, bool on) {
  button->SetTransparentNormal(!on);
}

// Takes the new state from the font, not from the button's look, and flips one bit. With bold set,
// a click on italic gives bold and italic; a click on bold then leaves italic alone.
void TDrawTextForm::StyleClick(TExAlphaControls* button, TFontStyle style) {
  TFont& font = Rich->Font();
  const bool on = (font.Style() & style) == 0;
  font.SetStyle(on ? font.Style() | style : font.Style() & ~style);
  ShowStyle(button, on);
}

// The texts are handed over before every run, so a language change since the last one shows up.
bool TDrawTextForm::RunColorSelector() {
  ColorSelector->SetLangValues(ColorLangTexts);
  return ColorSelector->Execute();
}

// The picker starts from the present text colour. A cancel returns before anything changes, which
// keeps the font and its swatch in agreement.
void TDrawTextForm::ColorSelClick() {
  ColorSelector->SetOldColor(Rich->Font().Color());
  if (!RunColorSelector()) return;
  Rich->Font().SetColor(ColorSelector->Color());
  FillSwatch(ColorImg, ColorSelector->Color());
}

// Popup is given screen coordinates, which GetCursorPos supplies directly. The event's own x and y
// are relative to the control pressed, so they are not passed on.
void TDrawTextForm::backgroundMouseDown() {
  POINT cursor;
  GetCursorPos(&cursor);
  PopupMenu1->Popup(cursor.x, cursor.y);
}

void TDrawTextForm::selbasecolorClick() {
  ColorSelector->SetOldColor(FBackGroundColor);
  if (RunColorSelector()) SetBackgroundColor(ColorSelector->Color());
}

// Each refusal shows a message owned by this window and ends without a modal result, so the user
// returns to the text as it was. When MeasureText yields no size, the size test is skipped and the
// text is accepted.
void TDrawTextForm::BtnOKClick() {
  if (!IsBlank(Rich->Text())) {
    // Refused here, while the user can still shorten it or choose a smaller size.
    const std::optional<TSize> size = MeasureText(GetFont(), Rich->Text());
    if (size && !TextSurfaceFits(size->cx, size->cy)) {
      MessageBoxW(Handle(), ToWide(TextTooLarge).c_str(), ToWide(WarningMsg).c_str(),
                  MB_OK | MB_ICONWARNING);
      return;
    }
    // Set before the modal result, so that IsSuccessed is already true when the modal loop ends.
    FIsSuccessed = true;
    SetModalResult(mrOk);
    return;
  }
  MessageBoxW(Handle(), ToWide(MissingInputText).c_str(), ToWide(MissingInputCaption).c_str(),
              MB_OK | MB_ICONWARNING);
}

// IsSuccessed is what tells a cancel from an OK; the text, font and colours are not rolled back
// here.
void TDrawTextForm::BtnCancelClick() {
  FIsSuccessed = false;
  Close();
}

}  // namespace qv
