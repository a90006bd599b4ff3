/*
 * Each window of these controls shares one window procedure, which finds the control in the
 * window's user data and hands the message to its WndProc; what that leaves over goes to the
 * class's default procedure. Windowless children exist only in their parent's FControls: the
 * parent paints them into its buffer, and passes mouse events on to them with the help of FRouter.
 * The order of FControls is the stacking order, the last on top. Handlers can remove or delete
 * controls, so pointers are checked against FControls again between one handler and the next.
 */
#include "platform/ui/controls_win.h"

#include <windowsx.h>

#include <algorithm>
#include <map>

#include "platform/graphics/dib_section_win.h"
#include "platform/os/sys_error_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"
#include "platform/ui/menus_win.h"
#include "platform/ui/paint_areas.h"

namespace qv {

COLORREF ColorToRGB(TColor color) {
  // clBtnFace (0x8000000F) asks the system for colour 15. Any other top byte is just cut off, so
  // clNone (0x1FFFFFFF) comes out as white.
  if (IsSystemColor(color)) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0xFFFFFF;
}

TShiftState KeyboardShiftState() {
  TShiftState s = 0;
  // A negative value means that the key is down. GetKeyState goes by the messages taken from the
  // queue so far, so the result fits the message being handled and not the keyboard at this
  // instant.
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s |= ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s |= ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s |= ssMiddle;
  return s;
}

TPoint MessageCursorPos() {
  const DWORD pos = GetMessagePos();
  // The two halves are signed: on a monitor left of or above the primary one the coordinates are
  // negative.
  return {GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
}

HCURSOR CursorHandle(TCursor cursor) {
  const wchar_t* id = IDC_ARROW;
  switch (cursor) {
    case TCursor::crDefault:
    case TCursor::crArrow:
      id = IDC_ARROW;
      break;
    case TCursor::crCross:
      id = IDC_CROSS;
      break;
    case TCursor::crHandPoint:
      id = IDC_HAND;
      break;
    case TCursor::crSizeAll:
      id = IDC_SIZEALL;
      break;
    case TCursor::crSizeNWSE:
      id = IDC_SIZENWSE;
      break;
    case TCursor::crSizeNESW:
      id = IDC_SIZENESW;
      break;
    case TCursor::crSizeNS:
      id = IDC_SIZENS;
      break;
    case TCursor::crSizeWE:
      id = IDC_SIZEWE;
      break;
    case TCursor::crIBeam:
      id = IDC_IBEAM;
      break;
    case TCursor::crHourGlass:
      id = IDC_WAIT;
      break;
    case TCursor::crNo:
      id = IDC_NO;
      break;
  }
  return LoadCursorW(nullptr, id);
}

// --- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  // The parent's destructor deletes its children until FControls is empty, and this call is what
  // takes each of them out.
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == FParent || parent == this) return;
  // The old parent must let go first, because InsertControl does not look at FParent. For a
  // windowed control this destroys its window; the new parent makes another when it has a window
  // itself and the control is visible.
  if (FParent) FParent->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  // Taken before the fields change, since both the place left and the place taken must be
  // repainted.
  const TRect oldBounds = BoundsRect();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  InvalidateBoundsChange(oldBounds);
  BoundsChanged();
  if (FParent) FParent->ChildBoundsChanged(this);
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  // Marked while the control still counts as visible. The paint itself comes later, with the flag
  // off, and then shows what lies beneath.
  if (!visible) Invalidate();
  FVisible = visible;
  if (visible) Invalidate();
  if (!visible && FParent) FParent->ControlCannotTakeMouse(this);
  if (FParent) FParent->ChildBoundsChanged(this);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  if (!enabled && FParent) FParent->ControlCannotTakeMouse(this);
  Invalidate();
}

bool TControl::Showing() const {
  // A windowless control asks upwards until a windowed parent answers from the state of its real
  // window.
  return FVisible && FParent && FParent->Showing();
}

void TControl::SetCaption(const std::string& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  TextChanged();
}

void TControl::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Invalidate();
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}
void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}
void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}
void TControl::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

HWND TControl::HostWindow() const {
  if (IsWindowed()) {
    auto* self = static_cast<const TWinControl*>(this);
    return self->HandleAllocated() ? self->FHandle : nullptr;
  }
  // A windowless control draws on its parent's window, so its rectangles are in the parent's
  // client coordinates. Null until that window exists; there is nothing to repaint then.
  return FParent && FParent->HandleAllocated() ? FParent->FHandle : nullptr;
}

void TControl::Invalidate() {
  if (HWND window = HostWindow()) {
    const RECT r{FLeft, FTop, FLeft + FWidth, FTop + FHeight};
    InvalidateRect(window, &r, FALSE);
  }
}

void TControl::InvalidateArea(const TRect& area) const {
  if (HWND window = HostWindow(); window && !area.IsEmpty()) {
    const RECT r{area.Left, area.Top, area.Right, area.Bottom};
    InvalidateRect(window, &r, FALSE);
  }
}

void TControl::InvalidateBoundsChange(const TRect& oldBounds) {
  if (!FVisible) return;
  // Two rectangles and not their union: a 10 by 10 control moved from 0,0 to 500,500 marks 200
  // pixels, where the union would be 510 by 510. WMPaint makes use of such separate parts.
  InvalidateArea(oldBounds);
  InvalidateArea(BoundsRect());
}

void TControl::Repaint() {
  Invalidate();
  // Paints at once and not when the queue runs empty. For a windowless control this covers
  // everything that is pending in the parent's window.
  if (HWND window = HostWindow()) UpdateWindow(window);
}

void TControl::BringToFront() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  std::erase(list, this);
  // The end of the list is painted last and hit first. For a windowed control the system keeps a
  // stacking order of its own, which has to be changed along with the list.
  list.push_back(this);
  if (IsWindowed() && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->FHandle, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  std::erase(list, this);
  list.insert(list.begin(), this);
  if (IsWindowed() && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->FHandle, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
}

TPoint TControl::ClientToScreen(TPoint p) const {
  if (!FParent) return p;
  // Each windowless level adds its offset until a parent with a window converts the sum. Without a
  // parent the point is returned as it came.
  return FParent->ClientToScreen({p.X + FLeft, p.Y + FTop});
}

TPoint TControl::ScreenToClient(TPoint p) const {
  // The inverse is found by subtraction: with the client origin at 300,200 on the screen, the
  // point 310,250 becomes 10,50.
  const TPoint origin = ClientToScreen({0, 0});
  return {p.X - origin.X, p.Y - origin.Y};
}

TPropertyInfo TControl::PropertyInfo(std::string_view property) const {
  if (SamePropertyName(property, "Caption") || SamePropertyName(property, "Hint"))
    return {TPropertyKind::pkString, true, true};
  for (const char* other :
       {"Left", "Top", "Width", "Height", "Visible", "Enabled", "Color", "Cursor", "ShowHint"})
    if (SamePropertyName(property, other)) return {TPropertyKind::pkOther, true, true};
  return TComponent::PropertyInfo(property);
}

std::string TControl::GetStringProperty(std::string_view property) const {
  if (SamePropertyName(property, "Caption")) return FCaption;
  if (SamePropertyName(property, "Hint")) return Hint;
  return TComponent::GetStringProperty(property);
}

void TControl::SetStringProperty(std::string_view property, const std::string& value) {
  if (SamePropertyName(property, "Caption"))
    SetCaption(value);
  else if (SamePropertyName(property, "Hint"))
    Hint = value;
  else
    TComponent::SetStringProperty(property, value);
}

// --- the window procedure of all our controls

namespace {

// The default procedure of each window class we registered, by name and by atom
// (main thread only).
struct TControlClasses {
  std::map<std::wstring, WNDPROC> ByName;
  // Also tells our windows from foreign ones: FindControl reads the user data only of classes
  // listed here, since other classes may keep anything in it.
  std::map<ATOM, WNDPROC> ByAtom;
};
TControlClasses& ControlClasses() {
  static TControlClasses classes;
  return classes;
}

// Registers the class once; returns the procedure that handles what our window
// procedure leaves to the default.
WNDPROC RegisterControlClass(const std::wstring& name, UINT style, const std::wstring& baseClass) {
  TControlClasses& classes = ControlClasses();
  if (auto it = classes.ByName.find(name); it != classes.ByName.end()) return it->second;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  WNDPROC defaultProc = DefWindowProcW;
  if (!baseClass.empty()) {
    // A superclass: the system class's look and window bytes, our procedure first.
    if (!GetClassInfoExW(nullptr, baseClass.c_str(), &wc)) throw EOSError(GetLastError());
    // Must be read before lpfnWndProc is replaced below. The style comes from the system class in
    // this case, and the style parameter is not used.
    defaultProc = wc.lpfnWndProc;
  } else {
    wc.style = style;
  }
  wc.lpfnWndProc = ControlWindowProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = name.c_str();
  ATOM atom = RegisterClassExW(&wc);
  if (!atom) {
    if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) throw EOSError(GetLastError());
    // The class stands already, so its atom is looked up instead: FindControl and ClassDefault go
    // by the atom.
    atom = static_cast<ATOM>(GetClassInfoExW(wc.hInstance, name.c_str(), &wc));
  }
  classes.ByName[name] = defaultProc;
  if (atom) classes.ByAtom[atom] = defaultProc;
  return defaultProc;
}

// For messages that reach no control (before creation, after DestroyHandle).
LRESULT ClassDefault(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto& byAtom = ControlClasses().ByAtom;
  // The atom is known before the first window of a class is made, so even the messages that
  // precede WM_NCCREATE reach the system class's own procedure.
  const auto it = byAtom.find(static_cast<ATOM>(GetClassLongPtrW(hwnd, GCW_ATOM)));
  if (it == byAtom.end() || it->second == DefWindowProcW)
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  return CallWindowProcW(it->second, hwnd, msg, wParam, lParam);
}

TShiftState ShiftFromKeys(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  // Mouse messages carry no flag for Alt, so it comes from the keyboard state.
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// The update region's rectangles, those close together joined, when painting them one by one
// is clearly cheaper than their bounding box (a drag leaves thin strips at both ends); else
// empty.
std::vector<RECT> SeparateUpdateRects(HWND hwnd) {
  TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
  // FALSE leaves the region and the background alone. A single rectangle or an empty region gives
  // an empty list, and WMPaint then does one ordinary paint.
  if (GetUpdateRgn(hwnd, region.Get(), FALSE) != COMPLEXREGION) return {};
  // The first call only returns the size needed; the second one fills the buffer.
  const DWORD bytes = GetRegionData(region.Get(), 0, nullptr);
  if (bytes == 0) return {};
  std::vector<uint8_t> data(bytes);
  auto* header = reinterpret_cast<RGNDATA*>(data.data());
  if (GetRegionData(region.Get(), bytes, header) != bytes) return {};
  const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
  std::vector<RECT> list(rects, rects + header->rdh.nCount);
  const RECT& box = header->rdh.rcBound;
  int64_t area = 0;
  for (const RECT& r : list) area += int64_t{r.right - r.left} * (r.bottom - r.top);
  const int64_t boxArea = int64_t{box.right - box.left} * (box.bottom - box.top);
  // The rectangles of a region do not overlap, so their sum is the true area. Two strips of 1000
  // by 4 in a box of 1000 by 600 make 8000 of 600000 pixels and stay separate; from more than half
  // of the box on, one paint is used.
  if (list.size() > 64 || area * 2 > boxArea) return {};
  std::vector<TRect> parts;
  for (const RECT& r : list) parts.push_back(TRect{r.left, r.top, r.right, r.bottom});
  list.clear();
  for (const TRect& r : PaintAreas(std::move(parts)))
    list.push_back(RECT{r.Left, r.Top, r.Right, r.Bottom});
  return list;
}

struct TPaintScope {
  HWND Window;
  // Must stay declared before DC: members are initialized in this order, and BeginPaint, called
  // for DC, fills Ps.
  PAINTSTRUCT Ps{};
  HDC DC;
  explicit TPaintScope(HWND w) : Window(w), DC(BeginPaint(w, &Ps)) {}
  ~TPaintScope() { EndPaint(Window, &Ps); }
};

}  // namespace

TWinControl* FindControl(HWND hwnd) {
  const auto& byAtom = ControlClasses().ByAtom;
  // Climbs from windows that are not ours, such as the parts inside a system control, to the
  // nearest control around them. For a popup window GetParent gives its owner, so the search can
  // go on there.
  for (; hwnd; hwnd = GetParent(hwnd)) {
    if (byAtom.count(static_cast<ATOM>(GetClassLongPtrW(hwnd, GCW_ATOM))) == 0) continue;
    if (auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
      return control;
  }
  return nullptr;
}

LRESULT CALLBACK ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_NCCREATE) {
    control = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    // Set before CreateWindowExW returns, because WM_CREATE and other messages sent during the
    // creation already use the handle.
    if (control) control->FHandle = hwnd;
  }
  if (!control) return ClassDefault(hwnd, msg, wParam, lParam);
  // The last message of a window, seen here when the system destroys it, for instance along with
  // its parent. The control lives on without a window, and Handle() can make a new one.
  // FDefWndProc is called directly because DefaultHandler does nothing once FHandle is null.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    control->FHandle = nullptr;
    control->FRouter = {};
    control->FTrackingLeave = false;
    return CallWindowProcW(control->FDefWndProc, hwnd, msg, wParam, lParam);
  }
  // Counts this call as one level, so a component released by a handler below is not deleted while
  // that handler is still on the stack.
  TReleaseQueue::TDepthGuard depth;
  TMessage message{msg, wParam, lParam, 0};
  try {
    control->WndProc(message);
  } catch (...) {
    // An exception must not travel through the system's frames that called this procedure. The
    // result is then whatever the handler had set, 0 if nothing.
    HandleCallbackException();
  }
  return message.Result;
}

// --- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Owned components can also be children; deleting them first takes them out of FControls, so the
  // loop below meets only children that have another owner or none.
  DestroyComponents();
  while (!FControls.empty()) delete FControls.back();  // children go with their parent
  DestroyHandle();
}

HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::CreateParams(TCreateParams& params) {
  // WS_CLIPCHILDREN keeps the copy from the paint buffer off the child windows, which paint
  // themselves.
  params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (FVisible ? WS_VISIBLE : 0);
  if (!Enabled()) params.Style |= WS_DISABLED;  // disabled before its window was made
  params.Parent = Parent() ? Parent()->Handle() : nullptr;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
}

void TWinControl::CreateHandle() {
  TCreateParams params;
  CreateParams(params);
  const std::wstring className = ToWide(ClassName());
  // Needed before the window is made: messages arrive during CreateWindowExW and fall through to
  // FDefWndProc. The last argument of that call, this, is what WM_NCCREATE picks up.
  FDefWndProc = RegisterControlClass(className, params.ClassStyle, params.BaseClassName);
  HWND hwnd = CreateWindowExW(params.ExStyle, className.c_str(), ToWide(Caption()).c_str(),
                              params.Style, params.X, params.Y, params.Width, params.Height,
                              params.Parent, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd) throw EOSError(GetLastError());
  HandleCreated();
  // Goes by index because making a window runs handlers, which may change the list.
  for (size_t i = 0; i < FControls.size(); ++i)
    if (FControls[i]->IsWindowed()) static_cast<TWinControl*>(FControls[i])->HandleNeeded();
}

void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  HWND hwnd = FHandle;
  // No more messages to this object: it may be half destroyed already.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  // With the user data cleared, WM_NCDESTROY goes to ClassDefault and not to this object, so the
  // state it would have reset is reset here.
  FHandle = nullptr;
  FRouter = {};
  FTrackingLeave = false;
  DestroyWindow(hwnd);
}

bool TWinControl::ContainsControl(const TControl* control) const {
  return std::find(FControls.begin(), FControls.end(), control) != FControls.end();
}

TControl* TWinControl::ControlAtPos(TPoint p) const {
  // From the top down. Windowed children are passed over because the system sends them their mouse
  // messages itself. A disabled control is passed over too, so the click goes to what lies under
  // it or to the host.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!c->IsWindowed() && c->FVisible && c->FEnabled && c->BoundsRect().Contains(p) &&
        c->HitTest({p.X - c->FLeft, p.Y - c->FTop}))
      return c;
  }
  return nullptr;
}

bool TWinControl::Showing() const {
  return FHandle && IsWindowVisible(FHandle);
}

TRect TWinControl::ClientRect() const {
  if (!FHandle) return TControl::ClientRect();
  RECT r;
  GetClientRect(FHandle, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  control->FParent = this;
  if (control->IsWindowed()) {
    auto* child = static_cast<TWinControl*>(control);
    // With both windows present the existing one is moved over. Otherwise a window is made now
    // only for a visible child; a hidden one can wait until SetVisible.
    if (child->FHandle && FHandle)
      ::SetParent(child->FHandle, FHandle);
    else if (FHandle && child->FVisible)
      child->HandleNeeded();
  }
  control->Invalidate();
  ChildBoundsChanged(control);
}

void TWinControl::RemoveControl(TControl* control) {
  // Comes first because the area is found through FParent, which is cleared below. The router must
  // let go of the pointer as well, since the call may come from the control's own destructor; for
  // the same reason ChildBoundsChanged may not count on a whole object.
  control->Invalidate();
  ControlCannotTakeMouse(control);
  std::erase(FControls, control);
  control->FParent = nullptr;
  if (control->IsWindowed()) static_cast<TWinControl*>(control)->DestroyHandle();
  ChildBoundsChanged(control);
}

void TWinControl::ControlCannotTakeMouse(TControl* control) {
  // The capture stays to the release: a drag whose control hid must still end.
  FRouter.Forget(control);
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  // The fields are set before the window moves: SetWindowPos sends WM_WINDOWPOSCHANGED before it
  // returns, and UpdateBoundsFromWindow then finds nothing new. If the system settled on another
  // size, that message takes it over.
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle)
    SetWindowPos(FHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  BoundsChanged();
  if (Parent()) Parent()->ChildBoundsChanged(this);
}

bool TWinControl::UpdateBoundsFromWindow() {
  RECT r;
  if (!GetWindowRect(FHandle, &r)) return false;
  // The rectangle is in screen coordinates, and only a child's bounds are relative to its parent.
  // The style is tested because GetParent also returns the owner of a top-level window.
  if (HWND parent = GetParent(FHandle); parent && (GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  const TRect b{r.left, r.top, r.right, r.bottom};
  if (b == BoundsRect()) return false;
  FLeft = b.Left;
  FTop = b.Top;
  FWidth = b.Width();
  FHeight = b.Height();
  return true;
}

void TWinControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  // Set first, since CreateParams reads it when the window is made below. SW_SHOWNA shows the
  // window without activating it.
  FVisible = visible;
  if (FHandle)
    ShowWindow(FHandle, visible ? SW_SHOWNA : SW_HIDE);
  else if (visible && Parent() && Parent()->HandleAllocated())
    HandleNeeded();
  if (!visible && Parent()) Parent()->ControlCannotTakeMouse(this);
  if (Parent()) Parent()->ChildBoundsChanged(this);
}

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  TControl::SetEnabled(enabled);
  if (FHandle) EnableWindow(FHandle, enabled);
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}

TPoint TWinControl::ClientToScreen(TPoint p) const {
  if (!FHandle) return TControl::ClientToScreen(p);
  POINT pt{p.X, p.Y};
  ::ClientToScreen(FHandle, &pt);
  return {pt.x, pt.y};
}

LRESULT TWinControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage message{msg, wParam, lParam, 0};
  // Straight to the control, past the queue and ControlWindowProc: an exception reaches the
  // caller, and the release depth does not grow.
  WndProc(message);
  return message.Result;
}

bool IsSystemDrawnMessage(UINT msg) {
  switch (msg) {
    case WM_PAINT:
    case WM_ERASEBKGND:
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return true;
  }
  return false;
}

void TWinControl::DefaultHandler(TMessage& message) {
  // A handler may have destroyed the window in the meantime; the result is then 0.
  message.Result =
      FHandle ? CallWindowProcW(FDefWndProc, FHandle, message.Msg, message.WParam, message.LParam)
              : 0;
}

void TWinControl::WndProc(TMessage& message) {
  // A case that returns has dealt with the message; one that breaks lets the default procedure see
  // it too.
  switch (message.Msg) {
    case WM_PAINT:
      WMPaint();
      return;
    case WM_ERASEBKGND:
      message.Result = 1;  // WM_PAINT draws everything, through a buffer
      return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      // Not passed on, so the procedure of a system class gets none of these unless a derived
      // control sees to it.
      RouteMouse(message);
      return;
    case WM_RBUTTONUP:
      RouteMouse(message);
      break;  // the default handling makes WM_CONTEXTMENU of it
    case WM_MOUSELEAVE:
      MouseLeftWindow();
      return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
      if (HandleKeyMessage(message)) return;
      break;
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (ReflectToChild(message)) return;
      break;
    case WM_CAPTURECHANGED:
      // LParam is the window that gets the capture; when it is this one, nothing was lost.
      if (reinterpret_cast<HWND>(message.LParam) != FHandle) FRouter.CaptureLost();
      break;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(message.WParam) == FHandle && LOWORD(message.LParam) == HTCLIENT &&
          SetCursorForPoint()) {
        message.Result = TRUE;
        return;
      }
      break;
    case WM_CONTEXTMENU:
      if (ShowContextMenu(message)) return;
      break;
    case WM_COMMAND:
      // Handed to the child control that sent it.
      if (message.LParam != 0) {
        for (TControl* c : FControls) {
          if (c->IsWindowed() &&
              static_cast<TWinControl*>(c)->FHandle == reinterpret_cast<HWND>(message.LParam)) {
            // Returns right after the call, because the handler may change FControls and with it
            // the loop's iterators. A zero LParam, left to the default, means a menu or an
            // accelerator.
            static_cast<TWinControl*>(c)->CommandNotify(HIWORD(message.WParam));
            return;
          }
        }
      }
      break;
    case WM_WINDOWPOSCHANGED:
      if (UpdateBoundsFromWindow()) {
        BoundsChanged();
        if (Parent()) Parent()->ChildBoundsChanged(this);
      }
      // The default procedure has to see this message: it makes WM_SIZE and WM_MOVE of it.
      break;
  }
  DefaultHandler(message);
}

void TWinControl::PaintWindow(HDC dc, const RECT& area) {
  TBrushHandle brush(CreateSolidBrush(ColorToRGB(Color())));
  FillRect(dc, &area, brush.Get());
}

void TWinControl::WMPaint() {
  // Read before BeginPaint, which empties the update region.
  const std::vector<RECT> parts = SeparateUpdateRects(FHandle);
  if (parts.size() > 1) {
    // Each part in a paint of its own: Wine sends what one paint drew to the display
    // as one box around all of it, and a drag's thin strips span a large selection.
    RedrawWindow(FHandle, nullptr, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
    for (const RECT& part : parts) {
      // Everything was validated above, so BeginPaint finds this part alone.
      RedrawWindow(FHandle, &part, nullptr, RDW_INVALIDATE | RDW_NOCHILDREN);
      TPaintScope paint(FHandle);
      PaintArea(paint.DC, paint.Ps.rcPaint);
    }
    return;
  }
  TPaintScope paint(FHandle);
  PaintArea(paint.DC, paint.Ps.rcPaint);
}

void TWinControl::PaintArea(HDC dc, const RECT& area) {
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return;
  // One buffer for the update area: the background and every windowless child are
  // composed in it (alpha-blended controls need what lies under them), then copied.
  TDibSection own;
  TDibSection* buffer = &own;
  if (FPainting) {
    own = TDibSection(w, h);  // a paint inside a paint keeps to its own
  } else {
    if (!FPaintBuffer) FPaintBuffer = std::make_unique<TDibSection>();
    if (FPaintBuffer->Width() >= w && FPaintBuffer->Height() >= h) {
      // A kept buffer still holds the last paint; the part in use is zeroed before anything is
      // composed in it.
      for (int y = 0; y < h; ++y) std::fill_n(FPaintBuffer->View().Row(y), w, 0u);
    } else {
      // Each side grows on its own and does not shrink: after 800 by 100, an area of 300 by 400
      // gives 800 by 400.
      FPaintBuffer->EnsureSize(std::max(w, FPaintBuffer->Width()),
                               std::max(h, FPaintBuffer->Height()));
    }
    buffer = FPaintBuffer.get();
  }
  // Puts back the earlier value and not false, also after an exception: when an inner paint ends,
  // the outer one still has the shared buffer in use.
  struct TPaintingScope {
    bool& Flag;
    const bool Before = Flag;
    ~TPaintingScope() { Flag = Before; }
  } painting{FPainting};
  FPainting = true;
  TMemoryDC memory(dc);
  // Declared after the buffer and the memory DC, so it is undone first: the bitmap leaves the DC
  // before either of them goes.
  TSelectObject select(memory.Get(), buffer->Handle());
  // Painters keep to client coordinates: for an area that starts at 100,50, that point lands on
  // pixel 0,0 of the buffer.
  SetWindowOrgEx(memory.Get(), area.left, area.top, nullptr);
  // The kept buffer can be larger than the area: painters that ask for their clip box
  // (a drag step's thin strips of a large selection) must get the area's.
  IntersectClipRect(memory.Get(), area.left, area.top, area.right, area.bottom);
  PaintWindow(memory.Get(), area);
  PaintControls(memory.Get(), area);
  // The copy reads from the buffer's own corner, so the shifted origin has to be undone first.
  SetWindowOrgEx(memory.Get(), 0, 0, nullptr);
  BitBlt(dc, area.left, area.top, w, h, memory.Get(), 0, 0, SRCCOPY);
}

void TWinControl::PaintControls(HDC dc, const RECT& area) {
  const TRect update{area.left, area.top, area.right, area.bottom};
  for (size_t i = 0; i < FControls.size(); ++i) {
    TControl* c = FControls[i];
    if (c->IsWindowed() || !c->FVisible || c->FWidth <= 0 || c->FHeight <= 0) continue;
    if (!c->BoundsRect().Intersects(update)) continue;
    TSavedDC saved(dc);
    // Gives the child its own 0,0. With the area starting at x 100 and the child at 120 the origin
    // is -20, so the child's x 0 lands on buffer column 20. The saved DC restores origin and
    // clipping before the next child.
    SetWindowOrgEx(dc, area.left - c->FLeft, area.top - c->FTop, nullptr);
    IntersectClipRect(dc, 0, 0, c->FWidth, c->FHeight);
    try {
      c->PaintControl(dc);
    } catch (...) {
      // Caught for each child, so that one failing painter does not keep those above it from being
      // drawn.
      HandleCallbackException();
    }
  }
}

void TWinControl::HoverOver(TControl* under) {
  const auto change = FRouter.MoveOver(under);
  if (!change.Changed) return;
  if (change.Left && ContainsControl(change.Left)) change.Left->MouseLeave();
  // Checked only now, because the MouseLeave handler may have removed the control that was
  // entered.
  if (change.Entered && ContainsControl(change.Entered)) change.Entered->MouseEnter();
}

void TWinControl::MouseLeftWindow() {
  // The system reports the leaving once for each request, so the next mouse message has to ask
  // again.
  FTrackingLeave = false;
  HoverOver(nullptr);
  MouseLeave();
}

void TWinControl::RouteMouse(const TMessage& message) {
  const TPoint p{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
  TShiftState shift = ShiftFromKeys(message.WParam);
  // The first mouse message since the pointer came in: asks for WM_MOUSELEAVE and tells the host.
  // That handler may destroy the window, hence the test after it.
  if (!FTrackingLeave) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHandle, 0};
    FTrackingLeave = TrackMouseEvent(&track) != FALSE;
    MouseEnter();
    if (!FHandle) return;
  }
  // During a capture the point can lie outside the window, even at negative coordinates; no child
  // is under it then.
  TControl* under = ClientRect().Contains(p) ? ControlAtPos(p) : nullptr;
  // Null: the event is the host's own.
  auto local = [&](TControl* c) { return c ? TPoint{p.X - c->FLeft, p.Y - c->FTop} : p; };
  // A null target is the host and is valid; a child must still be in FControls, since an earlier
  // handler may have removed it.
  auto valid = [&](TControl* c) { return !c || ContainsControl(c); };
  auto target = [&](TControl* c) -> TControl* { return c ? c : this; };

  TMouseButton button = TMouseButton::mbLeft;
  switch (message.Msg) {
    case WM_MOUSEMOVE: {
      HoverOver(under);
      if (FRouter.Orphaned()) return;
      // While a button is held the moves go to the control that was pressed, wherever the pointer
      // is. With Orphaned, tested above, they go to nobody, not even to the host.
      TControl* to = FRouter.Capturing() ? FRouter.Captured() : under;
      if (valid(to)) target(to)->MouseMove(shift, local(to).X, local(to).Y);
      return;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
      button = TMouseButton::mbRight;
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
      button = TMouseButton::mbMiddle;
      break;
  }
  switch (message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      // Only for the first button; another one pressed during a drag joins the capture that
      // stands.
      if (!FRouter.Capturing()) SetCapture(FHandle);
      TControl* to = FRouter.Press(button, under);
      if (FRouter.Orphaned()) return;
      const bool dbl = message.Msg == WM_LBUTTONDBLCLK || message.Msg == WM_RBUTTONDBLCLK ||
                       message.Msg == WM_MBUTTONDBLCLK;
      if (dbl) {
        shift |= ssDouble;
        // A double click of the left button calls DblClick and then MouseDown with ssDouble.
        // DblClick may delete the control, so the target is checked again in between.
        if (button == TMouseButton::mbLeft) target(to)->DblClick();
      }
      if (valid(to)) target(to)->MouseDown(button, shift, local(to).X, local(to).Y);
      return;
    }
    default: {  // a button went up
      TControl* captured = FRouter.Captured();
      // Worked out before Release, which may end the capture. The click is judged by the control
      // that was pressed, or by the host's client area when there is none.
      const bool inside = captured ? captured->BoundsRect().Contains(p) : ClientRect().Contains(p);
      const auto release = FRouter.Release(button, under, inside);
      // Done before the handlers run, so that a menu or dialog opened by them does not start under
      // our capture. It sends WM_CAPTURECHANGED at once; the outcome is already held in release.
      if (release.CaptureEnds && GetCapture() == FHandle) ReleaseCapture();
      TControl* to = release.Target;
      if (release.ToNobody || !valid(to)) return;
      target(to)->MouseUp(button, shift, local(to).X, local(to).Y);
      // MouseUp comes before Click and may remove the control, so it is checked once more.
      if (release.Click && valid(to)) target(to)->Click();
      return;
    }
  }
}

bool TWinControl::SetCursorForPoint() {
  POINT pt;
  // WM_SETCURSOR carries no position, so the pointer is asked for. A child with crDefault takes
  // the host's cursor.
  GetCursorPos(&pt);
  ::ScreenToClient(FHandle, &pt);
  TControl* c = FRouter.Capturing() ? FRouter.Captured() : ControlAtPos({pt.x, pt.y});
  const TCursor cursor = c && c->Cursor() != TCursor::crDefault ? c->Cursor() : Cursor();
  ::SetCursor(CursorHandle(cursor));
  return true;
}

bool TWinControl::ShowContextMenu(const TMessage& message) {
  TPoint at{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
  // The menu key and Shift+F10 send -1,-1 in place of a position; the menu then opens at the
  // client area's corner.
  const bool byKeyboard = at.X == -1 && at.Y == -1;
  if (byKeyboard) {
    at = ClientToScreen({0, 0});
  }
  const TPoint client = TControl::ScreenToClient(at);
  TControl* c = ControlAtPos(client);
  // True without a menu: the message ends here and is not passed on to the parent window.
  if (!c && !byKeyboard && !TakesContextMenuAt(client)) return true;
  // The nearest menu upwards wins, and PopupComponent becomes the control that holds it, not
  // necessarily the one under the pointer.
  for (TControl* owner = c ? c : this; owner; owner = owner->Parent()) {
    if (owner->PopupMenu) {
      owner->PopupMenu->PopupComponent = owner;
      owner->PopupMenu->Popup(at.X, at.Y);
      return true;
    }
  }
  return false;
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyPress(wchar_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

TWinControl* TWinControl::TopLevelControl() {
  TWinControl* top = this;
  while (top->Parent()) top = top->Parent();
  return top;
}

bool TWinControl::HandleKeyMessage(TMessage& message) {
  if (message.Msg == WM_CHAR) {
    wchar_t ch = static_cast<wchar_t>(message.WParam);
    KeyPress(ch);
    // A handler uses up a character by setting it to 0; any other value it sets goes on to the
    // default procedure.
    if (ch == 0) return true;
    message.WParam = ch;
    return false;
  }
  uint16_t key = static_cast<uint16_t>(message.WParam);
  const TShiftState shift = KeyboardShiftState();
  if (message.Msg == WM_KEYDOWN || message.Msg == WM_SYSKEYDOWN)
    KeyDown(key, shift);
  else
    KeyUp(key, shift);
  // Zero means used up here too, but a changed key is not written back to the message: it only
  // counts for the dialog keys below.
  if (key == 0) return true;
  // Tab, Enter and Escape go to the top-level control unless this control wants them for itself.
  if (message.Msg != WM_KEYDOWN || (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) ||
      WantsKey(key))
    return false;
  // The character of the key was queued already (TranslateMessage), to the window
  // that had the focus; once the dialog has used the key it must not arrive too.
  HWND target = GetFocus();
  if (!TopLevelControl()->DialogKey(key, shift)) return false;
  MSG pending;
  // DialogKey may have moved the focus or closed the form, so the window was noted before the call
  // and is tested after it.
  if (target && IsWindow(target)) PeekMessageW(&pending, target, WM_CHAR, WM_CHAR, PM_REMOVE);
  return true;
}

bool TWinControl::ReflectToChild(TMessage& message) {
  HWND from = nullptr;
  switch (message.Msg) {
    case WM_NOTIFY:
      from = reinterpret_cast<const NMHDR*>(message.LParam)->hwndFrom;
      break;
    case WM_DRAWITEM:
      from = reinterpret_cast<const DRAWITEMSTRUCT*>(message.LParam)->hwndItem;
      break;
    default:
      from = reinterpret_cast<HWND>(message.LParam);
  }
  // The window's own scroll bars send no handle, and windows deeper down are their own parent's
  // business; both go to the default.
  if (!from || from == FHandle || GetParent(from) != FHandle) return false;
  TWinControl* child = FindControl(from);
  // FindControl may climb to a control further up; comparing the handles makes sure that the
  // sender itself is a control.
  return child && child->FHandle == from && child->ReflectedMessage(message);
}

void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}

void TWinControl::TextChanged() {
  // Without a window nothing is lost: CreateHandle passes the caption on when it makes one.
  if (FHandle) SetWindowTextW(FHandle, ToWide(Caption()).c_str());
  TControl::TextChanged();
}

}  // namespace qv
