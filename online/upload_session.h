#pragma once
// One upload as the upload window and the silent-mode list run it: upload the image
// (once), register it, take the link, write it to the history; failed attempts are
// retried up to `wRepeatMax` + 1 in all, as RetryPolicy says (a refusal ends at once; an image
// sent whole without an answer is never sent again). An image that went up without its link is
// deleted on the host again, or else kept in the history with its delete hash, as it is when the
// upload is cancelled once it went up. The window shows what the events report.

#include <functional>
#include <string>

#include "online/image_uploader.h"
#include "online/upload_retry.h"

namespace qv {

struct TUploadSessionEvents {
  // Before attempt `attempt` + 1 of `attemptMax` + 1 ("1 / 2" before the second).
  std::function<void(int attempt, int attemptMax)> OnRetry;
  std::function<void(const std::string& link)> OnLink;
  // The third attempt failed; `outOfService` when the last code was 500.
  std::function<void(const std::string& message, bool outOfService)> OnFinalError;
  // The service refused the request (a 4xx that a retry cannot change): its message.
  std::function<void(const std::string& message)> OnRefused;
  // Writes the history line; what it throws goes to OnHistoryError.
  std::function<void(const std::string& link, const std::string& deleteHash)> AddLink;
  std::function<void(const std::string& message)> OnHistoryError;
};

// What is known of the last failed attempt when the session ends or retries.
struct TFailedUpload {
  int Code = 0;         // the failed request's status; 0 when none answered
  int RetryAfter = -1;  // the seconds a busy host asked for; -1 when it named none
  bool NoLink = false;  // the site answered, but without the image's link
  std::string Message;  // why, in the user's words
  // Sent whole and never answered: the image may be online, and trying again could put
  // it there twice.
  bool MayBeOnline = false;
};

// The box of a failed upload, as the upload window, the silent list and the GIF road
// tell it: what happened (with how long a busy host asked to wait, or that a refusal
// is final), why, then `fate` (what became of an image that went up).
std::string UploadFailureText(const TFailedUpload& failure, const std::string& fate);
// The notice before attempt `attempt` + 1 of `attemptMax` + 1, by what failed.
std::string RetryNoticeText(const TFailedUpload& failure, int attempt, int attemptMax);

class TUploadSession {
 public:
  enum class TResult { urLinked, urFailed, urRefused, urCancelled };
  static constexpr int kUploadFormRepeatMax = 2;    // the upload window: three attempts
  static constexpr size_t kMaxMessageLength = 512;  // server text in message boxes

  TUploadSession(TImageUploader& uploader, TUploadSessionEvents events,
                 int wRepeatMax = kUploadFormRepeatMax)
      : WRepeatMax(wRepeatMax), FUploader(uploader), FEvents(std::move(events)) {}

  TResult StartUploadImage(const std::string& fileName);
  // The window is closing: the waiting request ends as cancelled.
  void Cancel();

  const std::string& GettedLinks() const { return FLink; }
  const TResponseUploadImage& ResponseUpload() const { return FResponseUpload; }
  bool ImageUploadOK() const { return FImageUploadOK; }
  // After a failure: what became of an image that went up without its link (deleted
  // again, or left on the host with its history line), in the user's words; empty
  // when no image was left.
  const std::string& UploadFate() const { return FUploadFate; }
  // The box after the session failed or was refused (UploadFailureText).
  std::string FailureText() const { return UploadFailureText(FFailure, FUploadFate); }
  // For OnRetry: the notice of the failure being retried.
  std::string RetryNotice(int attempt, int attemptMax) const {
    return RetryNoticeText(FFailure, attempt, attemptMax);
  }

  TUploadRetryPolicy RetryPolicy;

 private:
  // One attempt; false when it was cancelled. Throws what failed.
  bool Attempt(const std::string& fileName);
  TResult Run(const std::string& fileName);
  // The attempts are over and the image is online with no link.
  void Withdraw();
  // Cancelled while the image is online and unrecorded.
  void KeepCancelled();

  const int WRepeatMax;
  TImageUploader& FUploader;
  TUploadSessionEvents FEvents;
  TResponseUploadImage FResponseUpload;
  std::string FLink;
  std::string FUploadFate;
  TFailedUpload FFailure;
  bool FImageUploadOK = false;
  bool CancelUpload = false;
  bool FKept = false;  // its history line is written
};

}  // namespace qv
