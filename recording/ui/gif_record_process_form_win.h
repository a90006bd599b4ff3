#pragma once
// The GIF process window: a small window at the taskbar edge that lists the GIF
// jobs as rows, each with its progress and, once done, a menu to open the file,
// show it in its folder, open its shell menu, open or copy its link. It never
// takes the focus and stays on top.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/process_element_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/scroll_box_win.h"

namespace qv {

class TGIFRecordProcessForm : public TForm {
 public:
  explicit TGIFRecordProcessForm(TComponent* owner);
  ~TGIFRecordProcessForm() override;
  std::string ClassName() const override { return "TGIFRecordProcessForm"; }

  void ChangeLang();
  bool IsWaitDestroyingProcessForClose() const { return FIsWaitDestroyingProcessForClose; }
  TProcessElement& ProcessElements() { return *FProcessElements; }

  // The close button: with no job running the window closes at once. Otherwise, once the
  // user agrees, each running job is told (its close procedure): the window hides until the
  // jobs that go on are done, then closes; a job that stopped keeps its row in the window.
  void BtnCloseClick();
  // What a running row's job does when the window is closed: true when it goes on until it
  // is done (an encode finishes and saves), false when it stopped what cannot go on unseen
  // (an upload, whose GIF is kept). A running row without one goes on. Empty: none.
  using TCloseJobProc = std::function<bool()>;
  void SetCloseJobProc(const TProcessElement* row, TCloseJobProc proc);
  // The menu's commands for the row stored in the menu's Tag.
  void Popup_SavedMenuClick(TMenuItem* item);

  TPanel* PnlOuter;
  TPanel* Panel2;
  TImage* Img_IconTitle;
  TLabel* LblProcessing;
  TExAlphaControls* BtnClose;
  TExAlphaControls* ExAlphaControls1;
  TScrollBox* ItemBox;
  TPopupMenu* Popup_SavedGIF;
  TMenuItem *Menu_OpenFile, *Menu_BrowsePath, *Menu_Shell, *Menu_SaveAs, *Menu_Upload,
      *Menu_OpenLink, *Menu_CopyLink;

  // The save dialog and the upload window of a failed row's menu; tests answer them.
  std::function<bool(const std::string& proposal, std::string& fileName)> SaveAsPrompt;
  std::function<bool(const std::vector<uint8_t>& gif, std::string& link)> RowUploader;
  // The question before the window closes on running jobs (true: close); tests answer it.
  std::function<bool(const std::string& question)> ClosePrompt;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  // "Processing" while a row's job holds a token, "Completed" once none does.
  void RefreshProcessingTitle();
  std::vector<TProcessElement*> RunningRows() const;
  bool ConfirmClose();
  TCloseJobProc CloseJobProcOf(const TProcessElement* row) const;
  // A row's job has popped its last token.
  void RowDone(const TProcessElement* row);
  // Stops waiting for the row's job, if the close did.
  bool StopAwaiting(const TProcessElement* row);
  TProcessElement* MenuRow() const;
  bool HasRow(const TProcessElement* row) const;
  // A failed job's GIF, saved elsewhere or uploaded again from its row.
  void SaveRowFileAs(TProcessElement& row);
  void UploadRowFile(TProcessElement& row);

  bool FIsWaitDestroyingProcessForClose = false;
  bool FAskingToClose = false;
  std::vector<std::pair<const TProcessElement*, TCloseJobProc>> FCloseJobProcs;
  std::vector<const TProcessElement*> FAwaitedRows;  // the jobs the hidden window waits for
  std::unique_ptr<TProcessElement> FProcessElements;
};

// The window that exists now, null when none.
extern TGIFRecordProcessForm* GIFRecordProcessForm;

// Where a GIF whose save or upload failed is kept until the user moves it; "" when the
// user's application data folder is unknown.
std::string KeptGIFFolder();

// A row for each GIF an earlier run kept (its save or upload had failed or was cancelled),
// which saves it elsewhere or uploads it as the job's row did; nothing else leads back to
// them after a quit. The number of rows.
int ShowKeptGIFs();

// A new job row in the process window, made (owned by the application) when there
// is none; the window is shown, or brought up when it is already showing.
TProcessElement* AddProcessElement(const std::string& title, const TPicture* iconImage,
                                   TProgressBarStyle progressStyle, int progressMax,
                                   int progressMin, int progress);

}  // namespace qv
