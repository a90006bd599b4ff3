#pragma once
// The image service's client for the main thread: blocking calls that hand the
// request to the worker and keep the message loop running until it reports.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "online/thread_image_uploader.h"

namespace qv {

class TImageUploader {
 public:
  // Runs the main thread's loop until `done` holds (the default serves the
  // dispatcher only; windows pass one that also handles window messages). It may
  // return before `done` when the program is quitting: the call is then cancelled.
  using TWaitFunction = std::function<void(const std::function<bool()>& done)>;

  TImageUploader(std::shared_ptr<IHttpClient> http, TUploadEndpoints endpoints,
                 TMainThreadDispatcher& dispatcher = MainThread(), TWaitFunction wait = {});
  // Cancels what runs, ends the worker and waits for it; nothing queued for this
  // object runs afterwards. Never while one of its blocking calls is waiting.
  ~TImageUploader();
  TImageUploader(const TImageUploader&) = delete;
  TImageUploader& operator=(const TImageUploader&) = delete;

  // Each returns the result, or nothing when the call was cancelled; a failure
  // throws EUploadError with the message and code also kept for the getters below.
  std::optional<TResponseUploadImage> UploadImage(const std::string& fileName);
  std::optional<TResponseUploadImage> UploadImageData(std::string data);
  std::optional<TResponsePostSite> PostSite(const TResponseUploadImage& request);
  std::optional<TResponseDeleteImage> DeleteImage(const std::string& deleteHash);
  // Starts the GET and returns at once: the result goes to OnCompletlyGetURL, a
  // failure to OnError; Busy() until either (or a cancel) has arrived.
  void GetURL(const std::string& url);

  // Ends the waiting call as cancelled and returns once its operation has ended,
  // whichever way; at once when nothing runs.
  void CancelPost();
  void Disconnect() { CancelPost(); }

  const std::string& GetLastErrorMessage() const { return FErrorOperation; }
  int GetResponseCode() const { return FResponseCode; }
  // The HTTP client's failure kind of the last failure, when it was one.
  std::optional<THttpErrorKind> GetLastErrorKind() const { return FErrorKind; }
  // The seconds the last failure's host asked to wait before trying again; -1 for none.
  int GetRetryAfter() const { return FRetryAfter; }
  // The last failure's request had been sent whole and got no answer: the host may have
  // acted on it.
  bool GetLastErrorHandedOver() const { return FHandedOver; }
  // Runs the main thread's loop for `pause`; false when `stop` held first or the
  // program is quitting.
  bool Pause(std::chrono::milliseconds pause, const std::function<bool()>& stop);
  bool Busy() const { return FBusy; }

  std::string ClientID;  // never logged or shown
  std::string ImageGUID = "image/png";
  std::function<void(TWorkMode, int64_t)> OnUploadBegin;
  std::function<void(TWorkMode, int64_t)> OnUploading;
  std::function<void(TWorkMode)> OnUploadEnd;
  std::function<void()> OnError;
  std::function<void(const TResponseGetURL&)> OnCompletlyGetURL;

 private:
  enum class TEnd { eNone, eSuccess, eError, eCancel };
  void Begin(TCurrentOperation operation);
  // Waits for the operation's report; false when it ended as a cancel.
  bool WaitForEnd();
  void Abandon();
  void Finish(TEnd end);

  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);  // liveness token
  TWaitFunction FWait;
  std::unique_ptr<TThreadImageUploader> ThreadObject;
  TCurrentOperation CurrentOperation = TCurrentOperation::coNone;
  bool FBusy = false;             // handed over, not yet reported
  bool FCancelRequested = false;  // the waiting call ends as a cancel
  TEnd FEnd = TEnd::eNone;
  TResponseUploadImage FResponseUploadImage;
  TResponsePostSite FResponsePostSite;
  TResponseDeleteImage FResponseDeleteImage;
  TResponseGetURL FResponseGetURL;
  std::string FErrorOperation;
  int FResponseCode = 0;
  std::optional<THttpErrorKind> FErrorKind;
  int FRetryAfter = -1;
  bool FHandedOver = false;
};

}  // namespace qv
