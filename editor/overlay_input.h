#pragma once
// The overlay's input rules without a window: what a press creates for each tool,
// how the drag sizes it and which releases drop it, the remembered bounds of the
// selection and the objects, keyboard editing, Escape, Shift snapping, z-order,
// undo and free-all. The window side hands in the controls and the services below.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/window_props.h"
#include "editor/attach_control.h"
#include "editor/control_popup_menu.h"
#include "editor/draw_objects.h"
#include "editor/number_circle.h"
#include "platform/ui/colors.h"
#include "platform/ui/geometry.h"
#include "widgets/sizer_comp.h"

namespace qv {

// Ticks of the 10 ms snapping timer that Shift must be held alone before snapping
// replaces a selection drawn by hand: a Shift pressed on the way to Ctrl+Shift+C is
// no request to snap.
inline constexpr int kSnapDelayTicks = 30;

// Modifier and button bits of a key or mouse event (the values of TShiftState).
inline constexpr unsigned kShiftBit = 1, kAltBit = 2, kCtrlBit = 4;
// The keys the overlay itself handles (virtual-key codes).
inline constexpr uint16_t kKeyEscape = 27, kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39,
                          kKeyDown = 40;

// A control the overlay remembers and edits with the keys: the selection or an
// object. Bounds are in the overlay's parent's client coordinates.
class IOverlayControl {
 public:
  virtual ~IOverlayControl() = default;
  virtual TRect ControlBounds() const = 0;
  virtual void SetControlBounds(const TRect& bounds) = 0;
  virtual void SetControlVisible(bool visible) = 0;
  virtual void ChangeColorNodes(TNodeColorMode mode) = 0;
};

class ISelection : public IOverlayControl {
 public:
  virtual TNodeColorMode NodeColors() const = 0;
  // The rectangle spanned by the press point (overlay client) and the cursor (parent).
  virtual void MouseDraw(int x1, int y1, int x2, int y2) = 0;
  // Behind every object (its edges and handles in front), or in front of them.
  virtual void SendSelectionToBack() = 0;
  virtual void BringSelectionToFront() = 0;
};

// An annotation object as a press makes it; the factory has configured it.
class IDrawObject : public IOverlayControl {
 public:
  // Tells its own start-of-sizing and end-of-sizing listeners.
  virtual void StartSizing() = 0;
  virtual void EndSizing() = 0;
  virtual void StartFreeHand(TPoint at) = 0;
  // The drag from the press to the cursor (parent coordinates).
  virtual void DragTo(TPoint press, TPoint cursor) = 0;
  // The release: a stroke or line is cropped to its drawn pixels.
  virtual void EndFreeHand() = 0;
  // A text object asks for its text (a modal dialog).
  virtual void GetText() = 0;
  virtual void FreeObject() = 0;
};

// What a press gives the object it creates.
struct TDrawObjectSetup {
  TDrawMode DrawMode = TDrawMode::dmDraw;
  // Its menu's items; the others are hidden.
  TMenuItemSet VisibleItems{};
  int WidthDraw = 1;
  uint8_t Opacity = 255;
  uint32_t ColorDraw = 0;  // ARGB
  // Numbered circles only.
  int NumberValue = 0;
  uint32_t ColorFirstDraw = 0, ColorSecondDraw = 0;
  friend bool operator==(const TDrawObjectSetup&, const TDrawObjectSetup&) = default;
};

// The setup of the object a press with `tool` makes (not edcSelective).
TDrawObjectSetup DrawObjectSetup(TEnumDrawingControl tool, int lineWidth, int markerWidth,
                                 uint32_t firstColor, uint32_t secondColor, int numberValue);
// Its bounds at the press (parent coordinates).
TRect NewObjectBounds(TEnumDrawingControl tool, TPoint at);
// The release at `cursor` of a drawing that began at `press` discards it: a line
// or arrow of no length, a shape of no width or height.
bool DropsDrawing(TEnumDrawingControl tool, TPoint press, TPoint cursor);

class IDrawObjectFactory {
 public:
  virtual ~IDrawObjectFactory() = default;
  // A new object for the tool, configured, disabled and on the overlay; null when
  // the tool has no object here.
  virtual IDrawObject* CreateDrawObject(TEnumDrawingControl tool,
                                        const TDrawObjectSetup& setup) = 0;
};

class ISnapSource {
 public:
  virtual ~ISnapSource() = default;
  virtual TPoint CursorPos() = 0;  // screen
  virtual const TWindowProps& Windows() = 0;
  virtual TPoint ScreenToParent(TPoint p) = 0;
};

class ISnapTimer {
 public:
  virtual ~ISnapTimer() = default;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// The remembered state of one selectable control.
struct TItems {
  IOverlayControl* Item = nullptr;
  int FHeight = 0, FWidth = 0, FLeft = 0, FTop = 0;
  TNodeColorMode ColorNode = TNodeColorMode::ncmNormal;
  bool FVisible = false;  // the bounds may be restored
};

class TOverlayInput {
 public:
  TOverlayInput(IDrawObjectFactory& factory, ISnapSource& snap, ISnapTimer& timer)
      : FFactory(factory), FSnap(snap), FTimer(timer) {}

  using TControlEvent = std::function<void(IOverlayControl* sender)>;

  TEnumDrawingControl DrawControl = TEnumDrawingControl::edcSelective;
  int SetNumberValue = 1;
  int LineWidth = 3;
  int MarkerWidth = 15;
  // The tool box's two colours ($00BBGGRR).
  std::function<uint32_t()> FirstColor, SecondColor;

  // Fired with the selection: a new one is drawn / its drawing ended.
  TControlEvent OnSelectiveStartSizing, OnSelectiveEndSizing;
  // Fired with null: the drawing was dropped at the release.
  TControlEvent OnControlEndSizing;
  // Window snapping set the selection.
  std::function<void()> OnFindedWindow;

  // Attaches the selection; its entry moves over from a previous one.
  void SetSelective(ISelection* selection);
  ISelection* Selective() const { return FSetSelective; }

  // The left button on the overlay itself: `client` in overlay coordinates,
  // `parent` the same point in its parent's.
  void Press(TPoint client, TPoint parent);
  void Drag(TPoint parent);
  // The left button went up anywhere.
  void Release(TPoint parentCursor);
  bool Drawing() const { return FGoDraw; }

  TItems& AddAttach(IOverlayControl* item);
  TItems* ItemOf(const IOverlayControl* control);
  void UpdatedSettingControlPoint(IOverlayControl* control);
  void UpdatedSettingControlSize(IOverlayControl* control);
  // Selects the control for keyboard editing; null: none.
  void SelectControl(IOverlayControl* control, TBaseMode mode);
  IOverlayControl* CurrentSelective() const { return FCurrentSelective; }
  void CloseSelective();

  // After the main form's own handling.
  void KeyDown(uint16_t key, unsigned shift);
  void KeyUp();
  // One tick of the snapping timer.
  void SnapTick();
  // The text of the window the selection was snapped to; a selection made any other
  // way, and a new capture, forget it.
  const std::string& FoundedWindowText() const { return FFoundedWindowText; }
  void ForgetFoundedWindow() { FFoundedWindowText.clear(); }

  // 0: the selection behind the objects; 1: in front.
  void SelectionZOrder(uintptr_t front);

  // An object went: it is no longer listed, remembered or selected.
  void ForgetControl(IOverlayControl* control);
  void UndoElements();
  void FreeAllElements();
  int ElementCount() const { return static_cast<int>(FDrawingElement.size()) - 1; }
  const std::vector<IDrawObject*>& DrawingElement() const { return FDrawingElement; }

 private:
  void PressObject(TPoint at);
  void ProcessMouseProc();
  // The corners a selection or shape drag spans from the press to the cursor; other
  // tools draw where the cursor is.
  std::pair<TPoint, TPoint> AreaCorners(TPoint press, TPoint cursor) const;

  IDrawObjectFactory& FFactory;
  ISnapSource& FSnap;
  ISnapTimer& FTimer;
  ISelection* FSetSelective = nullptr;
  IOverlayControl* FDrawingControl = nullptr;
  IDrawObject* FDrawingObject = nullptr;
  TEnumDrawingControl FDrawingTool = TEnumDrawingControl::edcSelective;
  IOverlayControl* FCurrentSelective = nullptr;
  TBaseMode FCurrentMode = TBaseMode::bmMove;
  std::vector<TItems> FItems;
  std::vector<IDrawObject*> FDrawingElement;
  std::string FFoundedWindowText;
  TPoint FPress, FPressParent;
  bool FGoDraw = false;
  bool FIsStartNewSelDraw = false;
  bool FLockProcessMouse = false;
  bool FIsShiftPressed = false;
  int FSnapWait = 0;  // ticks left before snapping starts
  // The selection's last change came from snapping, not from the user's hand.
  bool FSelectionSnapped = false;
  bool FSnapping = false;
};

}  // namespace qv
