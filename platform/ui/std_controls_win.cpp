/*
 * Implements the simple controls in two ways. The label and the image have no window: they paint
 * onto a given device context and resize themselves when their text, font or picture changes. The
 * button and the progress bar wrap system window classes, pass the messages the system draws with
 * to the default handler, and keep their settings in fields so that these can be set before a
 * window exists; HandleCreated then sends them to it. Font handles are made on first use and
 * dropped when the font changes.
 */
#include "platform/ui/std_controls_win.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/text/wide_win.h"

namespace qv {

TFontHandle CreateFontHandle(const TFont& font) {
  LOGFONTW lf{};
  lf.lfHeight = font.Height();
  lf.lfWeight = font.Style() & fsBold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = font.Style() & fsItalic ? TRUE : FALSE;
  lf.lfUnderline = font.Style() & fsUnderline ? TRUE : FALSE;
  lf.lfStrikeOut = font.Style() & fsStrikeOut ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  const std::wstring name = ToWide(font.Name());
  // Cuts a long name to 31 characters and always adds the terminating null, which the fixed-size
  // field needs.
  lstrcpynW(lf.lfFaceName, name.c_str(), LF_FACESIZE);
  return TFontHandle(CreateFontIndirectW(&lf));
}

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  FWidth = 185;
  FHeight = 41;
}

// --- TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  FWidth = 65;
  FHeight = 13;
  FFont.OnChange = [this](TObject*) { FontChanged(); };
}

void TLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustBounds();
}

void TLabel::SetTransparent(bool value) {
  FTransparent = value;
  Invalidate();
}

void TLabel::TextChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::FontChanged() {
  // The handle belongs to the old font; with it gone, AdjustBounds or PaintControl makes a new one
  // from FFont.
  FFontHandle.Reset();
  AdjustBounds();
  Invalidate();
}

// Draws the text black on white into a bitmap widened by the line height and searches from the
// right for a column with ink. With a measured size of 50 by 13 the bitmap is 63 wide and columns
// 62 down to 50 are searched; ink in column 51 returns 52. FFontHandle must exist already, as
// AdjustBounds ensures.
int TLabel::InkRight(const std::wstring& text, const RECT& measured) const {
  if (measured.right <= 0 || measured.bottom <= 0) return 0;
  const int width = measured.right + measured.bottom;  // room for any overhang
  TDibSection ink(width, measured.bottom);
  ink.View().Fill(0xFFFFFFFFu);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HGDIOBJ oldBitmap = SelectObject(dc, ink.Handle());
  HGDIOBJ oldFont = SelectObject(dc, FFontHandle.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT box{0, 0, width, measured.bottom};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_EXPANDTABS);
  // GDI may batch drawing calls; they must be finished before the pixels are read directly from
  // memory.
  GdiFlush();
  // The old objects go back first, because a bitmap or font should not be deleted while it is
  // selected into a context.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteDC(dc);
  // Stops at the measured width, as ink left of it needs no extra room. The mask leaves out the
  // top byte, which is not part of the colour.
  for (int x = width - 1; x >= measured.right; --x)
    for (int y = 0; y < ink.Height(); ++y)
      if ((ink.View().At(x, y) & 0xFFFFFF) != 0xFFFFFF) return x + 1;
  return 0;
}

void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  if (!FFontHandle) FFontHandle = CreateFontHandle(FFont);
  TWindowDC screen;
  TSelectObject font(screen.Get(), FFontHandle.Get());
  // An empty caption is measured as one space, so the label keeps the height of a line instead of
  // collapsing to zero.
  const std::wstring text = ToWide(Caption().empty() ? " " : Caption());
  RECT r{0, 0, 0, 0};
  DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_EXPANDTABS);
  // The ink of the last character may reach past the measured advance (a hinted "1",
  // an "f"): the width takes what drawing really covers.
  SetBounds(Left(), Top(), std::max<int>(r.right, InkRight(text, r)), r.bottom);
}

void TLabel::PaintControl(HDC dc) {
  const RECT r{0, 0, Width(), Height()};
  if (!FTransparent) {
    TBrushHandle brush(CreateSolidBrush(ColorToRGB(Color())));
    FillRect(dc, &r, brush.Get());
  }
  if (!FFontHandle) FFontHandle = CreateFontHandle(FFont);
  TSelectObject font(dc, FFontHandle.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToRGB(Enabled() ? FFont.Color() : clGray));
  const std::wstring text = ToWide(Caption());
  RECT box = r;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_EXPANDTABS);
}

// --- TImage

TImage::TImage(TComponent* owner) : TControl(owner) {
  FWidth = 105;
  FHeight = 105;
  FPicture.OnChange = [this] { PictureChanged(); };
}

void TImage::SetAutoSize(bool value) {
  FAutoSize = value;
  PictureChanged();
}

void TImage::PictureChanged() {
  // An empty picture leaves the bounds as they are, so the control keeps its last size.
  if (FAutoSize && !FPicture.Empty()) SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
  Invalidate();
}

void TImage::PaintControl(HDC dc) {
  if (const TDibSection* pixels = FPicture.Graphic()) pixels->AlphaBlendTo(dc, 0, 0);
}

// --- TSystemControl

TSystemControl::TSystemControl(TComponent* owner) : TWinControl(owner) {
  FFont.OnChange = [this](TObject*) {
    const TFontHandle old = std::move(FFontHandle);  // deleted once the window has the new one
    ApplyFont();
  };
}

TSystemControl::~TSystemControl() {
  DestroyHandle();  // before the font it uses
}

HFONT TSystemControl::FontHandle() {
  if (!FFontHandle) FFontHandle = CreateFontHandle(FFont);
  return FFontHandle.Get();
}

void TSystemControl::HandleCreated() {
  ApplyFont();
}

// Without a window nothing is sent; HandleCreated calls this again, so a font set early still
// arrives.
void TSystemControl::ApplyFont() {
  if (!HandleAllocated()) return;
  SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), TRUE);
}

void TSystemControl::WndProc(TMessage& message) {
  if (IsSystemDrawnMessage(message.Msg)) {
    DefaultHandler(message);
    return;
  }
  TWinControl::WndProc(message);
}

// --- TButton

TButton::TButton(TComponent* owner) : TSystemControl(owner) {
  FWidth = 75;
  FHeight = 25;
}

void TButton::CreateParams(TCreateParams& params) {
  TSystemControl::CreateParams(params);
  params.BaseClassName = L"BUTTON";
  // Default is read only here, so changing it later does not alter an existing window.
  params.Style |= WS_TABSTOP | (Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TButton::CommandNotify(WORD code) {
  if (code == BN_CLICKED) Click();
}

// --- TProgressBar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  FWidth = 150;
  FHeight = 17;
}

void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // The class exists once the common controls are loaded.
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&icc);
  params.BaseClassName = PROGRESS_CLASSW;
  if (FMarquee) params.Style |= PBS_MARQUEE;
}

void TProgressBar::HandleCreated() {
  Apply();
}

void TProgressBar::WndProc(TMessage& message) {
  if (IsSystemDrawnMessage(message.Msg)) {
    DefaultHandler(message);
    return;
  }
  TWinControl::WndProc(message);
}

void TProgressBar::SetMax(int max) {
  // A maximum of at least 1 keeps the clamp bounds in order. Lowering it from 100 to 50 also pulls
  // a position of 80 down to 50.
  FMax = std::max(max, 1);
  FPosition = std::clamp(FPosition, 0, FMax);
  Apply();
}

void TProgressBar::SetPosition(int position) {
  FPosition = std::clamp(position, 0, FMax);
  if (HandleAllocated()) SendMessageW(Handle(), PBM_SETPOS, WPARAM(FPosition), 0);
}

void TProgressBar::SetMarquee(bool marquee) {
  if (marquee == FMarquee) return;
  FMarquee = marquee;
  Apply();
}

// Sends the whole state, so it serves a newly made window as well as a changed setting.
void TProgressBar::Apply() {
  if (!HandleAllocated()) return;
  HWND hwnd = Handle();
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  // The style bit goes first, because the marquee message works only on a bar that has it.
  SetWindowLongPtrW(hwnd, GWL_STYLE,
                    FMarquee ? style | PBS_MARQUEE : style & ~LONG_PTR(PBS_MARQUEE));
  SendMessageW(hwnd, PBM_SETMARQUEE, FMarquee ? TRUE : FALSE, 30);
  if (!FMarquee) {
    // Range before position: the bar limits a position to its current range, so 300 of 500 would
    // be cut to 100 while the range still ended there.
    SendMessageW(hwnd, PBM_SETRANGE32, 0, FMax);
    SendMessageW(hwnd, PBM_SETPOS, WPARAM(FPosition), 0);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace qv
