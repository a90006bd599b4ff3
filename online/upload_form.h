#pragma once
// What the upload window shows in each of its states, how its progress bar follows
// the request, and the texts of its failure boxes; the window applies them.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/http_client.h"

namespace qv {

// Sent to a new upload window before it starts: the file is a GIF.
inline constexpr uint32_t WM_SET_GIF_TYPE = 1125;

enum class TUploadFormState { ufsUploading, ufsRetrying, ufsDone, ufsDeleting };

struct TUploadFormView {
  bool ProgressBar = false;
  bool EdtLink = false;
  bool LblConErr = false;
  bool LoadGif = false;
  bool PnlFoot = false;
  bool BtnCancel = false;
  bool PnlSuccBtn = false;
  bool SystemMenu = false;  // the caption's icon and menu
  bool UploadedCaption = false;
  bool operator==(const TUploadFormView&) const = default;
};

TUploadFormView UploadFormView(TUploadFormState state);

// The bar during one attempt: writing the body counts up to its size, waiting for
// the reply (and every retry) runs as a marquee.
// What is known of an attempt: the share of the body sent; a marquee while nothing
// is sent yet and while the reply is awaited.
struct TUploadProgress {
  bool Marquee = true;
  int64_t Max = 100;
  int64_t Position = 0;

  void WorkBegin(TWorkMode mode, int64_t countMax);
  void Work(TWorkMode mode, int64_t count);
  void Retry() { Marquee = true; }
};

// Left (or top) that centres `inner` in `outer`.
inline int CentredIn(int outer, int inner) {
  return (outer - inner) / 2;
}

}  // namespace qv
