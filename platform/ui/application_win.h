#pragma once
// The application object: the main thread's message loop (every queued message
// goes to OnMessage first, in modal loops too), idle processing, the main form,
// the hidden window that owns the forms (so that they have no taskbar button of
// their own) and that wakes the loop for the dispatcher and deferred releases,
// and the OLE and GDI+ sessions of the program.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/gdiplus_win.h"
#include "platform/ui/component.h"
#include "platform/ui/message.h"

namespace qv {

class TForm;
class TApplicationEvents;

class TApplication : public TComponent {
 public:
  // One per program, made on the main thread before any window.
  TApplication();
  // Destroys the released and the owned components, then the hidden window.
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }

  static TApplication* Instance() { return FInstance; }

  HWND Handle() const { return FHandle; }
  // The end of the run: destroys the released and the owned components (the forms) now,
  // while the modules they use still stand; the object itself goes later.
  void DestroyForms();
  // Runs the loop until Terminate (or WM_QUIT).
  void Run();
  // Handles one message, or waits for one after the idle processing when none is
  // queued. Modal loops are made of it.
  void HandleMessage();
  // Handles every message that is queued now, without waiting.
  void ProcessMessages();
  // Handles messages (and with them the dispatcher's calls) until `done` holds or the
  // application is ending: nothing then waits for what it would take. Returns done().
  bool WaitUntil(const std::function<bool()>& done);
  // Posts WM_QUIT; Terminated() holds once a loop has taken it.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* form) { FMainForm = form; }

  std::string Title;
  // The title of the default error box, read when it shows; Title without it.
  std::function<std::string()> ErrorTitle;
  TMessageHandler OnMessage;
  // Runs at each idle before the OnIdle of every TApplicationEvents.
  std::function<void(TObject* sender, bool& done)> OnIdle;
  // Replaces the error box for exceptions that reached a callback boundary.
  std::function<void(TObject* sender, std::exception_ptr error)> OnException;
  // Reports an exception caught at a boundary; never throws.
  void HandleException(std::exception_ptr error) noexcept;

 private:
  friend class TForm;
  friend class TApplicationEvents;
  bool ProcessMessage(MSG& msg);
  void Idle(int loopDepth);
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

  // OLE on the main thread from the start to the very end: the shell's folder views,
  // context-menu extensions and file handlers are COM objects.
  class TOleSession {
   public:
    TOleSession();
    ~TOleSession();
    TOleSession(const TOleSession&) = delete;
    TOleSession& operator=(const TOleSession&) = delete;

   private:
    HRESULT FResult;
  };

  static inline TApplication* FInstance = nullptr;
  TOleSession FOle;  // first in, last out
  TGdiPlusSession FGdiPlus;
  HWND FHandle = nullptr;
  bool FTerminated = false;
  bool FShowingError = false;
  TForm* FMainForm = nullptr;
  std::vector<TApplicationEvents*> FEvents;  // in creation order
};

// The application object; throws when there is none.
TApplication& Application();

// For catch (...) at a callback boundary: hands the current exception to the
// application object (or stderr without one).
void HandleCallbackException() noexcept;

// The text an exception box shows for an exception.
std::string ExceptionMessage(std::exception_ptr error);

}  // namespace qv
