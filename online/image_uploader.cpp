#include "online/image_uploader.h"

namespace qv {

TImageUploader::TImageUploader(std::shared_ptr<IHttpClient> http, TUploadEndpoints endpoints,
                               TMainThreadDispatcher& dispatcher, TWaitFunction wait)
    : FWait(wait ? std::move(wait)
                 : TWaitFunction([&dispatcher](const std::function<bool()>& done) {
                     // Looks at the condition now and then too: a pause ends by the clock.
                     while (!dispatcher.WaitServing(done, std::chrono::milliseconds(20))) {
                     }
                   })),
      ThreadObject(std::make_unique<TThreadImageUploader>(std::move(http), std::move(endpoints),
                                                          dispatcher)) {
  // Every handler first checks that this object still lives.
  const std::weak_ptr<bool> alive = FAlive;
  TThreadImageUploader& t = *ThreadObject;
  t.OnUploadImage = [this, alive](const TResponseUploadImage& r) {
    if (alive.expired()) return;
    FResponseUploadImage = r;
    Finish(TEnd::eSuccess);
  };
  t.OnPostSite = [this, alive](const TResponsePostSite& r) {
    if (alive.expired()) return;
    FResponsePostSite = r;
    Finish(TEnd::eSuccess);
  };
  t.OnDeleteImage = [this, alive](const TResponseDeleteImage& r) {
    if (alive.expired()) return;
    FResponseDeleteImage = r;
    Finish(TEnd::eSuccess);
  };
  t.OnGetURL = [this, alive](const TResponseGetURL& r) {
    if (alive.expired()) return;
    // Nobody waits for it: a result that arrives after a cancel is dropped here.
    if (FCancelRequested) {
      Finish(TEnd::eCancel);
      return;
    }
    FResponseGetURL = r;
    Finish(TEnd::eSuccess);
    if (OnCompletlyGetURL) OnCompletlyGetURL(FResponseGetURL);
  };
  t.OnErrorOperation = [this, alive](const TUploadFailure& failure) {
    if (alive.expired()) return;
    FErrorOperation = failure.Message;
    FResponseCode = failure.Code;
    FErrorKind = failure.HttpKind;
    FRetryAfter = failure.RetryAfter;
    FHandedOver = failure.HandedOver;
    Finish(TEnd::eError);
    if (OnError) OnError();
  };
  t.OnDisconnected = [this, alive] {
    if (!alive.expired()) Finish(TEnd::eCancel);
  };
  // Progress counts only for the image's own upload.
  t.OnWorkBegin = [this, alive](TWorkMode mode, int64_t countMax) {
    if (!alive.expired() && FBusy && CurrentOperation == TCurrentOperation::coUpload &&
        OnUploadBegin)
      OnUploadBegin(mode, countMax);
  };
  t.OnWork = [this, alive](TWorkMode mode, int64_t count) {
    if (!alive.expired() && FBusy && CurrentOperation == TCurrentOperation::coUpload && OnUploading)
      OnUploading(mode, count);
  };
  t.OnWorkEnd = [this, alive](TWorkMode mode) {
    if (!alive.expired() && FBusy && CurrentOperation == TCurrentOperation::coUpload && OnUploadEnd)
      OnUploadEnd(mode);
  };
  t.Start();
}

TImageUploader::~TImageUploader() {
  // Reports still queued or served while the worker is joined find the token gone;
  // the worker's destructor cancels, ends and joins before anything it uses goes.
  FAlive.reset();
  ThreadObject.reset();
}

void TImageUploader::Begin(TCurrentOperation operation) {
  if (FBusy) throw std::logic_error("An upload call is already waiting");
  CurrentOperation = operation;
  FBusy = true;
  FCancelRequested = false;
  FEnd = TEnd::eNone;
}

void TImageUploader::Finish(TEnd end) {
  FEnd = end;
  FBusy = false;
}

bool TImageUploader::WaitForEnd() {
  FWait([this] { return !FBusy; });
  if (FBusy) Abandon();
  return FEnd != TEnd::eCancel && !FCancelRequested;
}

// The wait ended without the report (the program is quitting): the request is
// cancelled and its report, should it still come, finds nobody waiting.
void TImageUploader::Abandon() {
  FCancelRequested = true;
  ThreadObject->CancelPost();
  Finish(TEnd::eCancel);
}

std::optional<TResponseUploadImage> TImageUploader::UploadImage(const std::string& fileName) {
  Begin(TCurrentOperation::coUpload);
  ThreadObject->UploadImage(fileName, ClientID, ImageGUID);
  if (!WaitForEnd()) return std::nullopt;
  if (FEnd == TEnd::eError) throw EUploadError(FErrorOperation, FResponseCode);
  return FResponseUploadImage;
}

std::optional<TResponseUploadImage> TImageUploader::UploadImageData(std::string data) {
  Begin(TCurrentOperation::coUpload);
  ThreadObject->UploadImageData(std::move(data), ClientID, ImageGUID);
  if (!WaitForEnd()) return std::nullopt;
  if (FEnd == TEnd::eError) throw EUploadError(FErrorOperation, FResponseCode);
  return FResponseUploadImage;
}

std::optional<TResponsePostSite> TImageUploader::PostSite(const TResponseUploadImage& request) {
  Begin(TCurrentOperation::coPostSite);
  ThreadObject->PostSite(request);
  if (!WaitForEnd()) return std::nullopt;
  if (FEnd == TEnd::eError) throw EUploadError(FErrorOperation, FResponseCode);
  return FResponsePostSite;
}

std::optional<TResponseDeleteImage> TImageUploader::DeleteImage(const std::string& deleteHash) {
  Begin(TCurrentOperation::coDelete);
  ThreadObject->DeleteImage(deleteHash, ClientID);
  if (!WaitForEnd()) return std::nullopt;
  if (FEnd == TEnd::eError) throw EUploadError(FErrorOperation, FResponseCode);
  return FResponseDeleteImage;
}

void TImageUploader::GetURL(const std::string& url) {
  Begin(TCurrentOperation::coGetURL);
  ThreadObject->GetURL(url);
}

bool TImageUploader::Pause(std::chrono::milliseconds pause, const std::function<bool()>& stop) {
  const auto end = std::chrono::steady_clock::now() + pause;
  const auto over = [&] { return std::chrono::steady_clock::now() >= end; };
  FWait([&] { return stop() || over(); });
  return !stop() && over();
}

void TImageUploader::CancelPost() {
  if (!FBusy) return;
  FCancelRequested = true;
  ThreadObject->CancelPost();
  // Ends with the operation's one report, whatever it is: it is then taken as a cancel.
  FWait([this] { return !FBusy; });
  if (FBusy) Abandon();
}

}  // namespace qv
