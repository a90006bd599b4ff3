#pragma once
// The two update windows: the popup near the taskbar that offers a newer version,
// and the download window that shows the setup's download and then starts it once
// the file has passed its size and signature checks.

#include <cstdint>
#include <functional>
#include <string>

#include "online/setup_verification_win.h"
#include "online/update_manager.h"
#include "online/word_wrap_label_win.h"
#include "platform/ui/forms_win.h"
#include "platform/ui/std_controls_win.h"
#include "widgets/ex_alpha_controls_win.h"

namespace qv {

class TUpdateNotification : public TForm {
 public:
  explicit TUpdateNotification(TComponent* owner);
  ~TUpdateNotification() override;
  std::string ClassName() const override { return "TUpdateNotification"; }

  void SetVersionInfo(const TVersionControlInfo& versionInfo);
  const TVersionControlInfo& VersionInfo() const { return FVersionInfo; }
  void ChangeLang();
  void BtnUpdateNowClick(TObject* sender);

  TPanel* PnlBorder;
  TPanel* PnlHeader;
  TImage* Img_IconTitle;
  TLabel* ImgQuenvarlix;
  TExAlphaControls* BtnClose;
  TExAlphaControls* ExRedBottomLine;
  TPanel* PnlInformation;
  TImage* ImgSmile;
  TLabel* LblThereIsUpdate;
  TWordWrapLabel* LblUpdateInformation;
  TLabel* LblVersionInfo;
  TButton* BtnUpdateNow;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  TVersionControlInfo FVersionInfo;
};

class TUpdateDownloadForm : public TForm {
 public:
  explicit TUpdateDownloadForm(TComponent* owner);
  ~TUpdateDownloadForm() override;
  std::string ClassName() const override { return "TUpdateDownloadForm"; }

  // fileSize is -1 when the server announced none.
  void OnDownloadBegin(TObject* sender, int64_t fileSize);
  void OnDownloading(TObject* sender, int64_t downloadSize);
  // Size, signature and publisher checked on the file held open, then the setup starts.
  void OnDownloadEnd(TObject* sender, const std::string& fileName);
  void OnDownloadError(TObject* sender, const std::string& str);
  void ChangeLang();

  // Shows an error box captioned FileErrorCaption; tests record them instead.
  std::function<void(const std::string& text, const std::string& caption)> OnMessageBox;

  TPanel* PnlTop;
  TImage* Img_IconTitle;
  TLabel* ImgQuenvarlix;
  TExAlphaControls* ExRedBottomLine;
  TPanel* PnlMiddle;
  TWordWrapLabel* LblInformation;
  TLabel* LblStatus;
  TProgressBar* ProgressBarPercent;
  TPanel* PnlBottom;
  TPanel* Bevel1;
  TButton* BtnStop;

  int64_t FileSizeCount = 0;
  std::string FileSizeStr;

 protected:
  void CreateParams(TCreateParams& params) override;

 private:
  void ShowError(const std::string& text);
  void ShowStatus();
  // The progress bar counts in units that fit its range.
  int64_t FScale = 1;
  int64_t FDownloaded = -1;  // none yet
};

// What the download window says of a setup that was not started: refused, and why.
std::string SetupCheckText(TSetupCheck check);

extern TUpdateNotification* UpdateNotification;
extern TUpdateDownloadForm* UpdateDownloadForm;

}  // namespace qv
