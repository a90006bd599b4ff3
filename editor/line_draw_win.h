#pragma once
// The straight line (dmDraw) and arrow (dmArrow): drawn from the press to the
// cursor on the whole drawing surface, then cropped to its pixels. It moves by its
// body; its two end handles move one end while the other stays, and an arrow's
// head stays on its end.

#include "editor/draw_objects_win.h"

namespace qv {

class TLineDraw : public TBaseDrawTool {
 public:
  explicit TLineDraw(TComponent* owner);
  ~TLineDraw() override;
  std::string ClassName() const override { return "TLineDraw"; }

  void StartFreeHand(TPoint at) override;
  // The cursor while the line is drawn (overlay client coordinates).
  void AddPoint(TPoint at);
  void DragTo(TPoint, TPoint cursor) override { AddPoint(cursor); }
  void EndFreeHand() override;
  bool Resizable() const override { return false; }
  void SetBounds(int left, int top, int width, int height) override;

  // An end handle was pressed (0: the First end, 7: the Last end), the dragged end
  // is at `at`, and the drag ends.
  void BeginEndDrag(int nodeIndex);
  void DragEndTo(TPoint at);
  void EndEndDrag();

  // Where the line starts and ends (overlay client coordinates); an arrow's head
  // is at Pts[1].
  TPoint Pts[2];
  bool HandDraw = true;
  TSizerElement* NodeFirst = nullptr;
  TSizerElement* NodeLast = nullptr;

  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(TShiftState shift, int x, int y) override;

 protected:
  void DoPointLeave(TSizerElement* node) override;
  void DoPointDown(TSizerElement* node, TMouseButton button, TShiftState shift, int x,
                   int y) override;
  void DoStartMoving() override;
  void DoEndMoving() override;
  // A new colour or width redraws the line between its two end points.
  void PenChanged() override;

 private:
  void Draw();
  void ChangedDrawMode(TDrawMode value);
  void FullSize();
  // Crops to the drawn pixels and takes the path's ends as the line's points.
  void Finish(TPoint from, TPoint to);
  void PlaceNodes();
  void ShowEndNodes(bool show);
  void OnMessage(TMsg& msg, bool& handled);

  Gdiplus::GraphicsPath Path;
  TPoint ContinuePoint, LastP;
  bool HeadFixed = false;
  TPoint PtsC[2];
  int CLeft = 0, CTop = 0;
  bool DoChangePts = false;
  bool StartMove = false;
  bool Redrawing = false;
};

}  // namespace qv
