#pragma once
// The plain controls the forms are made of: a panel (a windowed container), a
// label and an image (windowless, painted onto their parent), and the system's
// push button and progress bar; and the base of the system's controls that have a
// font of their own.

#include <windows.h>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/graphics/picture_win.h"
#include "platform/ui/controls_win.h"
#include "platform/ui/font.h"

namespace qv {

TFontHandle CreateFontHandle(const TFont& font);

// A system control with a font of its own: the system paints it and takes the mouse.
class TSystemControl : public TWinControl {
 public:
  explicit TSystemControl(TComponent* owner);
  ~TSystemControl() override;

  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }

 protected:
  void HandleCreated() override;
  void WndProc(TMessage& message) override;
  HFONT FontHandle();
  virtual void ApplyFont();

 private:
  TFont FFont;
  TFontHandle FFontHandle;
};

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  std::string ClassName() const override { return "TPanel"; }
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  std::string ClassName() const override { return "TLabel"; }

  TFont& Font() { return FFont; }
  const TFont& Font() const { return FFont; }
  // Sizes the label to its text whenever the text or the font changes.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);
  // False: the label fills its bounds with Color first.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value);

 protected:
  void PaintControl(HDC dc) override;
  void TextChanged() override;
  virtual void FontChanged();

 private:
  void AdjustBounds();
  // The right end of what drawing `text` covers beyond `measured`, 0 when nothing does.
  int InkRight(const std::wstring& text, const RECT& measured) const;

  TFont FFont;
  TFontHandle FFontHandle;
  bool FAutoSize = true;
  bool FTransparent = true;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  std::string ClassName() const override { return "TImage"; }

  TPicture& Picture() { return FPicture; }
  const TPicture& Picture() const { return FPicture; }
  // Sizes the control to the picture whenever the picture changes.
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool value);

 protected:
  void PaintControl(HDC dc) override;

 private:
  void PictureChanged();

  TPicture FPicture;
  bool FAutoSize = false;
};

// The system's push button; a click (mouse, keyboard or BM_CLICK) fires OnClick.
class TButton : public TSystemControl {
 public:
  explicit TButton(TComponent* owner);
  std::string ClassName() const override { return "TButton"; }

  // In a dialog form: Enter clicks the default button, Escape the cancel button.
  // Read when the window is made.
  bool Default = false;
  bool Cancel = false;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CommandNotify(WORD code) override;
};

// The system's progress bar: a position within 0..Max, or a marquee that runs on
// its own while the length of the work is unknown.
class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);
  std::string ClassName() const override { return "TProgressBar"; }

  int Max() const { return FMax; }
  int Position() const { return FPosition; }
  bool Marquee() const { return FMarquee; }
  void SetMax(int max);
  void SetPosition(int position);
  void SetMarquee(bool marquee);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void WndProc(TMessage& message) override;

 private:
  void Apply();

  int FMax = 100;
  int FPosition = 0;
  bool FMarquee = false;
};

}  // namespace qv
