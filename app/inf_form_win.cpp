/*
 * Builds a borderless 424 by 160 notice wholly in code and fills its list one line at a time. The
 * constructor lays out the caption strip, the one-pixel borders and the scroll box; AddItem then
 * stacks a wrapped label and a bullet below whatever labels are already there. Showing the form
 * moves it to the taskbar and hides the application's window. The close button goes through Close
 * to FormClose, which hands the main form role back before the form is freed, and the destructor
 * then clears the global pointer.
 */
#include "app/inf_form_win.h"

#include <algorithm>
#include <stdexcept>

#include "app/shell_operations_win.h"
#include "platform/graphics/gdi_objects_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/form_helpers_win.h"
#include "resources/icons/icons.h"

namespace qv {

TInfForm* InfForm = nullptr;

namespace {

constexpr TColor kCaptionColor = 0x4D4D4D;
constexpr TColor kCaptionBorderColor = 0x333333;
constexpr TColor kBorderColor = 0x4D4D4D;

// Throws when the icon has no bytes, so a notice lacking one of its pictures fails in its
// constructor instead of showing a gap.
void LoadIcon(TPicture& picture, const char* name) {
  const auto bytes = IconPng(name);
  if (bytes.empty()) throw std::runtime_error(std::string("Icon missing: ") + name);
  picture.LoadFromBytes(bytes);
}

// A plain strip made from a button-like control: the same colour goes to its leave, enter and down
// settings, so the mouse does not change how it looks.
TExAlphaControls* Line(TComponent* owner, TWinControl* parent, const char* name, TColor color,
                       int left, int top, int width, int height) {
  auto* line = new TExAlphaControls(owner);
  line->SetName(name);
  line->SetParent(parent);
  line->SetBounds(left, top, width, height);
  line->SetLeaveColor(color);
  line->SetEndLeaveColor(color);
  line->SetEnterColor(color);
  line->SetEndEnterColor(color);
  line->SetDownColor(color);
  return line;
}

// A line of the list, its words wrapped within the room the box leaves it: a long
// hotkey's text ("Ctrl + Shift + Alt + Win + Scroll Lock") would run past the edge.
class TNoticeLine : public TLabel {
 public:
  // The width is fixed here and only the height follows the text. Automatic sizing is off so that
  // it does not compete with Fit.
  TNoticeLine(TComponent* owner, int width) : TLabel(owner) {
    SetAutoSize(false);
    SetWidth(width);
  }

 protected:
  void TextChanged() override {
    // Fitted before the base class hears of the change, so that it already finds the new height.
    Fit();
    TLabel::TextChanged();
  }
  void FontChanged() override {
    // The cached handle belongs to the old font; Fit would measure with it if it were not dropped
    // first.
    FFontHandle.Reset();
    Fit();
    TLabel::FontChanged();
  }
  void PaintControl(HDC dc) override {
    TSelectObject font(dc, FontHandle());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(Font().Color()));
    const std::wstring text = ToWide(Caption());
    RECT box{0, 0, Width(), Height()};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, kFormat);
  }

 private:
  // Shared by Fit and PaintControl: with different flags the painted text could break at other
  // places than the measured one and lose its last line.
  static constexpr UINT kFormat = DT_WORDBREAK | DT_EXPANDTABS;

  HFONT FontHandle() {
    if (!FFontHandle) FFontHandle = CreateFontHandle(Font());
    return FFontHandle.Get();
  }
  void Fit() {
    TWindowDC screen;
    TSelectObject font(screen.Get(), FontHandle());
    // An empty caption is measured as one space, which keeps the label a text line high.
    const std::wstring text = ToWide(Caption().empty() ? " " : Caption());
    // The calculation keeps this width and moves the bottom down to the last wrapped line, so only
    // the bottom is read back.
    RECT r{0, 0, Width(), 0};
    DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | kFormat);
    SetHeight(r.bottom);
  }

  TFontHandle FFontHandle;
};

}  // namespace

TInfForm::TInfForm(TComponent* owner) : TForm(owner) {
  SetName("InfForm");
  BorderStyle = TFormBorderStyle::bsNone;
  FormStyle = TFormStyle::fsStayOnTop;
  SetBounds(0, 0, 424, 160);
  SetColor(clWhite);
  SetCaption("InfForm");
  OnShow = [this](TObject* sender) { FormShow(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };

  Pnl_MainContainer = new TPanel(this);
  Pnl_MainContainer->SetName("Pnl_MainContainer");
  Pnl_MainContainer->SetParent(this);
  Pnl_MainContainer->SetBounds(0, 0, 424, 160);
  Pnl_MainContainer->SetColor(clWhite);

  Pnl_Caption = new TPanel(this);
  Pnl_Caption->SetName("Pnl_Caption");
  Pnl_Caption->SetParent(Pnl_MainContainer);
  Pnl_Caption->SetBounds(0, 0, 424, 41);
  Pnl_Caption->SetColor(kCaptionColor);

  Img_CaptionIcon = new TImage(this);
  Img_CaptionIcon->SetName("Img_CaptionIcon");
  Img_CaptionIcon->SetParent(Pnl_Caption);
  Img_CaptionIcon->SetBounds(17, 5, 32, 32);
  LoadIcon(Img_CaptionIcon->Picture(), "inf_icon");

  Label_Caption = new TLabel(this);
  Label_Caption->SetName("Label_Caption");
  Label_Caption->SetParent(Pnl_Caption);
  Label_Caption->Font().SetName("Arial Rounded MT Bold");
  Label_Caption->Font().SetSize(11);  // 15 px
  Label_Caption->Font().SetColor(clWhite);
  Label_Caption->SetBounds(59, 12, 0, 0);
  Label_Caption->SetCaption("Quenvarlix");

  BtnClose = new TExAlphaControls(this);
  BtnClose->SetName("BtnClose");
  BtnClose->SetParent(Pnl_Caption);
  BtnClose->SetBounds(401, 7, 16, 16);
  BtnClose->SetCursor(TCursor::crHandPoint);
  BtnClose->SetTransparentNormal(true);
  BtnClose->SetTransparentOver(true);
  BtnClose->SetShowImageOver(true);
  TPicture picture;
  LoadIcon(picture, "inf_close_normal");
  BtnClose->SetImage(picture);
  LoadIcon(picture, "inf_close_over");
  BtnClose->SetImageOver(picture);
  BtnClose->OnClick = [this](TObject* sender) { BtnCloseClick(sender); };

  Border_LeftCaption =
      Line(this, Pnl_Caption, "Border_LeftCaption", kCaptionBorderColor, 0, 0, 1, 41);
  Border_RightCaption =
      Line(this, Pnl_Caption, "Border_RightCaption", kCaptionBorderColor, 423, 0, 1, 41);
  Border_Top = Line(this, Pnl_Caption, "Border_Top", kCaptionBorderColor, 0, 0, 424, 1);
  // The side lines start under the 41 pixel caption and run to the lower edge: 41 + 119 = 160.
  Border_Left = Line(this, Pnl_MainContainer, "Border_Left", kBorderColor, 0, 41, 1, 119);
  Border_Right = Line(this, Pnl_MainContainer, "Border_Right", kBorderColor, 423, 41, 1, 119);
  Border_Bottom = Line(this, Pnl_MainContainer, "Border_Bottom", kBorderColor, 0, 159, 424, 1);

  // Fills what the caption and the borders leave.
  ItemBox = new TScrollBox(this);
  ItemBox->SetName("ItemBox");
  ItemBox->SetParent(Pnl_MainContainer);
  // Width 422 is 424 less the two side borders; height 118 is 160 less the caption's 41 and the
  // bottom border's 1.
  ItemBox->SetBounds(1, 41, 422, 118);
  ItemBox->SetColor(clWhite);
  ItemBox->Tracking = true;

  CircleImg = new TImage(this);
  CircleImg->SetName("CircleImg");
  // Never shown itself: it only holds the picture that AddItem gives to each bullet.
  CircleImg->SetVisible(false);
  CircleImg->SetParent(ItemBox);
  CircleImg->SetAutoSize(true);
  CircleImg->SetBounds(4, 4, 8, 8);
  LoadIcon(CircleImg->Picture(), "inf_bullet");
}

TInfForm::~TInfForm() {
  // A newer notice may already have taken the pointer, and that one must stay.
  if (InfForm == this) InfForm = nullptr;
}

void TInfForm::CreateParams(TCreateParams& params) {
  // The base goes first, because the style below is built on the bits it sets.
  TForm::CreateParams(params);
  // No taskbar button, never the focus, above the other windows.
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  params.Parent = GetDesktopWindow();
}

void TInfForm::AddItem(const std::string& str) {
  int bottom = 0;
  for (size_t i = 0; i < ItemBox->ControlCount(); ++i) {
    const TControl* c = ItemBox->Controls(i);
    // Only labels count, not bullets. A wrapped label counts with its full height, so the next
    // line clears it.
    if (dynamic_cast<const TLabel*>(c)) bottom = std::max(bottom, c->Top() + c->Height());
  }
  // Clear of the scroll bar that a long list brings.
  auto* label =
      new TNoticeLine(ItemBox, ItemBox->Width() - 20 - GetSystemMetrics(SM_CXVSCROLL) - 4);
  // The first line gets top 7; below a line at 7 that is 30 high, the next one goes to 44. The
  // height passed here is provisional, since setting the caption fits it.
  label->SetBounds(20, bottom + 7, label->Width(), label->Height());
  label->SetCaption(str);
  label->SetParent(ItemBox);
  label->Show();

  auto* bullet = new TImage(ItemBox);
  bullet->SetAutoSize(true);
  bullet->Picture().Assign(CircleImg->Picture());
  // Placed after the picture is assigned, because the left edge depends on the bullet's width: 8
  // pixels wide gives 20 - 8 - 4 = 8.
  bullet->SetBounds(label->Left() - bullet->Width() - 4, label->Top() + 2, bullet->Width(),
                    bullet->Height());
  bullet->SetParent(ItemBox);
  bullet->Show();
}

void TInfForm::FormShow(TObject*) {
  PlaceFormNearTaskbar(Handle());
  ShowWindow(Application().Handle(), SW_HIDE);
}

void TInfForm::BtnCloseClick(TObject*) {
  Close();
}

void TInfForm::FormClose(TObject*, TCloseAction& action) {
  // First: closing the application's main form would end the program.
  RestoreMainForm();
  // The form is freed once closed, so a pointer to it must not be used after that.
  action = TCloseAction::caFree;
}

}  // namespace qv
