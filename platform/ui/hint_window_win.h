#pragma once
// The hint window: a line of text (or a few, at its line breaks) in a small topmost popup that
// never takes the focus or the mouse. It shows a control's Hint once the mouse has rested on the
// control, and goes when the mouse leaves, presses or the control leaves the screen.

#include <windows.h>

#include <functional>
#include <string>

#include "platform/graphics/gdi_objects_win.h"
#include "platform/ui/controls_win.h"

namespace qv {

class THintWindow : public TComponent {
 public:
  explicit THintWindow(TComponent* owner = nullptr);
  ~THintWindow() override;
  std::string ClassName() const override { return "THintWindow"; }

  // What the text needs on one line, frame included.
  TSize CalcHintSize(const std::string& text);
  // Shows the text now, in screen coordinates, over every other window.
  void ActivateHint(const TRect& bounds, const std::string& text);
  void ReleaseHint();
  bool Showing() const { return FHandle && IsWindowVisible(FHandle); }
  HWND Handle() const { return FHandle; }
  const std::string& Text() const { return FText; }
  TRect BoundsRect() const;

  // Where a control's hint goes, for the size it needs (screen coordinates).
  using TPlaceHint = std::function<TRect(TSize hintSize)>;
  // The mouse came over the control: its Hint shows after HintPause, when it has one
  // and ShowHint is set.
  void HoverStart(TControl& control, TPlaceHint place);
  // The mouse left or pressed: the hint goes (or will not come) until the next hover.
  void CancelHint();
  // The control is being destroyed.
  void ControlGone(const TControl& control) {
    if (FControl == &control) CancelHint();
  }
  TControl* HintControl() const { return FControl; }

  // The wait before a hint shows, in milliseconds: the system's tooltip delay.
  unsigned HintPause;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void HandleNeeded();
  void Paint();
  void PauseEnded();
  // The hovered control is still where the user sees it and the mouse is on it.
  bool StillHovered() const;

  HWND FHandle = nullptr;
  TFontHandle FFont;
  std::string FText;
  TControl* FControl = nullptr;
  TPlaceHint FPlace;
};

}  // namespace qv
