#include "app/splash_form_win.h"

#include <mmsystem.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/graphics/gdiplus_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "resources/icons/icons.h"

namespace qv {

namespace {

// Posted when the form shows: the fade runs from the modal loop, as activation
// would, not from inside ShowWindow.
constexpr UINT WM_SPLASH_ACTIVATE = WM_APP + 0x5A;
constexpr int kFadeSteps = 230;
constexpr double kFadePauseMs = 3;

TImage* PictureHolder(TSplashForm* form, const char* name, const char* picture) {
  auto* image = new TImage(form);
  image->SetName(name);
  image->SetVisible(false);
  image->SetParent(form);
  image->SetAutoSize(true);
  const auto bytes = IconPng(picture);
  if (bytes.empty()) throw std::runtime_error(std::string("Picture missing: ") + picture);
  image->Picture().LoadFromBytes(bytes);
  return image;
}

TLabel* TextHolder(TSplashForm* form, const char* name, const char* caption, int left, int top) {
  auto* label = new TLabel(form);
  label->SetName(name);
  label->SetVisible(false);
  label->SetParent(form);
  label->Font().SetName("Tahoma");
  label->Font().SetSize(10);  // 13 px
  label->SetCaption(caption);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

void DrawAtOwnSize(Gdiplus::Graphics& g, Gdiplus::Bitmap* image, int left, int top) {
  if (!image) return;
  const auto w = static_cast<INT>(image->GetWidth()), h = static_cast<INT>(image->GetHeight());
  CheckGdiPlus(g.DrawImage(image, Gdiplus::Rect(left, top, w, h), 0, 0, w, h, Gdiplus::UnitPixel),
               "Splash picture");
}

}  // namespace

TSplashForm::TSplashForm(TComponent* owner) : TForm(owner) {
  SetName("SplashForm");
  BorderStyle = TFormBorderStyle::bsNone;
  imgBase = PictureHolder(this, "imgBase", "splash_base");
  imgLogo = PictureHolder(this, "imgLogo", "splash_logo");
  imgCap = PictureHolder(this, "imgCap", "splash_caption");
  stCompany = TextHolder(this, "stCompany", "Brisquell", 168, 200);
  stVers = TextHolder(this, "stVers", "Version: 2.0.1.1", 0, 0);
  stCap = TextHolder(this, "stCap", "", 8, 56);
  stCap->SetAutoSize(false);
  stCap->SetBounds(8, 56, 215, 48);

  tmrBring = new TTimer(this);
  tmrBring->SetName("tmrBring");
  tmrBring->SetInterval(10);
  // Above every other window, yet never the active one: an activated window would take the
  // user's focus (and under Wine without a window manager, its hiding would wait 2 s for one).
  tmrBring->SetOnTimer([this](TObject*) {
    if (HandleAllocated()) {
      SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  });
  tmrClose = new TTimer(this);
  tmrClose->SetName("tmrClose");
  tmrClose->SetEnabled(false);
  tmrClose->SetInterval(1);
  tmrClose->SetOnTimer([this](TObject*) {
    tmrClose->SetEnabled(false);
    tmrBring->SetEnabled(false);
    GoClose = true;
    Close();
  });

  OnShow = [](TObject*) {
    if (TApplication* app = TApplication::Instance()) ShowWindow(app->Handle(), SW_HIDE);
  };
  OnClose = [this](TObject*, TCloseAction& action) {
    action = GoClose ? TCloseAction::caFree : TCloseAction::caNone;
  };
  FormCreate();
}

void TSplashForm::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // No taskbar button, never the focus.
  params.ExStyle = (params.ExStyle | WS_EX_NOACTIVATE | WS_EX_TOPMOST) & ~WS_EX_APPWINDOW;
}

void TSplashForm::HandleCreated() {
  TForm::HandleCreated();
  // Per-pixel alpha through UpdateLayeredWindow, which the form's own layering
  // (constant alpha, colour key) does not cover.
  HWND hwnd = Handle();
  SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
}

void TSplashForm::FormCreate() {
  GoClose = false;
  SW = GetSystemMetrics(SM_CXSCREEN);
  SH = GetSystemMetrics(SM_CYSCREEN);
  Opacity = 0;
  Background = imgBase->Picture().Graphic()->GdiPlusBitmap();
  Logo = imgLogo->Picture().Graphic()->GdiPlusBitmap();
  Cap = imgCap->Picture().Graphic()->GdiPlusBitmap();
  const int width = imgBase->Picture().Width(), height = imgBase->Picture().Height();
  BaseBitmap = TDibSection(width, height);
  BaseGraphics = std::make_unique<Gdiplus::Graphics>(BaseBitmap.GdiPlusBitmap());
  CheckGdiPlus(BaseGraphics->GetLastStatus(), "Splash surface");
  // The primary monitor's top-left corner is the origin of the virtual screen.
  SetBounds((SW - width) / 2, (SH - height) / 2, width, height);
  ReDrawForm();
  UpdateLayeredForm();
}

void TSplashForm::ClearBaseGraphics() {
  CheckGdiPlus(BaseGraphics->Clear(Gdiplus::Color(0, 0, 0, 0)), "Splash clear");
}

void TSplashForm::PaintBackground() {
  DrawAtOwnSize(*BaseGraphics, Background, 0, 0);
}

void TSplashForm::PaintCaption() {
  DrawAtOwnSize(*BaseGraphics, Cap, stCap->Left(), stCap->Top());
}

void TSplashForm::PaintLogo() {
  const int width = Logo ? static_cast<int>(Logo->GetWidth()) : 0;
  DrawAtOwnSize(*BaseGraphics, Logo, stCompany->Left() - 7 - width, stCompany->Top());
}

void TSplashForm::DrawLabelText(const TLabel& label) {
  const std::wstring family = ToWide(label.Font().Name());
  Gdiplus::FontFamily fontFamily(family.c_str());
  CheckGdiPlus(fontFamily.GetLastStatus(), "Splash font");
  Gdiplus::Font font(&fontFamily, static_cast<Gdiplus::REAL>(label.Font().Size()),
                     Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
  CheckGdiPlus(font.GetLastStatus(), "Splash font");
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentNear);
  Gdiplus::SolidBrush white(Gdiplus::Color(0xFFFFFFFF));
  const std::wstring text = ToWide(label.Caption());
  Gdiplus::RectF bounds;
  CheckGdiPlus(BaseGraphics->MeasureString(text.c_str(), static_cast<INT>(text.size()), &font,
                                           Gdiplus::PointF(static_cast<Gdiplus::REAL>(label.Left()),
                                                           static_cast<Gdiplus::REAL>(label.Top())),
                                           &format, &bounds),
               "Splash text");
  CheckGdiPlus(BaseGraphics->DrawString(text.c_str(), static_cast<INT>(text.size()), &font, bounds,
                                        &format, &white),
               "Splash text");
}

void TSplashForm::ReDrawForm() {
  ClearBaseGraphics();
  PaintBackground();
  stVers->SetLeft(stCap->Left() + 10);
  stVers->SetTop(stCap->Top() + stCap->Height() + 1);
  BaseGraphics->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
  DrawLabelText(*stCompany);
  DrawLabelText(*stVers);
  PaintCaption();
  PaintLogo();
  BaseGraphics->Flush(Gdiplus::FlushIntentionSync);
}

void TSplashForm::UpdateLayeredForm() {
  TWindowDC screen;
  TMemoryDC memory(screen.Get());
  TSelectObject select(memory.Get(), BaseBitmap.Handle());
  POINT position{Left(), Top()};
  SIZE size{BaseBitmap.Width(), BaseBitmap.Height()};
  POINT source{0, 0};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, Opacity, AC_SRC_ALPHA};
  UpdateLayeredWindow(Handle(), screen.Get(), &position, &size, memory.Get(), &source, 0, &blend,
                      ULW_ALPHA);
}

void TSplashForm::EffectAlpha() {
  TApplication& app = Application();
  // Paced by the clock: a pause lasts at least a timer tick (15.6 ms unless the period is
  // raised) and an update may take longer than a step (about 15 ms under Wine), so a step
  // whose time has passed is left out, and the fade keeps its 230 x 3 ms however slow
  // either is. The last step is always shown.
  struct TTimerPeriod {
    TTimerPeriod() { timeBeginPeriod(1); }
    ~TTimerPeriod() { timeEndPeriod(1); }
  } period;
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const auto elapsedMs = [&] {
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
  };
  for (int step = 0; step < kFadeSteps && !app.Terminated();) {
    Opacity = static_cast<BYTE>(step);
    // The whole picture each step: Wine drops the content of a layered window whose
    // update carries only a new constant alpha.
    UpdateLayeredForm();
    app.ProcessMessages();
    const double due = (step + 1) * kFadePauseMs;
    if (const double wait = due - elapsedMs(); wait > 0) Sleep(static_cast<DWORD>(wait + 0.5));
    const int reached = static_cast<int>(elapsedMs() / kFadePauseMs);
    step = std::max(step + 1, std::min(reached, kFadeSteps - 1));
  }
}

void TSplashForm::FormActivate() {
  EffectAlpha();
  tmrClose->SetEnabled(true);
}

void TSplashForm::WndProc(TMessage& message) {
  if (message.Msg == WM_SHOWWINDOW && message.WParam)
    PostMessageW(Handle(), WM_SPLASH_ACTIVATE, 0, 0);
  if (message.Msg == WM_SPLASH_ACTIVATE) {
    FormActivate();
    return;
  }
  TForm::WndProc(message);
}

}  // namespace qv
