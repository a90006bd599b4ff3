/*
 * Declares the button control that holds the look and hover state and paints from them. Most
 * setters go through Store, which saves the value and invalidates; those that also affect the size
 * or the colour table have their own bodies. A few hover and size setters only save, and their
 * values show at the next paint. The geometry and the choice of layers come from the plain
 * functions of ex_alpha_controls.h.
 */
#pragma once
// The image button of every form: an optional checkerboard, a box (rounded
// rectangle or circle) with a vertical two-colour gradient that depends on the
// mouse state, an image (another one while hovered) and a caption.

#include <string>

#include "platform/graphics/picture_win.h"
#include "widgets/alpha_control_win.h"
#include "widgets/ex_alpha_controls.h"

namespace qv {

class TExAlphaControls : public TAlphaControl {
 public:
  explicit TExAlphaControls(TComponent* owner);
  ~TExAlphaControls() override;
  std::string ClassName() const override { return "TExAlphaControls"; }

  // Changed only by MouseEnter and MouseLeave.
  TMouseStatus StatusIndex() const { return FStatusIndex; }

  // The pictures are copied (their pixels shared). With AutoSize the control takes
  // the size of the image its state shows, here and on every state change, never
  // while it paints.
  const TPicture& Image() const { return FImage; }
  // Resizes at once only if AutoSize is on and the normal image is the one for the current state.
  void SetImage(const TPicture& picture);
  const TPicture& ImageOver() const { return FImageOver; }
  // Resizes only while the button is hovered with ShowImageOver on; otherwise the size follows at
  // the next mouse entry.
  void SetImageOver(const TPicture& picture);

  bool AutoSize() const { return FAutoSize; }
  // Turning it off keeps the size reached so far; the earlier bounds are not restored.
  void SetAutoSize(bool v);
  bool ImageStretch() const { return FImageStretch; }
  void SetImageStretch(bool v) { Store(FImageStretch, v); }
  uint8_t OpacityImage() const { return FOpacityImage; }
  // 255 leaves the image's own alpha unchanged and 0 makes it invisible.
  void SetOpacityImage(uint8_t v) { Store(FOpacityImage, v); }
  uint8_t OpacityImageOver() const { return FOpacityImageOver; }
  void SetOpacityImageOver(uint8_t v) { Store(FOpacityImageOver, v); }
  bool ShowTransparentBase() const { return FShowTransparentBase; }
  void SetShowTransparentBase(bool v) { Store(FShowTransparentBase, v); }
  bool ShowImageOver() const { return FShowImageOver; }
  // Neither repaints nor resizes; PaintButton and the mouse handlers read the new value when they
  // next run.
  void SetShowImageOver(bool v) { FShowImageOver = v; }
  bool TransparentNormal() const { return FTransparentNormal; }
  void SetTransparentNormal(bool v) { Store(FTransparentNormal, v); }
  bool TransparentOver() const { return FTransparentOver; }
  void SetTransparentOver(bool v) { Store(FTransparentOver, v); }
  TImageAlign ImageAlign() const { return FImageAlign; }
  void SetImageAlign(TImageAlign v) { Store(FImageAlign, v); }
  TXy ImageSize() const { return FImageSize; }
  // Stored without a repaint. Negative parts mean the natural size, and ImageStretch overrides
  // both.
  void SetImageSize(TXy v) { FImageSize = v; }
  TXy ImageOverSize() const { return FImageOverSize; }
  void SetImageOverSize(TXy v) { FImageOverSize = v; }

  float CaptionSize() const { return FCaptionSize; }
  // In pixels, not points.
  void SetCaptionSize(float v) { Store(FCaptionSize, v); }
  TCaptionAlign CaptionAlign() const { return FCaptionAlign; }
  void SetCaptionAlign(TCaptionAlign v) { Store(FCaptionAlign, v); }
  TCaptionShowMode CaptionShowMode() const { return FCaptionShowMode; }
  void SetCaptionShowMode(TCaptionShowMode v) { Store(FCaptionShowMode, v); }
  TColor CaptionColor() const { return FCaptionColor; }
  void SetCaptionColor(TColor v) { Store(FCaptionColor, v); }
  const std::string& FontName() const { return FFontName; }
  // Ignored when equal or blank.
  void SetFontName(const std::string& name);

  bool TopLeftCorner() const { return FTopLeftCorner; }
  void SetTopLeftCorner(bool v) { Store(FTopLeftCorner, v); }
  bool TopRightCorner() const { return FTopRightCorner; }
  void SetTopRightCorner(bool v) { Store(FTopRightCorner, v); }
  bool BottomLeftCorner() const { return FBottomLeftCorner; }
  void SetBottomLeftCorner(bool v) { Store(FBottomLeftCorner, v); }
  bool BottomRightCorner() const { return FBottomRightCorner; }
  void SetBottomRightCorner(bool v) { Store(FBottomRightCorner, v); }
  int16_t Radius() const { return FRadius; }
  // Used for bsNormal only, and only at corners that are switched on. It is the side of the arc's
  // box, so 20 looks like a radius of 10.
  void SetRadius(int16_t v) { Store(FRadius, v); }
  TBoxStyle BoxStyle() const { return FBoxStyle; }
  void SetBoxStyle(TBoxStyle v) { Store(FBoxStyle, v); }

  TColor LeaveColor() const { return FLeaveColor; }
  // Top colour of the gradient while the mouse is outside; SetEndLeaveColor gives the bottom one.
  void SetLeaveColor(TColor v);
  TColor EndLeaveColor() const { return FEndLeaveColor; }
  void SetEndLeaveColor(TColor v);
  TColor EnterColor() const { return FEnterColor; }
  // Top colour while hovered; SetEndEnterColor gives the bottom one. PaintBox takes this pair by
  // mouse state alone, even without ActiveMouseOver.
  void SetEnterColor(TColor v);
  TColor EndEnterColor() const { return FEndEnterColor; }
  void SetEndEnterColor(TColor v);
  TColor DownColor() const { return FDownColor; }
  void SetDownColor(TColor v);
  bool ActiveMouseOver() const { return FActiveMouseOver; }
  // Stored without a repaint. It lets TransparentOver decide about the box while hovered and makes
  // mouse entry repaint.
  void SetActiveMouseOver(bool v) { FActiveMouseOver = v; }

  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor v) { Store(FBorderColor, v); }
  uint8_t OpacityBorder() const { return FOpacityBorder; }
  void SetOpacityBorder(uint8_t v) { Store(FOpacityBorder, v); }
  bool ActiveBorder() const { return FActiveBorder; }
  void SetActiveBorder(bool v) { Store(FActiveBorder, v); }
  float BorderWidth() const { return FBorderWidth; }
  // For bsCircle with an active border, a wider border also makes the circle smaller.
  void SetBorderWidth(float v) { Store(FBorderWidth, v); }

  // Kept for the forms; they do not change the painting.
  int InnerSpace = 0;
  int ImageIndex = 0;
  // This class neither follows nor frees the pointer.
  TControl* ControlFirst = nullptr;

  void MouseEnter() override;
  void MouseLeave() override;

  TPropertyInfo PropertyInfo(std::string_view property) const override;
  std::string GetStringProperty(std::string_view property) const override;
  void SetStringProperty(std::string_view property, const std::string& value) override;

 protected:
  // Runs through the PaintProc set in the constructor, and does nothing when the canvas offers no
  // graphics.
  void PaintButton();
  // The caption does not influence the automatic size, so a repaint is enough.
  void TextChanged() override { Invalidate(); }

 private:
  // Does not compare, so storing an equal value repaints too. It also does not resize: a property
  // that affects the size needs ApplyAutoSize as well.
  template <class T>
  void Store(T& field, T value) {
    field = value;
    Invalidate();
  }
  void ApplyAutoSize();
  void PaintCheckerboard(Gdiplus::Graphics& g);
  void PaintBox(Gdiplus::Graphics& g);
  void PaintImage(Gdiplus::Graphics& g, TImageChoice choice);
  void PaintCaption(Gdiplus::Graphics& g);

  TMouseStatus FStatusIndex = TMouseStatus::msLeaved;
  // One row per state (leave, enter, down), each with the top and the bottom colour. The setters
  // keep it in step with the single colour fields below.
  TColor FStatusColors[3][2] = {};
  TCaptionAlign FCaptionAlign = TCaptionAlign::caLeft;
  TPicture FImage;
  TPicture FImageOver;
  // Size of the image at the last paint: its own, the control's when stretched, or 0 when none was
  // drawn.
  int FImageX = 0, FImageY = 0;
  float FCaptionSize = 11;
  TColor FCaptionColor = clBlack;
  bool FTopLeftCorner = false, FTopRightCorner = false;
  bool FBottomLeftCorner = false, FBottomRightCorner = false;
  TColor FLeaveColor = clBlack, FEnterColor = clBlack;
  TColor FEndLeaveColor = clBlack, FEndEnterColor = clBlack;
  TColor FDownColor = clBlack;
  bool FActiveMouseOver = false;
  int16_t FRadius = 0;
  TBoxStyle FBoxStyle = TBoxStyle::bsNormal;
  TColor FBorderColor = clPurple;
  uint8_t FOpacityBorder = 255;
  bool FActiveBorder = false;
  float FBorderWidth = 1.0f;
  TImageAlign FImageAlign = TImageAlign::iaTopLeft;
  bool FShowImageOver = false;
  uint8_t FOpacityImage = 255;
  // The hovered image is translucent by default, at about 71 percent.
  uint8_t FOpacityImageOver = 180;
  // -1 selects the image's own width and height; 0 would count as a real size.
  TXy FImageSize{-1, -1};
  TXy FImageOverSize{-1, -1};
  bool FTransparentOver = false;
  bool FTransparentNormal = false;
  bool FImageStretch = false;
  bool FAutoSize = false;
  TCaptionShowMode FCaptionShowMode = TCaptionShowMode::csmNormal;
  bool FShowTransparentBase = false;
  // If the system lacks this family, PaintCaption uses the generic sans serif one and leaves the
  // name unchanged.
  std::string FFontName = "Tahoma";
};

}  // namespace qv
