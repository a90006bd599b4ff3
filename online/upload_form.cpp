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
      v.LoadGif = v.UploadedCaption = true;
      break;
  }
  return v;
}

void TUploadProgress::WorkBegin(TWorkMode mode, int64_t countMax) {
  if (mode == TWorkMode::wmWrite) {
    Marquee = false;
    Max = countMax > 0 ? countMax : 1;
    Position = 0;
  } else {
    Marquee = true;
  }
}

void TUploadProgress::Work(TWorkMode mode, int64_t count) {
  if (mode == TWorkMode::wmWrite && !Marquee) Position = count < 0 ? 0 : count > Max ? Max : count;
}

std::string FinalErrorText(std::string_view errorUploadMsg, std::string_view outOfService,
                           bool isOutOfService, std::string_view message) {
  if (isOutOfService) return std::string(outOfService);
  return std::string(errorUploadMsg) + "\r\n" + std::string(message);
}

}  // namespace qv
