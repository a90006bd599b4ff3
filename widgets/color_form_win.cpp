/*
 * Runs the picker around one source of truth, the panel's FullColor. Dragging, typing in a field
 * or using the classic dialog changes it, and the fields are rewritten from it. IsDragColor is
 * raised around those rewrites so that the fields' change handlers ignore them, while IsRgbCh and
 * IsHexCh spare the group the user is typing in. The panel's change event feeds the swatch and
 * FSelectedColor, which counts as the user's choice when IsExecute() is true.
 */
#include "widgets/color_form_win.h"

#include <commdlg.h>

#include <algorithm>

#include "platform/graphics/gdi_objects_win.h"

namespace qv {

namespace {

int RedOf(TColor c) {
  return static_cast<int>(c & 0xFF);
}
int GreenOf(TColor c) {
  return static_cast<int>(c >> 8 & 0xFF);
}
int BlueOf(TColor c) {
  return static_cast<int>(c >> 16 & 0xFF);
}

TLabel* PlaceLabel(TComponent* owner, TWinControl* parent, const char* name, int x, int y,
                   const char* caption) {
  auto* label = new TLabel(owner);
  label->SetName(name);
  label->SetParent(parent);
  label->SetLeft(x);
  label->SetTop(y);
  label->SetCaption(caption);
  return label;
}

}  // namespace

// --- TColorSwatch

TColorSwatch::TColorSwatch(TComponent* owner) : TControl(owner) {
  FWidth = 68;
  FHeight = 78;
}

void TColorSwatch::SetNewColor(TColor color) {
  FNewColor = color;
  Invalidate();
}

void TColorSwatch::SetOldColor(TColor color) {
  FOldColor = color;
  Invalidate();
}

void TColorSwatch::PaintControl(HDC dc) {
  RECT frame{0, 0, Width(), Height()};
  // BF_ADJUST shrinks frame to the area inside the edge, so the halves are measured there; an odd
  // height gives the lower one the extra row.
  DrawEdge(dc, &frame, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  const int half = (frame.bottom - frame.top) / 2;
  const RECT upper{frame.left, frame.top, frame.right, frame.top + half};
  const RECT lower{frame.left, frame.top + half, frame.right, frame.bottom};
  TBrushHandle fresh(CreateSolidBrush(ColorToRGB(FNewColor)));
  TBrushHandle old(CreateSolidBrush(ColorToRGB(FOldColor)));
  FillRect(dc, &upper, fresh.Get());
  FillRect(dc, &lower, old.Get());
}

// --- TColorField

void TColorField::WndProc(TMessage& message) {
  // A click that brings the focus raises WM_SETFOCUS inside the button-down handling, which then
  // places the caret and would undo a selection made there, so selecting waits for the button's
  // release. A click in a field already focused leaves the flag false and just places the caret.
  const UINT msg = message.Msg;
  // The system's edit takes the focus inside its own button-down handling.
  if (msg == WM_LBUTTONDOWN) FFocusedByClick = GetFocus() != Handle();
  TEdit::WndProc(message);
  if (msg == WM_SETFOCUS && !FFocusedByClick) {
    SendMessageW(Handle(), EM_SETSEL, 0, -1);
  } else if (msg == WM_LBUTTONUP && FFocusedByClick) {
    FFocusedByClick = false;
    // The click placed the caret; a part the user dragged over stays selected.
    DWORD start = 0, end = 0;
    SendMessageW(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    if (start == end) SendMessageW(Handle(), EM_SETSEL, 0, -1);
  }
}

// --- TColorForm

TColorForm::TColorForm(TComponent* owner) : TDialogForm(owner) {
  FormStyle = TFormStyle::fsStayOnTop;
  SetCaption("Renk Seçin");
  SetColor(clWhite);
  SetClientSize(476, 296);

  ColorBox = Place<TFullColorPanel>(this, this, "ColorBox", 10, 16, 330, 233);
  JvFullColorTrackBar2 =
      Place<TFullColorTrackBar>(this, this, "JvFullColorTrackBar2", 336, 16, 30, 233);
  ColorBox->SetTrackBar(JvFullColorTrackBar2);
  LblNew = PlaceLabel(this, this, "LblNew", 428, 16, "Yeni");
  LblOld = PlaceLabel(this, this, "LblOld", 428, 121, "Eski");
  OldNewColor = Place<TColorSwatch>(this, this, "OldNewColor", 403, 38, 68, 78);

  RgbPanel = Place<TPanel>(this, this, "RgbPanel", 387, 143, 86, 110);
  RgbPanel->SetColor(clWhite);
  // Edit and Label are references to the form's members, so the loop below fills R, LblR and the
  // rest.
  const struct {
    TEdit*& Edit;
    TLabel*& Label;
    const char* Name;
    const char* LabelName;
    const char* Caption;
    int MaxLength;
  } fields[] = {{R, LblR, "R", "LblR", "R:", 3},
                {G, LblG, "G", "LblG", "G:", 3},
                {B, LblB, "B", "LblB", "B:", 3},
                {hexval, LblHex, "hexval", "LblHex", "#", 6}};
  int top = 4;
  for (const auto& f : fields) {
    f.Label = PlaceLabel(this, RgbPanel, f.LabelName, 6, top + 4, f.Caption);
    f.Edit = Place<TColorField>(this, RgbPanel, f.Name, 24, top, f.MaxLength == 6 ? 58 : 40, 21);
    f.Edit->SetMaxLength(f.MaxLength);
    // Rows start at 4, 31, 58 and 85; the last field ends at 106 of the panel's 110.
    top += 27;
  }
  // Connected once the fields exist, because RGBChange reads R, G and B together and rewrites
  // hexval.
  for (TEdit* e : {R, G, B}) {
    e->SetNumbersOnly(true);
    e->OnChange = [this](TObject* sender) { RGBChange(sender); };
  }
  hexval->OnChange = [this](TObject* sender) { hexvalChange(sender); };

  BtnOK = Place<TButton>(this, this, "BtnOK", 10, 265, 75, 25);
  BtnOK->SetCaption("Tamam");
  BtnOK->Default = true;
  BtnOK->OnClick = [this](TObject* sender) { BtnOKClick(sender); };
  BtnCancel = Place<TButton>(this, this, "BtnCancel", 91, 265, 75, 25);
  BtnCancel->SetCaption("Vazgeç");
  BtnCancel->Cancel = true;
  BtnCancel->OnClick = [this](TObject* sender) { Button2Click(sender); };
  BtnClassicSelector = Place<TButton>(this, this, "BtnClassicSelector", 172, 265, 83, 25);
  BtnClassicSelector->SetCaption("Klasik Seçici");
  BtnClassicSelector->OnClick = [this](TObject* sender) { BtnClassicSelectorClick(sender); };
  ActiveControl = R;

  ColorBox->OnColorChange = [this](TObject* sender) { ColorBoxColorChange(sender); };
  // The bar shares the panel's drag handlers, so moving either one refreshes the fields.
  for (TControl* c : std::initializer_list<TControl*>{ColorBox, JvFullColorTrackBar2}) {
    c->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      ColorBoxMouseDown(s, b, sh, x, y);
    };
    c->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) {
      ColorBoxMouseMove(s, sh, x, y);
    };
    c->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      ColorBoxMouseUp(s, b, sh, x, y);
    };
  }
  ColorBox->SetFullColor(StartColor);
  FormCreate();
}

void TColorForm::FormCreate() {
  FIsExecute = false;
  UpdateColorEditsWhileDragging();
  // Called directly, so the swatch and FSelectedColor match the panel whether or not SetFullColor
  // raised its event.
  ColorBoxColorChange(ColorBox);
}

void TColorForm::SetStartColor(TColor color) {
  ColorBox->SetFullColor(color);
  UpdateColorEditsWhileDragging();
  ColorBoxColorChange(ColorBox);
}

void TColorForm::SetOldColor(TColor value) {
  FOldColor = value;
  OldNewColor->SetOldColor(value);
}

// Needs IsDragColor true, or a SetText here could run a change handler that feeds half-updated
// fields back to the panel. IsRgbCh or IsHexCh leaves its group as typed, for one call: otherwise
// "007" would turn into "7" while the user is typing.
void TColorForm::UpdateColorEdits() {
  const TColor c = ColorBox->FullColor();
  if (!IsRgbCh) {
    R->SetText(std::to_string(RedOf(c)));
    G->SetText(std::to_string(GreenOf(c)));
    B->SetText(std::to_string(BlueOf(c)));
  }
  if (!IsHexCh) hexval->SetText(ColorToHex(c));
  IsRgbCh = false;
  IsHexCh = false;
}

void TColorForm::UpdateColorEditsWhileDragging() {
  const bool dragging = IsDragColor;
  IsDragColor = true;
  UpdateColorEdits();
  // Restores the earlier value rather than false, so that a drag under way keeps its flag.
  IsDragColor = dragging;
}

void TColorForm::ColorBoxColorChange(TObject*) {
  OldNewColor->SetNewColor(ColorBox->FullColor());
  FSelectedColor = ColorBox->FullColor();
}

void TColorForm::ColorBoxMouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != TMouseButton::mbLeft) return;
  IsDragColor = true;
  // A press on the bar alone changes the colour too: the fields show it at once.
  UpdateColorEdits();
}

void TColorForm::ColorBoxMouseMove(TObject*, TShiftState, int, int) {
  if (IsDragColor) UpdateColorEdits();
}

void TColorForm::ColorBoxMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  IsDragColor = false;
}

void TColorForm::RGBChange(TObject* sender) {
  auto* field = static_cast<TEdit*>(sender);
  // Typing 300 gives 255 with the caret behind it. The nested run works from the same fields, so
  // the rest of this run repeats it with the same result.
  if (RgbFieldOverLimit(field->Text())) {
    field->SetText("255");  // changes the colour through this handler again
    SendMessageW(field->Handle(), EM_SETSEL, 3, 3);
  }
  if (IsDragColor) return;
  const auto channel = [](TEdit* e) { return std::clamp(RgbFieldValue(e->Text()), 0, 255); };
  // Red goes in the low byte: 255, 128, 0 packs to 0x0080FF, and hexval then shows FF8000. An
  // empty field counts as 0.
  ColorBox->SetFullColor(static_cast<TColor>(channel(R) | channel(G) << 8 | channel(B) << 16));
  // Set right before the update that consumes it, so hexval alone is rewritten.
  IsRgbCh = true;
  UpdateColorEditsWhileDragging();
}

void TColorForm::hexvalChange(TObject*) {
  if (IsDragColor) return;
  // Half-typed text counts at once: "FF" makes red 255 and the others 0, while hexval stays as
  // typed.
  ColorBox->SetFullColor(HexToColor(hexval->Text()));
  IsHexCh = true;
  UpdateColorEditsWhileDragging();
}

void TColorForm::BtnClassicSelectorClick(TObject*) {
  // Static, so the custom colours defined in the system dialog last until the program ends, across
  // forms.
  static COLORREF customColors[16] = {};
  CHOOSECOLORW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = Handle();
  dialog.rgbResult = ColorBox->FullColor();
  dialog.lpCustColors = customColors;
  dialog.Flags = CC_FULLOPEN | CC_RGBINIT;
  // Cancel returns 0 and leaves the colour alone. After OK no typing flag is raised, so all four
  // fields are rewritten.
  if (!ChooseColorW(&dialog)) return;
  ColorBox->SetFullColor(dialog.rgbResult);
  UpdateColorEditsWhileDragging();
}

void TColorForm::BtnOKClick(TObject*) {
  FIsExecute = true;
  Close();
}

// FSelectedColor keeps the last colour shown even on cancel, so IsExecute() has to be checked
// before using it.
void TColorForm::Button2Click(TObject*) {
  FIsExecute = false;
  Close();
}

}  // namespace qv
