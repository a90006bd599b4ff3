#include "online/upload_form.h"

namespace qv {

TUploadFormView UploadFormView(TUploadFormState state) {
  TUploadFormView v;
  switch (state) {
    case TUploadFormState::ufsUploading:
      v.ProgressBar = v.PnlFoot = v.BtnCancel = v.SystemMenu = true;
      break;
    case TUploadFormState::ufsRetrying:
      v.ProgressBar = v.LblConErr = v.PnlFoot = v.BtnCancel = v.SystemMenu = true;
      break;
    case TUploadFormState::ufsDone:
      v.EdtLink = v.PnlFoot = v.PnlSuccBtn = v.SystemMenu = v.UploadedCaption = true;
      break;
    case TUploadFormState::ufsDeleting:
      // Cancel stays: a host that does not answer must not hold the window.
      v.LoadGif = v.PnlFoot = v.BtnCancel = v.UploadedCaption = true;
      break;
  }
  return v;
}

void TUploadProgress::WorkBegin(TWorkMode mode, int64_t countMax) {
  Marquee = true;
  if (mode == TWorkMode::wmWrite) {
    Max = countMax > 0 ? countMax : 1;
    Position = 0;
  }
}

void TUploadProgress::Work(TWorkMode mode, int64_t count) {
  if (mode != TWorkMode::wmWrite) return;
  Position = count < 0 ? 0 : count > Max ? Max : count;
  // Sent in part: the bar says how much. All of it: now the server's turn.
  Marquee = Position == 0 || Position == Max;
}

}  // namespace qv
