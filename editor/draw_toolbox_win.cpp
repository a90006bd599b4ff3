/*
 * Creates the tool box's controls on a form, places them by ToolboxLayout and turns clicks into
 * callbacks, each tested for being set before it is called. A tool button reports through OnButton
 * and does not move the mark itself; MarkTool does that. The controls are owned by the form while
 * their handlers point back to this object, so it must live as long as they can fire. FTool and
 * FLineWidth remember the current choices, which lets ArrangeToolbox put the marks back after a
 * new layout.
 */
#include "editor/draw_toolbox_win.h"

#include <stdexcept>
#include <utility>

#include "app/message_texts.h"
#include "platform/ui/message_handlers.h"
#include "resources/icons/icons.h"
#include "widgets/qz_color_selector_win.h"

namespace qv {

namespace {

constexpr TColor kBoxColor = 0x1F1F1F, kOverColor = 0x3A3A3A, kMarkColor = 0x00A5FF;
// MarkerWidths is filled from this list by index, so the two must have the same length. The panel
// made for them is 162 high, six rows of 27.
constexpr int kMarkerSizes[] = {13, 15, 17, 19, 22, 25};

void Place(TControl* c, const TRect& r) {
  c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// Bounds may be empty for a panel that ArrangeToolbox places later.
TPanel* NewPanel(TComponent* owner, TWinControl* parent, const char* name, TRect bounds) {
  auto* panel = new TPanel(owner);
  panel->SetName(name);
  panel->SetColor(kBoxColor);
  panel->SetParent(parent);
  panel->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  return panel;
}

void StyleButton(TExAlphaControls* b, TWinControl* parent, const std::string& name, TRect bounds,
                 const std::string& caption, TColor color) {
  b->SetName(name);
  b->SetParent(parent);
  b->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  b->SetLeaveColor(color);
  b->SetEndLeaveColor(color);
  // Just a button in the box's own colour lights up under the mouse. Others, such as the white
  // line bars and the tool marks, keep one colour.
  b->SetEnterColor(color == kBoxColor ? kOverColor : color);
  b->SetEndEnterColor(color == kBoxColor ? kOverColor : color);
  b->SetCaptionColor(clWhite);
  b->SetFontName("Arial");
  b->SetCaptionSize(12);
  b->SetCaptionAlign(TCaptionAlign::caCenter);
  b->SetCaption(caption);
}

TExAlphaControls* NewButton(TComponent* owner, TWinControl* parent, const std::string& name,
                            TRect bounds, const std::string& caption, TColor color = kBoxColor) {
  auto* b = new TExAlphaControls(owner);
  StyleButton(b, parent, name, bounds, caption, color);
  return b;
}

// Light on the dark box, full white under the mouse (a hovered button draws only its
// hover picture).
void SetIcon(TExAlphaControls* button, const char* name) {
  // A missing icon ends the construction of the tool box with an exception that names it.
  const auto bytes = IconPng(name);
  if (bytes.empty()) throw std::runtime_error(std::string("Icon missing: ") + name);
  TPicture picture;
  picture.LoadFromBytes(bytes);
  button->SetImage(picture);
  button->SetImageOver(picture);
  button->SetShowImageOver(true);
  button->SetOpacityImage(210);
  button->SetOpacityImageOver(255);
  button->SetImageAlign(TImageAlign::iaCenterCenter);
}

// The image button whose hint shows beside it rather than under the mouse.
class TSideHintButton : public TExAlphaControls {
 public:
  TSideHintButton(TComponent* owner, THintWindow& hint) : TExAlphaControls(owner), FHint(hint) {}
  // The hint window must outlive the button. It is told here to let go of this control, because
  // the hover callback below holds its address.
  ~TSideHintButton() override { FHint.ControlGone(*this); }

  void MouseEnter() override {
    TExAlphaControls::MouseEnter();
    // The callback is given the hint's size and answers in screen coordinates, worked out from
    // where the button is at that moment. A 60 by 40 button at screen (0, 80) puts the hint at x
    // 60 and y 80 + (40 - 20) / 2 = 90.
    FHint.HoverStart(*this, [this](TSize hint) {
      const TPoint at = ClientToScreen({0, 0});
      return ToolHintBounds(TRect::Bounds(at.X, at.Y, Width(), Height()), hint.cx);
    });
  }
  void MouseLeave() override {
    FHint.CancelHint();
    TExAlphaControls::MouseLeave();
  }
  // The hint goes before the press is handled, so it does not linger over whatever the click
  // opens.
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override {
    FHint.CancelHint();
    TExAlphaControls::MouseDown(button, shift, x, y);
  }

 private:
  THintWindow& FHint;
};

}  // namespace

// The height is the monitor height the layout is computed from. Most controls are made with empty
// bounds and get their places in the final ArrangeToolbox call.
TDrawToolbox::TDrawToolbox(TForm& form, int height) {
  const auto& specs = ToolButtons();
  // Made in place by ArrangeToolbox at the end. Made first, so that the form destroys it after the
  // buttons that use it.
  ToolHint = new THintWindow(&form);
  DrawToolbox = NewPanel(&form, &form, "DrawToolbox", TRect::Bounds(-1, 0, 60, height));
  PanelTools = NewPanel(&form, DrawToolbox, "PanelTools", {});
  ActiveSymbol =
      NewButton(&form, PanelTools, "ActiveSymbol", TRect::Bounds(0, 0, 8, 8), "", kMarkColor);
  for (size_t i = 0; i < specs.size(); ++i) {
    auto* b = new TSideHintButton(&form, *ToolHint);
    StyleButton(b, PanelTools, specs[i].Name, {}, "", kBoxColor);
    SetIcon(b, specs[i].Icon);
    b->Hint = specs[i].Hint;
    b->ShowHint = true;
    // The index is captured by value, and OnButton is looked up at the click, so the callback can
    // be set after construction.
    b->OnClick = [this, i](TObject*) {
      if (OnButton) OnButton(ToolButtons()[i]);
    };
    ToolButton[i] = b;
  }
  // ActiveSymbol was made before the buttons and shares their parent, so it has to be raised above
  // them.
  ActiveSymbol->BringToFront();
  // A right click on the marker offers its widths, on the numbers the numbering;
  // their corner marks say so, and are part of their buttons.
  ToolButton[kMarkerButton]->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int,
                                                int) {
    if (button == TMouseButton::mbRight) ShowMarkerWidths();
  };
  ToolButton[kNumbersButton]->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, int,
                                                 int) {
    if (button == TMouseButton::mbRight) ShowNumbersMenu();
  };
  // Must come after the loop above, since NewCorner takes the button it belongs to from
  // ToolButton.
  CornerMarker = NewCorner(form, "CornerMarker", kMarkerButton, [this] { ShowMarkerWidths(); });
  CornerNumbers = NewCorner(form, "CornerNumbers", kNumbersButton, [this] { ShowNumbersMenu(); });

  ColorPanel = NewPanel(&form, DrawToolbox, "ColorPanel", {});
  SecondColor = NewButton(&form, ColorPanel, "SecondColor", {}, "");
  FirstColor = NewButton(&form, ColorPanel, "FirstColor", {}, "");
  ChangeColor = NewButton(&form, ColorPanel, "ChangeColor", {}, "\xE2\x86\x94");
  ChangeColor->SetCaptionSize(9);
  ChangeColor->OnClick = [this](TObject*) {
    // The first colour is saved before it is overwritten. With red and black, FirstColor becomes
    // black and SecondColor gets the saved red.
    const uint32_t first = SwatchColor(FirstColor);
    FillColorSwatch(FirstColor, SwatchColor(SecondColor));
    FillColorSwatch(SecondColor, first);
  };
  for (TExAlphaControls* swatch : {FirstColor, SecondColor})
    swatch->OnClick = [this, swatch](TObject*) { PickSwatchColor(swatch); };
  FillColorSwatch(FirstColor, 0x0000FF);   // red
  FillColorSwatch(SecondColor, 0x000000);  // black

  PanelLine = NewPanel(&form, DrawToolbox, "PanelLine", {});
  // Made before the rows so that it lies behind them; SelectLineWidth moves it to the chosen row.
  SelectedColor = NewButton(&form, PanelLine, "SelectedColor", {}, "", kOverColor);
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i + 1);
    LineWidthPnl[i] = NewButton(&form, PanelLine, "LineWidthPnl" + n, {}, "");
    LineWidthPnl[i]->SetOpacity(0);  // the frame behind shows through
    LineWidth[i] = NewButton(&form, PanelLine, "LineWidth" + n, {}, "", clWhite);
    // The bar covers part of its row, so both get the same handler. Index i stands for a width of
    // i + 1 pixels.
    for (TExAlphaControls* c : {LineWidthPnl[i], LineWidth[i]})
      c->OnClick = [this, i](TObject*) { SelectLineWidth(i + 1); };
  }

  // A child of the form and not of the tool box, because it opens at the cursor and, at 122
  // pixels, is wider than the box in every layout.
  MarkerSelect = NewPanel(&form, &form, "MarkerSelect", TRect::Bounds(0, 0, 122, 162));
  MarkerSelect->Hide();
  for (size_t i = 0; i < MarkerWidths.size(); ++i) {
    const std::string n = std::to_string(kMarkerSizes[i]);
    MarkerWidths[i] = NewButton(&form, MarkerSelect, "M" + n,
                                TRect::Bounds(0, static_cast<int>(i) * 27, 122, 27), n);
    const int width = kMarkerSizes[i];
    MarkerWidths[i]->OnClick = [this, width](TObject*) { SelectMarkerWidth(width); };
  }
  ActiveSymbolPen =
      NewButton(&form, MarkerSelect, "ActiveSymbolPen", TRect::Bounds(0, 0, 8, 8), "", kMarkColor);

  PopupNumbers = new TPopupMenu(&form);
  PopupNumbers->SetName("PopupNumbers");
  auto* reset = new TMenuItem(&form);
  reset->SetName("BtnResetSequence");
  reset->Caption = "Numarayı Sıfırla";
  reset->OnClick = [this](TObject*) {
    if (OnResetSequence) OnResetSequence();
  };
  PopupNumbers->Items().Add(reset);

  // A press anywhere closes the marker widths.
  AddMessageHandlers({MessageEventOf(this, &TDrawToolbox::OnMessage)});
  // Comes last, as it needs all the controls above to exist.
  ArrangeToolbox(height);
}

// Takes back the registration made in the constructor; otherwise a later message would reach
// OnMessage on a destroyed object. The controls are left to the form.
TDrawToolbox::~TDrawToolbox() {
  RemoveMessageHandler(TMessageEvent{this, {}});
}

// Makes a small mark that behaves as part of its tool button. A click reports the same button, a
// right click runs rightClick, and hover is passed to the button, so its hover look and side hint
// also work over the mark.
TExAlphaControls* TDrawToolbox::NewCorner(TForm& form, const char* name, size_t button,
                                          std::function<void()> rightClick) {
  auto* mark = NewButton(&form, PanelTools, name, TRect::Bounds(0, 0, 10, 10), "");
  const auto bytes = IconPng("tool_corner");
  if (bytes.empty()) throw std::runtime_error("Icon missing: tool_corner");
  TPicture picture;
  picture.LoadFromBytes(bytes);
  mark->SetImage(picture);
  mark->SetImageAlign(TImageAlign::iaCenterCenter);
  TExAlphaControls* target = ToolButton[button];
  mark->OnClick = [this, button](TObject*) {
    if (OnButton) OnButton(ToolButtons()[button]);
  };
  mark->OnMouseUp = [rightClick](TObject*, TMouseButton b, TShiftState, int, int) {
    if (b == TMouseButton::mbRight) rightClick();
  };
  mark->OnMouseEnter = [target](TObject*) { target->MouseEnter(); };
  mark->OnMouseLeave = [target](TObject*) { target->MouseLeave(); };
  return mark;
}

// Reports the marker button first, as a left click would, then opens the widths at the cursor.
// MarkerSelect is a child control, so the screen position is converted to its parent's client
// coordinates.
void TDrawToolbox::ShowMarkerWidths() {
  if (OnButton) OnButton(ToolButtons()[kMarkerButton]);
  POINT p;
  GetCursorPos(&p);
  const TPoint at = MarkerSelect->Parent()->ScreenToClient({p.x, p.y});
  MarkerSelect->SetBounds(at.X, at.Y, MarkerSelect->Width(), MarkerSelect->Height());
  MarkerSelect->Show();
  MarkerSelect->BringToFront();
}

// Reports the numbers button first, like the marker's list. The menu takes screen coordinates, so
// the cursor position needs no conversion.
void TDrawToolbox::ShowNumbersMenu() {
  if (OnButton) OnButton(ToolButtons()[kNumbersButton]);
  POINT p;
  GetCursorPos(&p);
  PopupNumbers->Popup(p.x, p.y);
}

// Sees messages for other windows too, and acts on a left press while the widths are showing. A
// press sent to the panel's own window leaves it open; SelectMarkerWidth hides it once a width is
// chosen.
void TDrawToolbox::OnMessage(TMsg& msg, bool&) {
  if (msg.Message != WM_LBUTTONDOWN || !MarkerSelect->Visible()) return;
  if (reinterpret_cast<HWND>(msg.Hwnd) == MarkerSelect->Handle()) return;
  MarkerSelect->Hide();
}

// Moves the mark without calling OnButton, so it can be used to show a tool chosen elsewhere. A
// tool with no button leaves the mark where it was, though FTool still changes.
void TDrawToolbox::MarkTool(TEnumDrawingControl tool) {
  FTool = tool;
  const auto& specs = ToolButtons();
  for (size_t i = 0; i < specs.size(); ++i) {
    if (specs[i].Action != TToolAction::taTool || specs[i].Tool != tool) continue;
    // For a 60 pixel wide button at (0, 40) and the 8 pixel mark, this gives x 60 - 8 - 2 = 50 and
    // y 42.
    const TPoint at = ActiveSymbolPos(ToolButton[i]->BoundsRect(), ActiveSymbol->Width());
    ActiveSymbol->SetBounds(at.X, at.Y, ActiveSymbol->Width(), ActiveSymbol->Height());
    ActiveSymbol->Show();
    ActiveSymbol->BringToFront();
    return;
  }
}

// The width must be 1 to 5, because width - 1 indexes the rows. The field and the frame are
// updated before the callback runs.
void TDrawToolbox::SelectLineWidth(int width) {
  FLineWidth = width;
  const TRect row = LineWidthPnl[width - 1]->BoundsRect();
  SelectedColor->SetBounds(row.Left, row.Top, row.Width(), row.Height());
  if (OnLineWidth) OnLineWidth(width);
}

// A width that is not in the list moves no mark, but the panel is still hidden and the callback
// still gets the width.
void TDrawToolbox::SelectMarkerWidth(int width) {
  for (size_t i = 0; i < MarkerWidths.size(); ++i) {
    if (kMarkerSizes[i] != width) continue;
    const TRect item = MarkerWidths[i]->BoundsRect();
    // The mark sits 2 pixels from the right edge, centred in height. For 17, the third row, that
    // is x 122 - 8 - 2 = 112 and y 54 + (27 - 8) / 2 = 63.
    ActiveSymbolPen->SetBounds(item.Right - ActiveSymbolPen->Width() - 2,
                               item.Top + (item.Height() - ActiveSymbolPen->Height()) / 2,
                               ActiveSymbolPen->Width(), ActiveSymbolPen->Height());
    ActiveSymbolPen->BringToFront();
  }
  MarkerSelect->Hide();
  if (OnMarkerWidth) OnMarkerWidth(width);
}

// All four colours are set alike so that the swatch does not change under the mouse. Tag holds the
// colour that SwatchColor reads back, so a swatch should be recoloured through this method alone.
void TDrawToolbox::FillColorSwatch(TExAlphaControls* swatch, uint32_t color) {
  swatch->SetLeaveColor(color);
  swatch->SetEndLeaveColor(color);
  swatch->SetEnterColor(color);
  swatch->SetEndEnterColor(color);
  swatch->Tag = color;
  swatch->Invalidate();
}

// Makes a fresh picker for each use, starting from the swatch's colour. A cancel leaves the swatch
// as it was.
void TDrawToolbox::PickSwatchColor(TExAlphaControls* swatch) {
  TQzColorSelector selector;
  selector.SetOldColor(SwatchColor(swatch));
  selector.SetLangValues(ColorLangTexts);
  if (selector.Execute()) FillColorSwatch(swatch, selector.Color());
}

uint32_t TDrawToolbox::SwatchColor(const TExAlphaControls* swatch) const {
  return static_cast<uint32_t>(swatch->Tag);
}

// Can be called again for another monitor height. The buttons are placed before MarkTool runs,
// because it reads their bounds to position the mark.
void TDrawToolbox::ArrangeToolbox(int monitorHeight) {
  const TToolboxLayout l = ToolboxLayout(monitorHeight);
  DrawToolbox->SetWidth(l.Width);
  Place(PanelTools, l.PanelTools);
  for (size_t i = 0; i < ToolButton.size(); ++i) Place(ToolButton[i], l.ToolButton[i]);
  for (auto [mark, button] :
       {std::pair{CornerMarker, kMarkerButton}, {CornerNumbers, kNumbersButton}}) {
    // A 10 by 10 mark on a 60 by 40 button at (0, 40) lands at x 60 - 10 - 2 = 48 and y 40 + 40 -
    // 10 - 2 = 68.
    const TPoint at = CornerMarkPos(l.ToolButton[button], mark->Width(), mark->Height());
    mark->SetBounds(at.X, at.Y, mark->Width(), mark->Height());
    mark->BringToFront();
  }
  Place(ColorPanel, l.ColorPanel);
  Place(FirstColor, l.FirstColor);
  Place(SecondColor, l.SecondColor);
  Place(ChangeColor, l.ChangeColor);
  Place(PanelLine, l.PanelLine);
  for (size_t i = 0; i < LineWidth.size(); ++i) {
    Place(LineWidthPnl[i], l.LineWidthPnl[i]);
    Place(LineWidth[i], l.LineWidth[i]);
  }
  // Puts the frame back on the current width's row without calling OnLineWidth, since the choice
  // itself has not changed.
  Place(SelectedColor, l.LineWidthPnl[FLineWidth - 1]);
  MarkTool(FTool);
}

}  // namespace qv
