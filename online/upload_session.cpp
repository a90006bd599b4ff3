#include "online/upload_session.h"

#include "app/message_texts.h"
#include "app/settings_store.h"
#include "online/host_delete.h"
#include "online/upload_replies.h"
#include "platform/text/format.h"
#include "platform/ui/web_link.h"

namespace qv {

namespace {

// A failed attempt the session itself judged, not the upload client: the client's
// last failure says nothing of it.
class EAttemptFailed : public EUploadError {
 public:
  using EUploadError::EUploadError;
};

// A registration reply without a usable link: the site answered, the link is missing.
class ENoLinkInReply : public EAttemptFailed {
 public:
  ENoLinkInReply() : EAttemptFailed(NoLinkInReply, 0) {}
};

bool IsBusyStatus(int code) {
  return code == 429 || code == 503;
}

// A host's wait as the user reads it: seconds, or whole minutes (rounded up) beyond two.
std::string WaitText(int seconds) {
  return seconds < 120 ? FormatText(WaitSeconds, {seconds})
                       : FormatText(WaitMinutes, {(int64_t(seconds) + 59) / 60});
}

}  // namespace

std::string UploadFailureText(const TFailedUpload& failure, const std::string& fate) {
  const int code = failure.Code;
  std::string text;
  if (code == 500) {
    text = OutOfService;
  } else if (code == 413 || failure.MayBeOnline) {
    // Says it all: the file, not the time, has to change, or the image may be online.
    text = failure.Message;
  } else {
    // A refusal cannot change by waiting; a busy host said how long to wait.
    const std::string lead = IsBusyStatus(code) && failure.RetryAfter > 0
                                 ? FormatText(UploadHostBusy, {WaitText(failure.RetryAfter)})
                             : code >= 400 && code < 500 && code != 408 && !IsBusyStatus(code)
                                 ? UploadRefused
                                 : ErrorUploadMsg;
    text = failure.Message.empty() ? lead : lead + "\r\n" + failure.Message;
  }
  return fate.empty() ? text : text + "\r\n" + fate;
}

std::string RetryNoticeText(const TFailedUpload& failure, int attempt, int attemptMax) {
  const std::string& notice = IsBusyStatus(failure.Code) ? RetryBusyNotice
                              : failure.NoLink           ? RetryNoLinkNotice
                              : failure.Code >= 400      ? RetryErrorNotice
                                                         : ConnectionError;
  return FormatText(notice, {attempt, attemptMax});
}

void TUploadSession::Cancel() {
  CancelUpload = true;
  FUploader.CancelPost();
}

bool TUploadSession::Attempt(const std::string& fileName) {
  if (!FImageUploadOK) {
    const auto upload = FUploader.UploadImage(fileName);
    // A cancel that came while the reply was on its way: nothing more is sent.
    if (!upload || CancelUpload) return false;
    FResponseUpload = *upload;
    FImageUploadOK = upload->Success;  // a retry does not upload the image again
  }
  FResponseUpload.User.clear();
  const auto site = FUploader.PostSite(FResponseUpload);
  if (!site) return false;
  // A registration that did not succeed, or gave no usable link, is a failed attempt.
  if (!site->Success)
    throw EAttemptFailed(NetErrorStatus + " (HTTP " + std::to_string(site->ResponseCode) + ")",
                         site->ResponseCode);
  const std::string link = GetTagValue("link", site->ResponseData);
  if (!IsWebLink(link)) throw ENoLinkInReply();
  FLink = link;
  if (CancelUpload) return false;
  // The image is online now: a history failure must not register it again.
  try {
    if (FEvents.AddLink)
      FEvents.AddLink(link, GetTagValue("deletehash", FResponseUpload.ResponseData));
  } catch (const std::exception& e) {
    if (FEvents.OnHistoryError) FEvents.OnHistoryError(e.what());
  }
  if (FEvents.OnLink) FEvents.OnLink(link);
  return true;
}

// The attempts are over and the image is online without a link the user knows: it is
// deleted again, or else kept where the Links page finds it.
void TUploadSession::Withdraw() {
  if (!FImageUploadOK || CancelUpload) return;
  const THostDelete deleted = DeleteOnHost(FUploader, FResponseUpload.DeleteHash);
  if (deleted.End == THostDeleteEnd::hdeDeleted || deleted.End == THostDeleteEnd::hdeGone) {
    FImageUploadOK = false;
    FUploadFate = UploadWithdrawn;
    return;
  }
  // Still online: a line with its hash lets the Links page delete it later.
  if (deleted.End == THostDeleteEnd::hdeCancelled || CheckNotLinkSave ||
      !IsWebLink(FResponseUpload.ImageLink) || !FEvents.AddLink)
    return;
  try {
    FEvents.AddLink(FResponseUpload.ImageLink, FResponseUpload.DeleteHash);
    FKept = true;
    FUploadFate = UploadLeftOnHost;
  } catch (const std::exception&) {
    // Nowhere to keep it: the failure itself is what the user is told.
  }
}

// Closed once the image went up, before its line was written: the line with its hash
// lets the Links page delete it. Only a local write, so the close stays instant.
void TUploadSession::KeepCancelled() {
  if (!FImageUploadOK || FKept || CheckNotLinkSave || !FEvents.AddLink) return;
  const std::string& link = IsWebLink(FLink) ? FLink : FResponseUpload.ImageLink;
  if (!IsWebLink(link)) return;
  try {
    FEvents.AddLink(link, FResponseUpload.DeleteHash);
    FKept = true;
  } catch (const std::exception&) {
    // The window is gone: nobody is left to tell.
  }
}

TUploadSession::TResult TUploadSession::StartUploadImage(const std::string& fileName) {
  const TResult result = Run(fileName);
  if (result == TResult::urCancelled) KeepCancelled();
  return result;
}

TUploadSession::TResult TUploadSession::Run(const std::string& fileName) {
  for (int wRepeat = 0;; ++wRepeat) {
    try {
      return Attempt(fileName) ? TResult::urLinked : TResult::urCancelled;
    } catch (const std::exception& e) {
      if (CancelUpload) return TResult::urCancelled;
      const int code = FUploader.GetResponseCode();
      const auto* upload = dynamic_cast<const EUploadError*>(&e);
      const int failedCode = upload ? upload->Code() : code;
      const std::string message = std::string(e.what()).substr(0, kMaxMessageLength);
      FFailure = {failedCode, FUploader.GetRetryAfter(),
                  dynamic_cast<const ENoLinkInReply*>(&e) != nullptr, message};
      const bool ofClient = upload && !dynamic_cast<const EAttemptFailed*>(&e);
      // The image was sent whole and the host said nothing: it may be online already,
      // and sending it again could put it there twice.
      if (ofClient && !FImageUploadOK && FUploader.GetLastErrorHandedOver()) {
        FFailure.MayBeOnline = true;
        FUploadFate = UploadMayBeOnline;
        if (FEvents.OnFinalError) FEvents.OnFinalError(message, false);
        return TResult::urFailed;
      }
      // A redirect the client refused leads to the same place the next time.
      const std::optional<THttpErrorKind> kind = FUploader.GetLastErrorKind();
      const bool redirected = ofClient && (kind == THttpErrorKind::hekRedirect ||
                                           kind == THttpErrorKind::hekTooManyRedirects);
      const TRetryStep step =
          redirected ? TRetryStep{} : RetryPolicy.After(failedCode, FUploader.GetRetryAfter());
      // A busy host that asks for longer than anyone waits ends as a failure, with its
      // answer; a 4xx that no retry changes, as a refusal.
      if (wRepeat == WRepeatMax || (!step.Retry && (failedCode < 400 || failedCode >= 500))) {
        Withdraw();
        if (CancelUpload) return TResult::urCancelled;  // closed while that ran
        if (FEvents.OnFinalError) FEvents.OnFinalError(message, failedCode == 500);
        return TResult::urFailed;
      }
      if (!step.Retry) {
        Withdraw();
        if (CancelUpload) return TResult::urCancelled;
        if (FEvents.OnRefused) FEvents.OnRefused(message);
        return TResult::urRefused;
      }
      if (FEvents.OnRetry) FEvents.OnRetry(wRepeat + 1, WRepeatMax);
      if (step.Pause.count() > 0 && !FUploader.Pause(step.Pause, [this] { return CancelUpload; }))
        return TResult::urCancelled;
    }
  }
}

}  // namespace qv
