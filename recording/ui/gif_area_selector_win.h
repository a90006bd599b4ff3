#pragma once
// The GIF capture screen's selection: TGIFAreaSelector, a see-through rectangle
// with dashed edges and eight sizing handles that moves and resizes like the
// editor's selection, and TBackgroundContainer, the black surface on which a drag
// draws a new area and Shift snaps it to the window under the cursor.

#include <memory>

#include "app/window_props.h"
#include "platform/ui/controls_win.h"
#include "platform/ui/timer_win.h"
#include "widgets/line_space_win.h"
#include "widgets/sizer_comp_win.h"

namespace qv {

// What the background needs of the area it draws; not an owner of it.
class IGIFAreaSelector {
 public:
  virtual void SetAreaFromPoints(int x1, int y1, int x2, int y2) = 0;
  virtual void HideArea() = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual void ShowArea() = 0;
  virtual TControl* GetControl() = 0;
  virtual TRect GetOldSize() const = 0;
  virtual void SetOldSize(const TRect& rect) = 0;

 protected:
  ~IGIFAreaSelector() = default;
};

// The colour painted inside the area; the capture screen makes it transparent.
inline constexpr TColor kGIFAreaColor = clTeal;

class TGIFAreaSelector : public TControl, public IGIFAreaSelector {
 public:
  explicit TGIFAreaSelector(TComponent* owner);
  ~TGIFAreaSelector() override;
  std::string ClassName() const override { return "TGIFAreaSelector"; }

  void SetAreaFromPoints(int x1, int y1, int x2, int y2) override;
  void HideArea() override { SetVisible(false); }
  void SetBounds(int left, int top, int width, int height) override;
  void ShowArea() override { SetVisible(true); }
  TControl* GetControl() override { return this; }
  TRect GetOldSize() const override { return FOldSize; }
  void SetOldSize(const TRect& rect) override { FOldSize = rect; }

  void SetParent(TWinControl* parent) override;
  void SetVisible(bool visible) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

  TSizerComp& SizerObj() { return *FSizerObj; }
  TLineSpace *LB, *RB, *TB, *BB;
  TOnSizePosChanged OnSizePosChanged;
  TOnVisibleChanged OnVisible;

 protected:
  void PaintControl(HDC dc) override;

 private:
  std::unique_ptr<TSizerComp> FSizerObj;
  TRect FOldSize{};
};

class TBackgroundContainer : public TWinControl {
 public:
  explicit TBackgroundContainer(TComponent* owner);
  std::string ClassName() const override { return "TBackgroundContainer"; }

  IGIFAreaSelector* Selector() const { return FSelector; }
  void SetSelector(IGIFAreaSelector* selector) { FSelector = selector; }
  // The windows the last snap tick listed (container coordinates). Other programs'
  // titles: kept in memory only, never logged.
  const TWindowProps& WindowProps() const { return FWindowProps; }
  bool Drawing() const { return FDrawing; }
  bool Snapping() const { return FProcessMouse->Enabled(); }
  // One snap tick: list the windows, then snap to the one under the cursor.
  void ProcessMouseTimer();

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyUp(uint16_t& key, TShiftState shift) override;

 private:
  void EnumerateWindowProps();
  void SnapToWindowUnderCursor();

  int FX1 = 0, FY1 = 0;
  bool FDrawing = false;
  bool FLockProcessMouse = false;
  bool FIsShiftPressed = false;
  IGIFAreaSelector* FSelector = nullptr;
  TWindowProps FWindowProps;
  TTimer* FProcessMouse;
};

}  // namespace qv
