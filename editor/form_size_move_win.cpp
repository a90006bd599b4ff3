/*
 * The constructor builds the whole dialog in code, and FormCreate then wires the clear buttons it
 * finds by name. The caller chooses the panels and fills the fields before showing the form;
 * FormShow sets the focus and applies the translation. Apply reads all four fields, has them
 * checked against the capture area and either stores the result and closes or lists the failures
 * and stays open. Separately, a static object registers the drag-copy cursor at load and takes it
 * away at unload.
 */
#include "editor/form_size_move_win.h"

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <algorithm>
#include <stdexcept>

#include "app/app_globals.h"
#include "app/lang_manager.h"
#include "app/message_texts.h"
#include "app/monitor_layout.h"
#include "app/settings_store.h"
#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"
#include "platform/ui/screen_cursors_win.h"
#include "resources/icons/icons.h"

namespace qv {

namespace {

constexpr TColor kDialogColor = 0x333333;
constexpr TColor kBoxBorderColor = 0xB5891A;
constexpr int kBoxRadius = 30;

// A panel of two fields: each lies in a white rounded box with its clear button.
class TFieldsPanel : public TPanel {
 public:
  using TPanel::TPanel;
  std::string ClassName() const override { return "TFieldsPanel"; }
  TRect Boxes[2];

 protected:
  // The base paints first, since its background would otherwise cover the boxes.
  void PaintWindow(HDC dc, const RECT& area) override {
    TPanel::PaintWindow(dc, area);
    Gdiplus::Graphics g(dc);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const TColor b = kBoxBorderColor;
    // TColor holds red in its low byte and GDI+ takes red first: 0xB5891A is unpacked to red 0x1A,
    // green 0x89 and blue 0xB5.
    Gdiplus::Pen border(Gdiplus::Color(255, b & 0xFF, b >> 8 & 0xFF, b >> 16 & 0xFF), 1);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    for (const TRect& r : Boxes) {
      // The radius is clipped to the box's height: round ends.
      const float d = static_cast<float>(std::min(kBoxRadius, r.Height() - 1));
      // The outline runs half a pixel inside the box: one 196 wide gives w = 195, from Left + 0.5
      // to Left + 195.5.
      const float x = r.Left + 0.5f, y = r.Top + 0.5f;
      const float w = r.Width() - 1.0f, h = r.Height() - 1.0f;
      Gdiplus::GraphicsPath path;
      // The arcs go clockwise from the top left corner. GDI+ joins each to the one before with a
      // straight line, and CloseFigure adds the left side.
      path.AddArc(x, y, d, d, 180, 90);
      path.AddArc(x + w - d, y, d, d, 270, 90);
      path.AddArc(x + w - d, y + h - d, d, d, 0, 90);
      path.AddArc(x, y + h - d, d, d, 90, 90);
      path.CloseFigure();
      // Filled before it is outlined, so that the white does not cover the inner half of the
      // border.
      g.FillPath(&white, &path);
      g.DrawPath(&border, &path);
    }
  }
};

// The caption panel: black lines along its top and bottom edges.
class TCaptionPanel : public TPanel {
 public:
  using TPanel::TPanel;
  std::string ClassName() const override { return "TCaptionPanel"; }

 protected:
  void PaintWindow(HDC dc, const RECT& area) override {
    TPanel::PaintWindow(dc, area);
    const RECT top{0, 0, Width(), 1}, bottom{0, Height() - 1, Width(), Height()};
    // Stock brushes belong to the system and need no deleting.
    FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    FillRect(dc, &bottom, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
};

// A missing icon throws, so the dialog's constructor fails instead of showing a button without its
// picture.
TPicture Icon(const char* name) {
  TPicture picture;
  const auto bytes = IconPng(name);
  if (bytes.empty()) throw std::runtime_error(std::string("Icon missing: ") + name);
  picture.LoadFromBytes(bytes);
  return picture;
}

TLabel* FieldLabel(TComponent* owner, TWinControl* parent, const char* name, int x,
                   const char* caption) {
  auto* label = Place<TLabel>(owner, parent, name, x, 1, 0, 0);
  label->Font().SetColor(clWhite);
  label->Font().SetSize(9);
  label->SetCaption(caption);
  return label;
}

TEdit* Field(TComponent* owner, TWinControl* parent, const char* name, int x) {
  auto* edit = Place<TEdit>(owner, parent, name, x, 24, 155, 21);
  // The frame is the rounded box that TFieldsPanel paints behind the edit.
  edit->Bordered = false;
  edit->SetNumbersOnly(true);
  // Typing is held to 9999 at most; SizeFieldValue still handles an empty field.
  edit->SetMaxLength(4);
  edit->Font().SetSize(10);
  return edit;
}

// A clear button left of its edit, closing the box's rounded left end.
void ClearButton(TComponent* owner, TWinControl* parent, const char* name, TEdit* edit) {
  // The button lies one pixel inside its box so that the painted border stays visible: for the
  // edit at 39 it starts at 10 and the box at 9, and it spans 20 to 51 within 19 to 52.
  auto* button = Place<TExAlphaControls>(owner, parent, name, edit->Left() - 29, 20, 29, 31);
  button->SetRadius(25);
  button->SetTopLeftCorner(true);
  button->SetBottomLeftCorner(true);
  // All the state colours are white like the box, so hovering or pressing changes no more than the
  // image.
  for (auto set : {&TExAlphaControls::SetLeaveColor, &TExAlphaControls::SetEndLeaveColor,
                   &TExAlphaControls::SetEnterColor, &TExAlphaControls::SetEndEnterColor,
                   &TExAlphaControls::SetDownColor})
    (button->*set)(clWhite);
  button->SetImage(Icon("clear_field"));
  button->SetImageOver(Icon("clear_field_over"));
  button->SetShowImageOver(true);
  button->SetImageAlign(TImageAlign::iaCenterCenter);
  button->SetCursor(TCursor::crHandPoint);
  // This link is how the click handler set in FormCreate finds the edit to clear.
  button->ControlFirst = edit;
}

TFieldsPanel* FieldsPanel(TComponent* owner, TWinControl* parent, const char* name, int top) {
  auto* panel = Place<TFieldsPanel>(owner, parent, name, 24, top, 466, 52);
  panel->SetColor(kDialogColor);
  // Box coordinates are the panel's own and must match the places passed to Field and ClearButton,
  // which do not read them.
  panel->Boxes[0] = TRect::Bounds(9, 19, 196, 33);  // the clear button inside the frame
  panel->Boxes[1] = TRect::Bounds(251, 19, 196, 33);
  return panel;
}

// Owned here from a successful load until FreeDragCopyCursor; null means there is nothing to
// release.
HCURSOR DragCopyCursor = nullptr;

// Runs with the module's static data, before the program's entry and after it.
struct TDragCopyCursorModule {
  TDragCopyCursorModule() { InstallDragCopyCursor(); }
  ~TDragCopyCursorModule() { FreeDragCopyCursor(); }
} DragCopyCursorModule;

}  // namespace

void InstallDragCopyCursor() {
  // A repeated call releases the earlier cursor first, so its handle is not leaked.
  FreeDragCopyCursor();
  // Loaded as the module's own copy, not shared, so that destroying it is right.
  DragCopyCursor = static_cast<HCURSOR>(
      LoadImageW(GetModuleHandleW(nullptr), L"CAT_DRAG_COPY", IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE));
  SetScreenCursor(kDragCopyCursorIndex, DragCopyCursor);
}

void FreeDragCopyCursor() {
  if (!DragCopyCursor) return;
  // Taken out of the screen's table before it is destroyed, so that no index leads to a dead
  // handle.
  SetScreenCursor(kDragCopyCursorIndex, nullptr);
  DestroyCursor(DragCopyCursor);
  // Makes a second call harmless, such as the static destructor's after an explicit one.
  DragCopyCursor = nullptr;
}

TFormSizeMove::TFormSizeMove(TComponent* owner) : TDialogForm(owner) {
  BorderStyle = TFormBorderStyle::bsNone;
  FormStyle = TFormStyle::fsStayOnTop;
  SetCaption("Boyut / Konum Ayarla");
  SetColor(kDialogColor);
  SetClientSize(515, 281);

  PanelTop = Place<TCaptionPanel>(this, this, "PanelTop", 0, 0, 515, 43);
  PanelTop->SetColor(kDialogColor);
  Image1 = Place<TImage>(this, PanelTop, "Image1", 8, 6, 32, 32);
  Image1->Picture().Assign(Icon("size_move_icon"));
  LblCaption = Place<TLabel>(this, PanelTop, "LblCaption", 48, 12, 0, 0);
  LblCaption->Font().SetName("Tahoma");
  LblCaption->Font().SetSize(12);  // 16 pixels
  LblCaption->Font().SetStyle(fsBold);
  LblCaption->Font().SetColor(clWhite);
  LblCaption->SetCaption("Boyut / Konum Ayarla");

  PanelXY = FieldsPanel(this, this, "PanelXY", 81);
  LeftPos = FieldLabel(this, PanelXY, "LeftPos", 14, "Sol Konum");
  TopPos = FieldLabel(this, PanelXY, "TopPos", 256, "Üst Konum");
  EditX = Field(this, PanelXY, "EditX", 39);
  EditY = Field(this, PanelXY, "EditY", 281);
  ClearButton(this, PanelXY, "Clear1", EditX);
  ClearButton(this, PanelXY, "Clear2", EditY);

  PanelSize = FieldsPanel(this, this, "PanelSize", 161);
  WSize = FieldLabel(this, PanelSize, "WSize", 14, "Genişlik");
  HSize = FieldLabel(this, PanelSize, "HSize", 256, "Yükseklik");
  EditW = Field(this, PanelSize, "EditW", 39);
  EditH = Field(this, PanelSize, "EditH", 281);
  ClearButton(this, PanelSize, "Clear3", EditW);
  ClearButton(this, PanelSize, "Clear4", EditH);

  PanelBtn = Place<TPanel>(this, this, "PanelBtn", 328, 246, 181, 32);
  PanelBtn->SetColor(kDialogColor);
  CancelBtn = Place<TButton>(this, PanelBtn, "CancelBtn", 9, 6, 75, 25);
  CancelBtn->SetCaption("Vazgeç");
  CancelBtn->Cancel = true;  // Escape, in the edits too
  CancelBtn->OnClick = [this](TObject*) { CancelBtnClick(); };
  ApplyBtn = Place<TButton>(this, PanelBtn, "ApplyBtn", 101, 6, 75, 25);
  ApplyBtn->SetCaption("Uygula");
  ApplyBtn->Default = true;  // Enter
  ApplyBtn->OnClick = [this](TObject*) { ApplyBtnClick(); };

  OnShow = [this](TObject*) { FormShow(); };
  // Comes after the controls are placed, because FormCreate looks the clear buttons up by name and
  // throws when one is absent.
  FormCreate();
}

void TFormSizeMove::FormCreate() {
  // Clears what an earlier dialog left, so closing this one without Apply counts as not applied.
  SizeMoveApplied = false;
  for (int i = 1; i <= 4; ++i) {
    // The cast gives null both for a missing name and for a component of another type.
    auto* button = dynamic_cast<TExAlphaControls*>(FindComponent("Clear" + std::to_string(i)));
    if (!button) throw std::runtime_error("Clear[" + std::to_string(i) + "] nesnesi bulunamadı.");
    button->SetImageSize({19, 19});
    button->SetImageOverSize({19, 19});
    // The edit is read from ControlFirst at the click. The static_cast relies on ClearButton
    // having stored a TEdit there.
    button->OnClick = [button](TObject*) {
      auto* edit = static_cast<TEdit*>(button->ControlFirst);
      edit->SetText("");
      edit->SetFocus();
    };
  }
}

void TFormSizeMove::FormShow() {
  // The focus has to start in a visible panel: EditX is hidden in fsmSize, and in the other two
  // modes it is shown.
  ActiveControl = FShowMode == TFormShowMode::fsmSize ? EditW : EditX;
  // Without a language code or a manager the captions set in the constructor stay.
  if (!IsBlank(LangCode) && LangManager) {
    ITranslationContainer* const containers[] = {PanelXY, PanelSize, PanelTop, PanelBtn};
    LangManager->AssignTranslationsToControls("FormSizeMove", containers);
  }
  // The window's own title (task switcher, a box's owner) says what its caption bar says.
  SetCaption(LblCaption->Caption());
}

void TFormSizeMove::SetShowMode(TFormShowMode mode) {
  FShowMode = mode;
  PanelXY->SetVisible(mode != TFormShowMode::fsmSize);
  PanelSize->SetVisible(mode != TFormShowMode::fsmXY);
  // Both panels keep the places given by the constructor.
  if (mode == TFormShowMode::fsmFull) return;
  TPanel* shown = mode == TFormShowMode::fsmSize ? PanelSize : PanelXY;
  // With a Height of 281, a caption metric of 23, the top panel 43 high at 0 and a panel of 52,
  // this is (281 - 23 - 43 - 52) / 2 + 0 + 43 = 124.
  shown->SetTop(SinglePanelTop(Height(), GetSystemMetrics(SM_CYCAPTION), PanelTop->Top(),
                               PanelTop->Height(), shown->Height()));
}

// Fill all four even when a panel is hidden: Apply reads every field, and the position rules add
// the hidden width and height. In an area 1920 wide, X 1600 with W 400 fails because 2000 is past
// the edge.
void TFormSizeMove::SetValues(int x, int y, int w, int h) {
  EditX->SetText(std::to_string(x));
  EditY->SetText(std::to_string(y));
  EditW->SetText(std::to_string(w));
  EditH->SetText(std::to_string(h));
}

void TFormSizeMove::CancelBtnClick() {
  SizeMoveApplied = false;
  FResultForm = {};
  Close();
}

void TFormSizeMove::ApplyBtnClick() {
  // An empty field reads as 0, which for a shown width or height brings up the message that it
  // must be greater than zero.
  const TResultForm values{SizeFieldValue(EditX->Text()), SizeFieldValue(EditY->Text()),
                           SizeFieldValue(EditW->Text()), SizeFieldValue(EditH->Text())};
  // The selection lives in the overlay, which covers the whole capture area.
  const std::vector<std::string> messages =
      SizeMoveMessages(FShowMode, values, CaptureAreaWidth, CaptureAreaHeight);
  if (messages.empty()) {
    // Set only now: a dialog closed after a failed Apply applies nothing.
    SizeMoveApplied = true;
    // Holds the hidden panel's values too, as they stood in its fields.
    FResultForm = values;
    Close();
    return;
  }
  // The form stays open with the typed text untouched, and one box lists every failed rule on its
  // own line.
  std::string text;
  for (const std::string& m : messages) text += (text.empty() ? "" : "\r\n") + m;
  // The form is the box's owner, which keeps the box above this stay-on-top window and blocks the
  // form until it is answered.
  MessageBoxW(Handle(), ToWide(text).c_str(), ToWide(WarningMsg).c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace qv
