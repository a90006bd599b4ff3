#pragma once
// The full-screen screenshot overlay: it captures the capture area, lists the
// windows a selection can snap to, shows the capture dimmed with the selection
// rectangle bright on it, and turns presses, drags, keys and Shift-snapping into
// selections.

#include <windows.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "editor/attach_control.h"
#include "editor/overlay_input.h"
#include "editor/selective_win.h"
#include "platform/graphics/image32_win.h"
#include "platform/threading/call_thread.h"
#include "platform/ui/message.h"
#include "platform/ui/snap_windows_win.h"
#include "platform/ui/timer_win.h"

namespace qv {

class TBaseDrawTool;

// The system refused to copy the screen (a locked session, the secure desktop).
class EScreenCopyFailed : public std::runtime_error {
 public:
  EScreenCopyFailed();
};

// Copies `width` x `height` screen pixels from `source` into `target`; false when
// the system refuses.
using TScreenCopier =
    std::function<bool(HDC target, HDC screen, int width, int height, TPoint source)>;
bool CopyScreenPixels(HDC target, HDC screen, int width, int height, TPoint source);

class TAttachControl : public TImage32 {
 public:
  explicit TAttachControl(TComponent* owner);
  ~TAttachControl() override;
  std::string ClassName() const override { return "TAttachControl"; }

  // Rebuilds WindowList: the top-level windows a selection can snap to, topmost
  // first, cut to `area` (screen coordinates).
  void GetDisplayInScreen(const TRect& area);
  // Copies the screen (the desktop, or the foreground window for gstActive) into
  // `bitmap`: `area` in screen coordinates, or the source window's rectangle. A copy
  // the system refuses throws EScreenCopyFailed and leaves `bitmap` as it was, so
  // nothing is shown, saved or uploaded as if it were the screen.
  void GetScreen(TGetScreenType screenType, TDibSection& bitmap, const TRect* area);
  // The editor's capture: the window list, the plain capture (ScreenNormal), the
  // dimmed picture shown, and in silent mode a new record in SilentItems. A refused
  // copy (EScreenCopyFailed) leaves the previous capture in place.
  void GetScreenSnap(TGetScreenType screenType, const TRect* area);

  // A silent capture again: its plain and its dimmed picture (encoded, as the record
  // keeps them) become the capture. Throws when either does not decode.
  void SetScreenSnap(const std::vector<uint8_t>& plainPicture,
                     const std::vector<uint8_t>& dimmedPicture);

  const TDibSection& ScreenNormal() const { return FScreenSnapNormal; }
  TSelective* SetSelective() const { return FSetSelective; }
  void SetSelective(TSelective* selection);
  // The tool, the widths and the numbering of the next press, the remembered
  // bounds, the objects, keyboard editing and snapping.
  TOverlayInput& Input() { return *FInput; }
  TControl* CurrentControl() const;
  const std::string& FoundedWindowText() const { return FInput->FoundedWindowText(); }

  // The window whose keys drive the overlay (the main form).
  void SetKeyEvent(TWinControl* winControl);
  void WinControlKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
  void WinControlKeyUp(TObject* sender, uint16_t& key, TShiftState shift);

  void UpdatedSettingControlPoint(TControl* control);
  void UpdatedSettingControlSize(TControl* control);
  // Selects the control for keyboard editing (null: none).
  void SelectControl(TControl* control, TBaseMode mode);
  void CloseSelective() { FInput->CloseSelective(); }
  // A control going away: it is no longer listed, remembered or selected.
  void ForgetControl(IOverlayControl* control) { FInput->ForgetControl(control); }
  void UndoElements() { FInput->UndoElements(); }
  void FreeAllElements() { FInput->FreeAllElements(); }
  int ElementCount() const { return FInput->ElementCount(); }
  // After an object changed its z-order: 0 puts the selection behind every object
  // (it paints the undimmed capture) with its edges in front, 1 puts it in front;
  // its handles go to the front in both cases.
  void SelectionZOrder(uintptr_t order) { FInput->SelectionZOrder(order); }
  // An object's menu brought it to the front or sent it to the back.
  void ZOrderChanged();

  // The capture with every annotation object over it at its own opacity, cut to
  // the rectangle (capture pixels) and encoded by the encoder's MIME type. The
  // dimming, the selection and the handles do not reach it.
  std::vector<uint8_t> OutPicture(float x, float y, float w, float h, const std::string& encoder);
  // The same rectangle flattened, as pixels (premultiplied ARGB), not encoded.
  std::unique_ptr<Gdiplus::Bitmap> FlattenPicture(float x, float y, float w, float h);

  TNotifyEvent OnSelectiveStartSizing, OnSelectiveEndSizing;
  TNotifyEvent OnSelectiveStartMoving, OnSelectiveEndMoving;
  // The annotation objects' own: they pass them on. End of sizing with null: the
  // drawing was dropped at the release.
  TNotifyEvent OnControlStartSizing, OnControlEndSizing;
  TNotifyEvent OnControlStartMoving, OnControlEndMoving;
  TNotifyEvent OnFindedWindow;
  TNotifyEvent OnControlChangeFrontOrSend;
  TKeyEvent OnKeyDown, OnKeyUp;

  // How GetScreen copies the pixels; tests stand in a refusing system.
  TScreenCopier ScreenCopier = CopyScreenPixels;

  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 protected:
  // A right click through an object's transparent pixel onto nothing is dropped.
  bool TakesContextMenuAt(TPoint client) const override;

 private:
  class TInputPorts;
  TBaseDrawTool* CreateDrawObject(TEnumDrawingControl tool, const TDrawObjectSetup& setup);
  void OnMessage(TMsg& msg, bool& handled);
  // Into `target`, resized to the copy; it may hold part of a copy that failed.
  void CopyScreen(TGetScreenType screenType, const TRect* area, TDibSection& target);

  TCallThread FScreenThread;
  TDibSection FScreenSnapNormal;
  TSelective* FSetSelective = nullptr;
  TTimer* FProcessMouse;
  std::unique_ptr<TInputPorts> FPorts;
  std::unique_ptr<TOverlayInput> FInput;
};

}  // namespace qv
