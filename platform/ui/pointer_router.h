#pragma once
// Which of a window's windowless controls gets the mouse: the one under the
// pointer is hovered (enter/leave when that changes), a pressed one keeps the
// pointer until the last button is up, and a left release over it is a click.
// Null stands for the host window itself.

namespace qv {

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

template <class T>
class TPointerRouter {
 public:
  struct THoverChange {
    bool Changed = false;
    T* Left = nullptr;     // gets the leave notification first
    T* Entered = nullptr;  // then this one gets the enter notification
  };
  struct TRelease {
    T* Target = nullptr;  // gets the button-up
    bool Click = false;   // and then a click
    bool CaptureEnds = false;
    bool ToNobody = false;  // the pressed control went: not even the host gets it
  };

  T* Hovered() const { return FHovered; }
  // The control that receives moves and releases while a button is down.
  T* Captured() const { return FCaptured; }
  bool Capturing() const { return FButtons != 0; }
  // The pressed control went while a button is down: the press is nobody's, but
  // the window keeps the pointer until the last button is up, so whatever follows
  // the drag still sees the release.
  bool Orphaned() const { return FOrphaned; }

  THoverChange MoveOver(T* under) {
    if (under == FHovered) return {};
    THoverChange change{true, FHovered, under};
    FHovered = under;
    return change;
  }

  // The control that gets the button-down.
  T* Press(TMouseButton button, T* under) {
    if (FButtons == 0) {
      FCaptured = under;
      FOrphaned = false;
    }
    FButtons |= Bit(button);
    return FCaptured;
  }

  // `overCaptured`: the pointer is inside the captured control's bounds.
  TRelease Release(TMouseButton button, T* under, bool overCaptured) {
    if (!(FButtons & Bit(button))) return {under, false, false};  // press went elsewhere
    FButtons &= ~Bit(button);
    TRelease r{FCaptured, button == TMouseButton::mbLeft && overCaptured && !FOrphaned,
               FButtons == 0, FOrphaned};
    if (r.CaptureEnds) {
      FCaptured = nullptr;
      FOrphaned = false;
    }
    return r;
  }

  // The system took the capture away (another window, a menu): no click follows.
  void CaptureLost() {
    FButtons = 0;
    FCaptured = nullptr;
    FOrphaned = false;
  }

  // A control is going away or can no longer take the mouse.
  void Forget(T* control) {
    if (FHovered == control) FHovered = nullptr;
    if (FCaptured == control && control) {
      FCaptured = nullptr;
      FOrphaned = true;
    }
  }

 private:
  static unsigned Bit(TMouseButton b) { return 1u << static_cast<unsigned>(b); }

  T* FHovered = nullptr;
  T* FCaptured = nullptr;
  unsigned FButtons = 0;
  bool FOrphaned = false;
};

}  // namespace qv
