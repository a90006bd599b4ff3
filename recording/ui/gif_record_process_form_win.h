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

  // The close button: once the user agrees, cancels the running jobs and closes once one
  // reports that it is done; closes at once when none can be cancelled.
  void BtnCloseClick();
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
  // The question before running jobs are cancelled (true: cancel them); tests answer it.
  std::function<bool(const std::string& question)> CancelPrompt;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  // "Processing" while a row's job holds a token, "Completed" once none does.
  void RefreshProcessingTitle();
  std::vector<TProcessElement*> RunningRows() const;
  bool ConfirmCancel();
  TProcessElement* MenuRow() const;
  bool HasRow(const TProcessElement* row) const;
  // A failed job's GIF, saved elsewhere or uploaded again from its row.
  void SaveRowFileAs(TProcessElement& row);
  void UploadRowFile(TProcessElement& row);

  bool FIsWaitDestroyingProcessForClose = false;
  bool FAskingToCancel = false;
  std::unique_ptr<TProcessElement> FProcessElements;
};

// The window that exists now, null when none.
extern TGIFRecordProcessForm* GIFRecordProcessForm;

// Where a GIF whose save or upload failed is kept until the user moves it; "" when the
// user's application data folder is unknown.
std::string KeptGIFFolder();

// A new job row in the process window, made (owned by the application) when there
// is none; the window is shown, or brought up when it is already showing.
TProcessElement* AddProcessElement(const std::string& title, const TPicture* iconImage,
                                   TProgressBarStyle progressStyle, int progressMax,
                                   int progressMin, int progress);

}  // namespace qv
