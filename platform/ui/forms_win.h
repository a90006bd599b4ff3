#pragma once
// Forms: top-level windows owned by the application's hidden window. The window
// class is the form's ClassName(), so every form class has its own ("TMainForm").

#include <windows.h>

#include <functional>
#include <vector>

#include "platform/ui/controls_win.h"

namespace qv {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TFormStyle { fsNormal, fsStayOnTop };

using TModalResult = int;
inline constexpr TModalResult mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT,
                              mrRetry = IDRETRY, mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO,
                              mrClose = 8;

using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  std::string ClassName() const override { return "TForm"; }

  // Read when the window is made: set them in the constructor.
  TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
  TFormStyle FormStyle = TFormStyle::fsNormal;

  void SetVisible(bool visible) override;
  // OnCloseQuery, then OnClose with caHide (caFree releases the form); closing the
  // main form terminates the application unless OnClose refuses with caNone.
  void Close();
  // Shows the form with the other windows of the thread disabled and runs a loop of
  // HandleMessage until a modal result is set (Close sets mrCancel).
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult result) { FModalResult = result; }
  bool Modal() const { return FModal; }
  // The innermost form in ShowModal, or null. While there is one, nothing outside it
  // may start (the tray, a second start's signal).
  static TForm* ModalForm();
  // A modal form is released once its modal loop has ended.
  void Release() override;

  // Layered window: constant alpha and/or a colour drawn fully transparent.
  void SetAlphaBlend(bool enabled, BYTE value = 255);
  void SetTransparentColor(bool enabled, TColor color = clNone);
  bool AlphaBlend() const { return FAlphaBlend; }
  BYTE AlphaBlendValue() const { return FAlphaBlendValue; }

  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  void SetClientSize(int width, int height);
  // Top of the z-order and the foreground window.
  void BringToFront();

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;
  void WndProc(TMessage& message) override;
  virtual bool CloseQuery();
  virtual void DoClose(TCloseAction& action);

 private:
  void ApplyLayering();
  void CloseModal();

  TModalResult FModalResult = mrNone;
  bool FModal = false;
  bool FReleaseAfterModal = false;
  bool FAlphaBlend = false;
  BYTE FAlphaBlendValue = 255;
  bool FTransparentColor = false;
  TColor FTransparentColorValue = clNone;
};

// The forms that exist, in the order they were made.
class TScreen {
 public:
  size_t FormCount() const { return FForms.size(); }
  TForm* Forms(size_t index) const { return FForms.at(index); }

 private:
  friend class TForm;
  std::vector<TForm*> FForms;  // main thread only
};

TScreen& Screen();

}  // namespace qv
