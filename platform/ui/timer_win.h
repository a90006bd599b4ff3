#pragma once
// A window-message timer: OnTimer runs on the main thread from the message loop.

#include <windows.h>

#include "platform/ui/component.h"

namespace qv {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner = nullptr);
  ~TTimer() override;
  std::string ClassName() const override { return "TTimer"; }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return FInterval; }  // milliseconds
  void SetInterval(unsigned milliseconds);
  // Setting it (re)starts the timer when enabled.
  void SetOnTimer(TNotifyEvent handler);

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void Update();

  HWND FWindow = nullptr;
  bool FEnabled = true;
  unsigned FInterval = 1000;
  TNotifyEvent FOnTimer;
};

}  // namespace qv
