#pragma once
// The free-hand pen stroke (dmDraw) and marker stroke (dmMarker): drawn as one path
// of round-joined segments on the whole drawing surface while the button is held,
// then cropped to its drawn pixels and only moved afterwards.

#include "editor/draw_objects_win.h"

namespace qv {

class TRandomDrawLine : public TBaseDrawTool {
 public:
  explicit TRandomDrawLine(TComponent* owner);
  std::string ClassName() const override { return "TRandomDrawLine"; }

  void StartFreeHand(TPoint at) override;
  // Each point the cursor reached (overlay client coordinates) extends the stroke.
  void AddPoint(TPoint at);
  void DragTo(TPoint, TPoint cursor) override { AddPoint(cursor); }
  void EndFreeHand() override;
  bool Resizable() const override { return false; }

 protected:
  // The finished stroke keeps its pixels: no colour or width change redraws it.
  void PenChanged() override {}

 private:
  void Draw();

  Gdiplus::GraphicsPath path{Gdiplus::FillModeAlternate};
  bool DrawCustom = false;
};

}  // namespace qv
