/*
 * Builds a narrow vertical strip of icon buttons, 32 by 143 pixels, as a borderless topmost
 * window. The constructor lays out one panel and fills it through StripButton, which hands
 * IconPicture a callback into GlyphInside, so each icon is computed from a formula at the size its
 * button needs. The constructor neither attaches click actions to the buttons nor sets the global
 * pointer, though the destructor clears that pointer.
 */
#include "recording/ui/gif_menu_controller_win.h"

#include <algorithm>
#include <cmath>

#include "recording/ui/icon_button_win.h"

namespace qv {

TGIFMenuController* GIFMenuController = nullptr;

namespace {

// Equal channels make these greys read the same in RGB and BGR byte order.
constexpr TColor kStripColor = 0x404040;
constexpr TColor kHoverColor = 0x6A6A6A;

enum class TGlyph { gMenu, gSave, gPredefined, gUpload, gHideSelection, gClose };

// Signed distance (pixels, positive inside) from a point to the glyph's outline.
double GlyphInside(TGlyph glyph, double x, double y, double r) {
  // Positive only within hw and hh of the centre. Below, max joins shapes, min intersects them and
  // a minus sign turns one inside out.
  auto box = [](double px, double py, double hw, double hh) {
    return std::min(hw - std::abs(px), hh - std::abs(py));
  };
  switch (glyph) {
    case TGlyph::gMenu:
      return std::max({box(x, y + r * 0.6, r, 1), box(x, y, r, 1), box(x, y - r * 0.6, r, 1)});
    case TGlyph::gUpload:  // an arrow up from a line
      return std::max({box(x, y - r * 0.2, 1.2, r * 0.6), box(x, y + r, r, 1),
                       std::min(r * 0.55 - std::abs(x) - (y - r * 0.5) * -1.0, y + r * 0.1)});
    case TGlyph::gPredefined:  // the record dot
      return r * 0.7 - std::hypot(x, y);
    case TGlyph::gSave:  // an arrow down onto a line
      return std::max({box(x, y + r * 0.2, 1.2, r * 0.6), box(x, y + r, r, 1),
                       std::min(r * 0.55 - std::abs(x) + (y + r * 0.5) * -1.0, -y + r * 0.1)});
    case TGlyph::gHideSelection:  // a dashed-looking square outline
      // Inside the outer square but outside one 1.5 smaller on each side, which leaves a thin
      // frame.
      return std::min(box(x, y, r, r), -box(x, y, r - 1.5, r - 1.5));
    case TGlyph::gClose:
      // Scaling by 0.7071 turns the difference into the distance from the nearer diagonal, so each
      // stroke reaches 1.2 pixels either side.
      return std::min(r - std::max(std::abs(x), std::abs(y)),
                      1.2 - std::abs(std::abs(x) - std::abs(y)) * 0.7071);
  }
  return -1;
}

TExAlphaControls* StripButton(TComponent* owner, TWinControl* parent, const char* name,
                              TGlyph glyph, int top, int height) {
  // The cap leaves 25-pixel buttons a margin around a 23-pixel icon, while the 15-pixel one gets a
  // 15-pixel icon.
  const TPicture picture = IconPicture(std::min(height, 23), [glyph](double x, double y, double r) {
    return GlyphInside(glyph, x, y, r);
  });
  return IconButton(owner, parent, name, TRect::Bounds(1, top, 30, height), kStripColor,
                    kHoverColor, picture);
}

}  // namespace

TGIFMenuController::TGIFMenuController(TComponent* owner) : TForm(owner) {
  BorderStyle = TFormBorderStyle::bsNone;
  FVisible = false;
  SetBounds(0, 0, 32, 143);
  SetColor(kStripColor);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBounds(0, 0, 32, 143);
  Panel1->SetColor(kStripColor);
  // Each top is the previous top plus height: 1 + 15 = 16, then 41, 66 and 91. The last button
  // ends at 142, leaving a one-pixel border.
  btnPopupMenu = StripButton(this, Panel1, "btnPopupMenu", TGlyph::gMenu, 1, 15);
  btnRecordAndSave = StripButton(this, Panel1, "btnRecordAndSave", TGlyph::gSave, 16, 25);
  btnRecordWithPredefinedSettings =
      StripButton(this, Panel1, "btnRecordWithPredefinedSettings", TGlyph::gPredefined, 41, 25);
  btnRecordAndUpload = StripButton(this, Panel1, "btnRecordAndUpload", TGlyph::gUpload, 66, 25);
  btnCloseSelector = StripButton(this, Panel1, "btnCloseSelector", TGlyph::gHideSelection, 91, 25);
  ExDivider = new TExAlphaControls(this);
  ExDivider->SetName("ExDivider");
  ExDivider->SetParent(Panel1);
  ExDivider->SetBounds(1, 116, 30, 1);
  ExDivider->SetLeaveColor(clBlack);
  ExDivider->SetEndLeaveColor(clBlack);
  btnClose = StripButton(this, Panel1, "btnClose", TGlyph::gClose, 117, 25);
  // Refuses every close request, so the form stays until its owner or other code destroys it.
  OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caNone; };
}

TGIFMenuController::~TGIFMenuController() {
  // The check keeps a dying strip from clearing a pointer to another one.
  if (GIFMenuController == this) GIFMenuController = nullptr;
}

void TGIFMenuController::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // Without WS_EX_NOACTIVATE a click on the strip would take activation from the window in use.
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  params.Parent = GetDesktopWindow();
}

}  // namespace qv
