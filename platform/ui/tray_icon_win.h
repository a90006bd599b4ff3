#pragma once
// The notification-area icon (Shell_NotifyIcon, version 4) with its own hidden
// window, which receives the icon's mouse messages and the shell's
// "TaskbarCreated" broadcast (a restarted shell forgets every icon).

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/ui/component.h"

namespace qv {

class TPopupMenu;
class TTimer;

enum class TBalloonFlags { bfNone, bfInfo, bfWarning, bfError };

class TTrayIcon : public TComponent {
 public:
  explicit TTrayIcon(TComponent* owner = nullptr);
  // Takes the icon out of the notification area.
  ~TTrayIcon() override;
  std::string ClassName() const override { return "TTrayIcon"; }

  // The message the shell sends to Handle() for the icon's mouse events.
  static constexpr UINT CallbackMessage = WM_APP + 0x54;
  static constexpr UINT IconId = 1;
  HWND Handle() const { return FHandle; }

  // Not owned: the caller keeps the icon alive while it is shown.
  HICON Icon() const { return FIcon; }
  void SetIcon(HICON icon);
  // The tooltip; the shell keeps at most 127 characters of it.
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& hint);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);

  // While on, the shown icon cycles through Icons (not owned), one step every
  // AnimateInterval ms; without icons it stays Icon. Both are read at each step.
  bool Animate = false;
  std::vector<HICON> Icons;
  unsigned AnimateInterval = 1000;

  std::string BalloonTitle;        // at most 63 characters are shown
  std::string BalloonHint;         // at most 255
  unsigned BalloonTimeout = 3000;  // ms
  TBalloonFlags BalloonFlags = TBalloonFlags::bfNone;
  // True when the shell took the balloon (the icon must be visible).
  bool ShowBalloonHint();

  // Shown at the cursor by a right click (or the keyboard's context-menu key).
  TPopupMenu* PopupMenu = nullptr;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void HandleCallback(UINT event);
  NOTIFYICONDATAW IconData(UINT flags) const;
  bool Add();
  void Modify(UINT flags);
  HICON ShownIcon() const;
  void AnimationStep();

  HWND FHandle = nullptr;
  HICON FIcon = nullptr;
  std::string FHint;
  bool FVisible = false;
  size_t FFrame = 0;
  HICON FShown = nullptr;
  TTimer* FAnimateTimer = nullptr;
};

}  // namespace qv
