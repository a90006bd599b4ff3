#pragma once
// The silent-mode list: one row per silent capture with its thumbnail, its link and
// the commands to upload (or open the link), reopen it in the editor, save it and
// delete it. It uploads through its own client while a darkened picture of itself
// and a busy animation with a stop button cover it. Closing only hides it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/silent_items.h"
#include "online/image_uploader.h"
#include "online/silent.h"
#include "online/upload_form_win.h"
#include "platform/ui/custom_edit_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/scroll_box_win.h"
#include "platform/ui/std_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"
#include "widgets/qz_link_label_win.h"

namespace qv {

class TSilent : public TForm {
 public:
  struct TSilentRow {
    TSilentRec* Rec = nullptr;
    TPanel* Cont = nullptr;
    TImage* ImgObj = nullptr;
    TCustomEdit* EdtObj = nullptr;
    TQzLinkLabel* UploadLink = nullptr;  // "GetLink"
    TQzLinkLabel* EditLink = nullptr;
    TQzLinkLabel* SaveLink = nullptr;
    TQzLinkLabel* DeleteLink = nullptr;
  };

  explicit TSilent(TComponent* owner);
  ~TSilent() override;
  std::string ClassName() const override { return "TSilent"; }

  // A row for a new capture, below the others.
  void AddSilentObject(PSilentRec silentRec);
  void ChangeLang();

  // The row commands, by the record they show.
  void GetLinkClick(TSilentRec& rec);
  void EditClick(TSilentRec& rec);
  void SaveClick(TSilentRec& rec);
  void DeleteClick(TSilentRec& rec);
  void BtnDeleteAllClick();
  void StopGifClick();

  const std::vector<TSilentRow>& Rows() const { return FRows; }
  bool Busy() const { return FBusy; }

  // The main form reopens the capture in the editor.
  std::function<void(TSilentRec& rec)> OnEdit;
  // Boxes and the delete-all question go here when set (tests answer them).
  std::function<void(const std::string& text, const std::string& caption)> OnErrorBox;
  std::function<bool(const std::string& text, const std::string& caption)> OnAskYesNo;
  // While the busy picture shows, after it was made (tests look at it then).
  std::function<void()> OnBusy;

  TPanel* PnlMain;
  TScrollBox* ScrollBox;
  TPanel* Cont;
  TPanel* PnlFoot;
  TPanel* FootLine;
  TExAlphaControls* BtnDeleteAll;
  TExAlphaControls* BtnClose;
  TImage* BackGrImg;
  TLoadingAnimation* loadGif;
  TExAlphaControls* StopGif;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  TSilentRow* FindRow(const TSilentRec& rec);
  TQzLinkLabel* NewLinkLabel(TPanel* row, const char* name, std::function<void()> click);
  void LayOutLabels(const TSilentRow& row);
  void RemoveRow(TSilentRec& rec);
  void UpdateListHeight();
  void ShowBusy();
  void HideBusy();
  void ErrorBox(const std::string& text);
  void FormShow();

  std::unique_ptr<TImageUploader> UploadObject;
  std::unique_ptr<TSilentUpload> FUpload;
  std::vector<TSilentRow> FRows;
  bool FBusy = false;
};

}  // namespace qv
