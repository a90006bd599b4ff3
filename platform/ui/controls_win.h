#pragma once
// Controls: TControl is a windowless control painted onto its parent; TWinControl
// owns a window and hosts windowless children (paints them in z-order and routes
// the mouse to them). All window messages of our windows come through one window
// procedure that catches every exception at the boundary.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/colors.h"
#include "platform/ui/component.h"
#include "platform/ui/geometry.h"
#include "platform/ui/pointer_router.h"

namespace qv {

class TDibSection;

class TWinControl;
// The control of one of our windows, or of the nearest of its parents that is
// ours; null when none is.
TWinControl* FindControl(HWND hwnd);
LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
class TPopupMenu;

enum class TCursor {
  crDefault,
  crArrow,
  crCross,
  crHandPoint,
  crSizeAll,
  crSizeNWSE,
  crSizeNESW,
  crSizeNS,
  crSizeWE,
  crIBeam,
  crHourGlass,
  crNo
};

using TShiftState = unsigned;
enum : unsigned {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};

using TMouseEvent =
    std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// `key` is the virtual-key code; a handler may set it to 0 to swallow the key.
using TKeyEvent = std::function<void(TObject* sender, uint16_t& key, TShiftState shift)>;
// `key` is the typed character; a handler may set it to 0 to drop it.
using TKeyPressEvent = std::function<void(TObject* sender, wchar_t& key)>;

// The modifier keys held now, as the keyboard state of the message being handled says.
TShiftState KeyboardShiftState();
// Where the cursor was when the message being handled was posted (screen). Drags and
// timers follow it rather than GetCursorPos, which may run ahead of the messages
// (and under Wine lags behind injected input).
TPoint MessageCursorPos();

struct TMessage {
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;
  LRESULT Result = 0;
};

// The RGB value GDI draws for a colour (system colours resolved).
COLORREF ColorToRGB(TColor color);
HCURSOR CursorHandle(TCursor cursor);
// Messages a control built on a system class leaves to that class: it paints,
// takes the mouse and sets its own cursor.
bool IsSystemDrawnMessage(UINT msg);

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TRect BoundsRect() const { return TRect::Bounds(FLeft, FTop, FWidth, FHeight); }
  virtual TRect ClientRect() const { return {0, 0, FWidth, FHeight}; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  virtual void SetEnabled(bool enabled);
  // Visible here and up to a visible window.
  virtual bool Showing() const;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor) { FCursor = cursor; }
  std::string Hint;
  bool ShowHint = false;
  // Shown by a right click on the control; the menu must outlive the control.
  TPopupMenu* PopupMenu = nullptr;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  virtual void Click();
  virtual void DblClick();
  // The mouse came over / left the control (also called directly to simulate hovering).
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);

  virtual void Invalidate();
  // Invalidates a rectangle in the parent's client coordinates (the control's own
  // when it is windowed).
  void InvalidateArea(const TRect& area) const;
  // Invalidates and paints at once.
  void Repaint();
  void BringToFront();
  void SendToBack();
  virtual TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  virtual bool IsWindowed() const { return false; }
  // Whether the point (client coordinates) takes the mouse; a control with
  // see-through parts lets presses and hovering there reach what lies below.
  virtual bool HitTest(TPoint p) const {
    (void)p;
    return true;
  }

  TPropertyInfo PropertyInfo(std::string_view property) const override;
  std::string GetStringProperty(std::string_view property) const override;
  void SetStringProperty(std::string_view property, const std::string& value) override;

 protected:
  // A windowless control paints here: origin at its top-left, clipped to its bounds.
  virtual void PaintControl(HDC dc) { (void)dc; }
  // After the position or size changed.
  virtual void BoundsChanged() {}
  // What must be painted again after the bounds went from `oldBounds` to the
  // current ones: both rectangles, unless the control knows better.
  virtual void InvalidateBoundsChange(const TRect& oldBounds);
  virtual void TextChanged() { Invalidate(); }
  // The window the control paints on (its own, or its parent's), null when none yet.
  HWND HostWindow() const;

  // Set directly by windows that learn their bounds from the system.
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FVisible = true;

 private:
  friend class TWinControl;
  TWinControl* FParent = nullptr;
  bool FEnabled = true;
  std::string FCaption;
  TColor FColor = clBtnFace;
  TCursor FCursor = TCursor::crDefault;
};

class TWinControl : public TControl, public ITranslationContainer {
 public:
  explicit TWinControl(TComponent* owner);
  // Owned components and child controls go first, then the window.
  ~TWinControl() override;
  std::string ClassName() const override { return "TWinControl"; }

  // Makes the window when there is none yet.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }

  size_t ControlCount() const { return FControls.size(); }
  TControl* Controls(size_t index) const { return FControls.at(index); }
  bool ContainsControl(const TControl* control) const;
  // The topmost visible and enabled windowless child at a client point, or null.
  TControl* ControlAtPos(TPoint p) const;
  // The windowless child the mouse is over, null when none.
  TControl* MouseControl() const { return FRouter.Hovered(); }

  bool IsWindowed() const override { return true; }
  bool Showing() const override;
  TRect ClientRect() const override;
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  void Invalidate() override;
  TPoint ClientToScreen(TPoint p) const override;
  bool Focused() const { return FHandle && GetFocus() == FHandle; }
  void SetFocus() { ::SetFocus(Handle()); }
  // Sends a message to the window procedure of the control, as SendMessage would.
  LRESULT Perform(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

  // Keys pressed and released while the window has the keyboard focus.
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void KeyPress(wchar_t& key);
  // Tab, Enter and Escape that the focused control does not want are offered to
  // its top-level window; true when that window used the key.
  virtual bool DialogKey(uint16_t key, TShiftState shift) {
    (void)key;
    (void)shift;
    return false;
  }
  // The control itself uses the key (a multi-line edit wants Enter).
  virtual bool WantsKey(uint16_t key) const {
    (void)key;
    return false;
  }
  // The outermost windowed parent (the form), this control when it has none.
  TWinControl* TopLevelControl();

  TContainerKind ContainerKind() const override { return TContainerKind::ckControl; }
  size_t ChildCount() const override { return FControls.size(); }
  ITranslatable* Child(size_t index) override { return FControls.at(index); }

 protected:
  struct TCreateParams {
    DWORD Style = 0;
    DWORD ExStyle = 0;
    HWND Parent = nullptr;
    int X = 0, Y = 0, Width = 0, Height = 0;
    UINT ClassStyle = CS_DBLCLKS;
    // A system class ("EDIT") that the window class is built on: its procedure
    // becomes the default handler and its class style replaces ClassStyle.
    std::wstring BaseClassName;
  };
  virtual void CreateParams(TCreateParams& params);
  // Called once the window exists (before its windowed children get theirs).
  virtual void HandleCreated() {}
  // A child control was added, removed, moved, resized, shown or hidden.
  virtual void ChildBoundsChanged(TControl* child) { (void)child; }
  // A notification code the system control sent its parent in WM_COMMAND.
  virtual void CommandNotify(WORD code) { (void)code; }
  // Whether a right click at a client point that no child takes opens this
  // window's own popup menu.
  virtual bool TakesContextMenuAt(TPoint client) const {
    (void)client;
    return true;
  }
  // WM_NOTIFY, WM_HSCROLL, WM_VSCROLL, WM_DRAWITEM and WM_CTLCOLOR* that the system
  // control sent its parent about itself; true when handled (message.Result set).
  virtual bool ReflectedMessage(TMessage& message) {
    (void)message;
    return false;
  }
  // Key and character messages as the window procedure handles them: the events,
  // then the dialog keys; true when the message was used up. Controls that own
  // system child windows (a combo box's edit) pass theirs here.
  bool HandleKeyMessage(TMessage& message);
  virtual void WndProc(TMessage& message);
  void DefaultHandler(TMessage& message);
  // The background, in client coordinates; the windowless children are drawn over it.
  virtual void PaintWindow(HDC dc, const RECT& area);
  // The window's own text follows the caption.
  void TextChanged() override;
  void DestroyHandle();

 private:
  friend class TControl;
  friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);

  void CreateHandle();
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  void ControlCannotTakeMouse(TControl* control);
  void WMPaint();
  void PaintArea(HDC dc, const RECT& area);
  void PaintControls(HDC dc, const RECT& area);
  void RouteMouse(const TMessage& message);
  bool ReflectToChild(TMessage& message);
  void HoverOver(TControl* under);
  void MouseLeftWindow();
  bool SetCursorForPoint();
  bool ShowContextMenu(const TMessage& message);
  bool UpdateBoundsFromWindow();

  std::vector<TControl*> FControls;  // z-order: last on top
  HWND FHandle = nullptr;
  WNDPROC FDefWndProc = DefWindowProcW;
  TPointerRouter<TControl> FRouter;
  bool FTrackingLeave = false;
  // Kept from paint to paint: fresh pages for every paint of a full-screen window cost more
  // than the painting.
  std::unique_ptr<TDibSection> FPaintBuffer;
  bool FPainting = false;
};

// A new control of `owner`, named and placed on `parent` (the forms built in code).
template <class T>
T* Place(TComponent* owner, TWinControl* parent, const char* name, int x, int y, int w, int h) {
  auto* control = new T(owner);
  control->SetName(name);
  control->SetParent(parent);
  control->SetBounds(x, y, w, h);
  return control;
}

}  // namespace qv
