#pragma once
// The splash screen: a per-pixel-alpha window that fades in over about a second,
// stays in the foreground and then closes itself. The user cannot close it.

#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it and does not include it

#include <gdiplus.h>

#include <memory>

#include "platform/graphics/dib_section_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/std_controls_win.h"
#include "platform/ui/timer_win.h"

namespace qv {

// Shown with ShowModal, which returns once the fade has ended; the form has then
// released itself (deleting it at once instead is fine too).
class TSplashForm : public TForm {
 public:
  explicit TSplashForm(TComponent* owner);
  std::string ClassName() const override { return "TSplashForm"; }

  // Picture holders and drawing positions; none of them is shown as a control.
  TImage* imgBase;  // its size is the window's
  TImage* imgLogo;
  TImage* imgCap;
  TLabel* stCompany;
  TLabel* stVers;
  TLabel* stCap;  // only its position and height count
  TTimer* tmrBring;
  TTimer* tmrClose;

  void ClearBaseGraphics();
  void PaintBackground();
  void PaintLogo();
  void PaintCaption();
  // Puts the drawn picture on the screen with the current constant alpha.
  void UpdateLayeredForm();
  void ReDrawForm();
  // Opacity 0 to 229 in 230 steps, 3 ms apart by the clock, pumping messages between
  // them; a step whose time has passed is left out.
  void EffectAlpha();

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void WndProc(TMessage& message) override;

 private:
  void FormCreate();
  void FormActivate();
  void DrawLabelText(const TLabel& label);

  Gdiplus::Bitmap* Background = nullptr;  // on the images' own pixels
  Gdiplus::Bitmap* Logo = nullptr;
  Gdiplus::Bitmap* Cap = nullptr;
  TDibSection BaseBitmap;
  std::unique_ptr<Gdiplus::Graphics> BaseGraphics;
  BYTE Opacity = 0;
  int SW = 0;
  int SH = 0;
  bool GoClose = false;
};

}  // namespace qv
