#pragma once
// The colour dialog's two-dimensional colour panel (hue across, saturation down)
// and the value bar linked to it. The panel keeps the exact colour it was given;
// picking with the mouse on either control changes it and fires OnColorChange.

#include <string>

#include "platform/graphics/dib_section_win.h"
#include "platform/ui/controls_win.h"
#include "widgets/color_form.h"

namespace qv {

class TFullColorTrackBar;

class TFullColorPanel : public TControl {
 public:
  explicit TFullColorPanel(TComponent* owner);
  std::string ClassName() const override { return "TFullColorPanel"; }

  TColor FullColor() const { return FColor; }
  // Fires OnColorChange, as a pick does.
  void SetFullColor(TColor color);
  THsv Hsv() const { return FHsv; }
  // The bar that sets the value; it follows the panel's colour.
  void SetTrackBar(TFullColorTrackBar* bar);
  TFullColorTrackBar* TrackBar() const { return FTrackBar; }
  // Half the length of the cross that marks the colour.
  int CrossSize = 6;

  TNotifyEvent OnColorChange;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 protected:
  void PaintControl(HDC dc) override;

 private:
  friend class TFullColorTrackBar;
  void PickAt(int x, int y);
  void ValueChanged(int value);
  void Changed();

  TColor FColor = clBlack;
  THsv FHsv;
  TFullColorTrackBar* FTrackBar = nullptr;
  TDibSection FPlane;  // drawn for FPlaneValue
  int FPlaneValue = -1;
};

class TFullColorTrackBar : public TControl {
 public:
  explicit TFullColorTrackBar(TComponent* owner);
  ~TFullColorTrackBar() override;
  std::string ClassName() const override { return "TFullColorTrackBar"; }

  int Value() const { return FValue; }
  int ArrowWidth = 7;
  TColor ArrowColor = 0x2B2BFF;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 protected:
  void PaintControl(HDC dc) override;

 private:
  friend class TFullColorPanel;
  void PickAt(int y);

  TFullColorPanel* FPanel = nullptr;
  int FValue = 255;
  THsv FBase;  // hue and saturation of the gradient
};

}  // namespace qv
