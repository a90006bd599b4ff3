/*
 * Builds the bar from three panels and draws its button icons from signed distances. Clicks go to
 * the recorder given to SetRecorder and do nothing while it is null. Size, time, notice and pause
 * state come in through the setters; the last times, the notice and the pause state are kept, so a
 * change in one can rebuild the whole time label. KeepBounds stores the rectangle that WndProc
 * then enforces.
 */
#include "recording/ui/header_recorder_controller_win.h"

#include <algorithm>
#include <cmath>

#include "app/message_texts.h"
#include "recording/ui/header_recorder_controller.h"
#include "recording/ui/icon_button_win.h"
#include "recording/ui/recorder_frame.h"

namespace qv {

THeaderRecorderController* HeaderRecorderController = nullptr;

namespace {

constexpr TColor kBarColor = 0x342C26;
constexpr int kBarWidth = 661;

enum class TBarIcon { biPlay, biPause, biStop, biClose };

// Signed distance in pixels (positive inside) to the icon's outline.
double BarIconInside(TBarIcon kind, double x, double y, double r) {
  switch (kind) {
    case TBarIcon::biPlay:
      // A triangle pointing right: with r = 10 its left edge is at x = -8 with half-height 10, and
      // it narrows to a tip at x = 12.
      return std::min({x + r * 0.8, r - std::abs(y) - (x + r * 0.8) * 0.5});
    case TBarIcon::biPause:
      // Two upright bars, mirrored by abs(x): with r = 10 each covers 2 to 8 pixels from the
      // centre line.
      return std::min(r - std::abs(y), r * 0.3 - std::abs(std::abs(x) - r * 0.5));
    case TBarIcon::biStop:
      return std::min(r * 0.8 - std::abs(x), r * 0.8 - std::abs(y));
    case TBarIcon::biClose:
      // A cross clipped to a square. 0.7071 turns the difference of |x| and |y| into the distance
      // from the diagonal, so each stroke reaches 1.2 pixels to either side.
      return std::min(r - std::max(std::abs(x), std::abs(y)),
                      1.2 - std::abs(std::abs(x) - std::abs(y)) * 0.7071);
  }
  return 0;
}

TExAlphaControls* BarButton(TComponent* owner, TWinControl* parent, const char* name, TBarIcon icon,
                            TColor hover, int left, int width) {
  const TPicture picture = IconPicture(
      23, [icon](double x, double y, double r) { return BarIconInside(icon, x, y, r); });
  return IconButton(owner, parent, name, TRect::Bounds(left, 1, width, 23), kBarColor, hover,
                    picture);
}

TLabel* BarLabel(TComponent* owner, TWinControl* parent, const char* name) {
  auto* l = new TLabel(owner);
  l->SetName(name);
  l->SetParent(parent);
  l->Font().SetColor(clWhite);  // Tahoma 8 pt: 11 pixels
  return l;
}

}  // namespace

THeaderRecorderController::THeaderRecorderController(TComponent* owner) : TForm(owner) {
  BorderStyle = TFormBorderStyle::bsNone;
  FVisible = false;
  SetColor(kBarColor);
  SetAlphaBlend(true, 225);
  SetBounds(0, 0, kBarWidth, kControlBarHeight);

  pnlMiddle = new TPanel(this);
  pnlMiddle->SetName("pnlMiddle");
  pnlMiddle->SetParent(this);
  pnlMiddle->SetColor(kBarColor);
  lblCapturingArea = BarLabel(this, pnlMiddle, "lblCapturingArea");
  lblCapturingArea->ShowHint = true;
  lblTime = BarLabel(this, pnlMiddle, "lblTime");
  // Hidden until the first SetPassingTime; SetNotice and SwitchRecordState check this and only
  // store their value until then.
  lblTime->SetVisible(false);

  Pnl_LeftSideController = new TPanel(this);
  Pnl_LeftSideController->SetName("Pnl_LeftSideController");
  Pnl_LeftSideController->SetParent(this);
  Pnl_LeftSideController->SetColor(kBarColor);
  Btn_Record =
      BarButton(this, Pnl_LeftSideController, "Btn_Record", TBarIcon::biPlay, 0xC9925A, 2, 23);
  // Lies exactly over Btn_Record; SwitchRecordState shows one of the two at a time.
  Btn_Pause =
      BarButton(this, Pnl_LeftSideController, "Btn_Pause", TBarIcon::biPause, 0xC9925A, 2, 23);
  Btn_Stop =
      BarButton(this, Pnl_LeftSideController, "Btn_Stop", TBarIcon::biStop, 0xC9925A, 27, 33);
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetColor(kBarColor);
  ExAlphaControls1 =
      BarButton(this, Panel1, "ExAlphaControls1", TBarIcon::biClose, 0x3A47D2, 1, 23);
  SwitchRecordState(false);

  Btn_Pause->OnClick = [this](TObject*) {
    if (FRecorder) FRecorder->PauseCapture();
  };
  Btn_Record->OnClick = [this](TObject*) {
    if (FRecorder) FRecorder->ResumeCapture();
  };
  Btn_Stop->OnClick = [this](TObject*) {
    if (FRecorder) FRecorder->StopCapture();
  };
  ExAlphaControls1->OnClick = [this](TObject*) {
    if (FRecorder) FRecorder->AbortCapture();
  };
  // The bar is locked where it stands when shown, so it must be placed before that or moved
  // through KeepBounds. The zero times make the label visible before the first real ones arrive.
  OnShow = [this](TObject*) {
    AlignControls();
    KeepBounds(BoundsRect());
    SetPassingTime(0, 0);
  };
  AlignControls();
}

THeaderRecorderController::~THeaderRecorderController() {
  if (HeaderRecorderController == this) HeaderRecorderController = nullptr;
}

void THeaderRecorderController::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
  params.Parent = GetDesktopWindow();
}

void THeaderRecorderController::WndProc(TMessage& message) {
  // Nothing moves or sizes the bar once it is shown.
  if (message.Msg == WM_WINDOWPOSCHANGING && NoChange) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(message.LParam);
    // This message comes before the change takes effect, so overwriting the request turns it into
    // the kept rectangle. Order and visibility flags pass through unchanged.
    pos->x = BRect.Left;
    pos->y = BRect.Top;
    pos->cx = BRect.Width();
    pos->cy = BRect.Height();
  }
  TForm::WndProc(message);
}

void THeaderRecorderController::KeepBounds(const TRect& bounds) {
  // The lock is lifted first, otherwise WndProc would turn this SetBounds back into the old
  // rectangle.
  NoChange = false;
  SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  BRect = bounds;
  NoChange = true;
}

void THeaderRecorderController::AlignControls() {
  // From the right: 25 pixels for close, 61 for record, pause and stop, the rest for the texts. At
  // the full 661 the middle panel gets 575; on a bar under 86 it gets 0, not a negative width.
  const int w = Width(), h = Height();
  Panel1->SetBounds(w - 25, 0, 25, h);
  Pnl_LeftSideController->SetBounds(w - 25 - 61, 0, 61, h);
  pnlMiddle->SetBounds(0, 0, std::max(w - 86, 0), h);
  lblCapturingArea->SetBounds(5, (h - lblCapturingArea->Height()) / 2, lblCapturingArea->Width(),
                              lblCapturingArea->Height());
  CentreTime();
}

// Centred, but clear of the area's size; on a bar too narrow for both the size goes (its
// hint and the frame still show the area).
void THeaderRecorderController::CentreTime() {
  const int w = pnlMiddle->Width(), h = pnlMiddle->Height(), tw = lblTime->Width();
  const int sizeRight = lblCapturingArea->Left() + lblCapturingArea->Width() + 8;
  // With the size text ending at 73 (gap included) and a time 150 wide: a panel of 575 centres the
  // time at 212, one of 240 moves it from 45 to 73, and one of 200 hides the size and puts the
  // time at 25.
  const bool both = sizeRight + tw <= w;
  lblCapturingArea->SetVisible(both);
  const int left = both ? std::max((w - tw) / 2, sizeRight) : std::max((w - tw) / 2, 0);
  lblTime->SetBounds(left, (h - lblTime->Height()) / 2, tw, lblTime->Height());
}

void THeaderRecorderController::SetCapturingArea(const TRect& capturingArea) {
  lblCapturingArea->SetCaption(CapturingAreaText(capturingArea));
  lblCapturingArea->Hint = CapturingAreaHint(capturingArea);
  lblCapturingArea->SetBounds(5, (pnlMiddle->Height() - lblCapturingArea->Height()) / 2,
                              lblCapturingArea->Width(), lblCapturingArea->Height());
}

void THeaderRecorderController::SetNotice(const std::string& notice) {
  FNotice = notice;
  if (lblTime->Visible()) SetPassingTime(FCurrentMs, FRecordMs);
}

void THeaderRecorderController::SetPassingTime(uint32_t currentMs, uint32_t recordMs) {
  FCurrentMs = currentMs;
  FRecordMs = recordMs;
  const std::string time = PassingTimeText(FPaused ? GIFPaused : Capturing, currentMs, recordMs);
  lblTime->SetCaption(FNotice.empty() ? time : time + "  " + FNotice);
  // After the caption, because the place depends on the new width, and before the label is shown,
  // so it does not appear in its old place.
  CentreTime();
  lblTime->SetVisible(true);
}

void THeaderRecorderController::SwitchRecordState(bool isPause) {
  Btn_Record->SetVisible(isPause);
  Btn_Pause->SetVisible(!isPause);
  // Set before the text is rebuilt, since SetPassingTime picks the paused or capturing word from
  // it.
  FPaused = isPause;
  // No tick comes while paused: the text changes now.
  if (lblTime->Visible()) SetPassingTime(FCurrentMs, FRecordMs);
}

}  // namespace qv
