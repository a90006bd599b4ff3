#include "online/thread_image_uploader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

#include "online/http_failure_text.h"
#include "online/upload_validation.h"
#include "platform/http/multipart_form.h"
#include "platform/text/ascii.h"

namespace qv {

namespace {

// The upload and the registration go out the same way: a multipart POST over https.
THttpRequest MultipartPost(const std::string& host, const char* path, TMultipartFormData& form) {
  // The default install names no service: say so rather than "Invalid request".
  if (IsBlank(host)) throw std::runtime_error("No upload service is set");
  THttpRequest request;
  request.Method = "POST";
  request.Host = host;
  request.Path = path;
  request.ContentType = form.ContentType();
  request.Body = form.Body();
  return request;
}

}  // namespace

TThreadImageUploader::TThreadImageUploader(std::shared_ptr<IHttpClient> http,
                                           TUploadEndpoints endpoints,
                                           TMainThreadDispatcher& dispatcher)
    : TThread(dispatcher), FHttpObject(std::move(http)), FEndpoints(std::move(endpoints)) {}

TThreadImageUploader::~TThreadImageUploader() {
  {
    std::lock_guard lock(FLock);
    FDropReports = true;
  }
  Dispatcher().Cancel(this);
  Disconnect();
  Stop();
}

void TThreadImageUploader::QueueReport(std::function<void()> report) {
  std::lock_guard lock(FLock);
  if (!FDropReports) Queue(std::move(report));
}

void TThreadImageUploader::HandOver(TOperation operation) {
  std::lock_guard lock(FLock);
  if (CurrentOperation != TCurrentOperation::coNone) throw std::logic_error("The uploader is busy");
  // Cleared here, before the worker can see the operation: a cancel from now on counts.
  CancelConnection = false;
  FHttpObject->ResetAbort();
  CurrentOperation = operation.Kind;
  FPending = std::move(operation);
  FWaitforEvent.notify_one();
}

void TThreadImageUploader::UploadImage(const std::string& fileName, const std::string& clientId,
                                       const std::string& imageGuid) {
  TOperation op;
  op.Kind = TCurrentOperation::coUpload;
  op.Sub = TCurrentUploadSubOperation::usoFileName;
  op.FileName = fileName;
  op.ClientID = clientId;
  op.Guid = imageGuid;
  HandOver(std::move(op));
}

void TThreadImageUploader::UploadImageData(std::string data, const std::string& clientId,
                                           const std::string& imageGuid) {
  TOperation op;
  op.Kind = TCurrentOperation::coUpload;
  op.Sub = TCurrentUploadSubOperation::usoFileStream;
  op.Data = std::move(data);
  op.ClientID = clientId;
  op.Guid = imageGuid;
  HandOver(std::move(op));
}

void TThreadImageUploader::PostSite(const TResponseUploadImage& request) {
  TOperation op;
  op.Kind = TCurrentOperation::coPostSite;
  op.PostSiteRequest = request;
  HandOver(std::move(op));
}

void TThreadImageUploader::DeleteImage(const std::string& deleteHash, const std::string& clientId) {
  TOperation op;
  op.Kind = TCurrentOperation::coDelete;
  op.DeleteHash = deleteHash;
  op.ClientID = clientId;
  HandOver(std::move(op));
}

void TThreadImageUploader::GetURL(const std::string& url) {
  TOperation op;
  op.Kind = TCurrentOperation::coGetURL;
  op.URL = url;
  HandOver(std::move(op));
}

void TThreadImageUploader::Disconnect() {
  std::lock_guard lock(FLock);
  if (CurrentOperation == TCurrentOperation::coNone) return;  // nothing to end
  CancelConnection = true;
  FHttpObject->Abort();
}

void TThreadImageUploader::TerminatedSet() {
  std::lock_guard lock(FLock);
  FWaitforEvent.notify_one();
}

void TThreadImageUploader::Execute() {
  for (;;) {
    TOperation op;
    {
      std::unique_lock lock(FLock);
      FWaitforEvent.wait(
          lock, [&] { return FPending.Kind != TCurrentOperation::coNone || Terminated(); });
      if (Terminated()) return;
      op = std::move(FPending);
      FPending = TOperation();
    }
    std::function<void()> report;
    int httpStatus = 0;
    try {
      switch (op.Kind) {
        case TCurrentOperation::coUpload:
          report = RunUpload(op, httpStatus);
          break;
        case TCurrentOperation::coPostSite:
          report = RunPostSite(op, httpStatus);
          break;
        case TCurrentOperation::coDelete:
          report = RunDelete(op, httpStatus);
          break;
        case TCurrentOperation::coGetURL:
          report = RunGetURL(op, httpStatus);
          break;
        default:
          throw std::logic_error("Unknown operation");
      }
    } catch (const EHttpError& e) {
      TUploadFailure failure{HttpFailureText(e),
                             e.Kind() == THttpErrorKind::hekStatus ? e.Code() : 0, e.Kind(),
                             e.RetryAfter(), e.HandedOver()};
      report = [this, failure] {
        if (OnErrorOperation) OnErrorOperation(failure);
      };
    } catch (const EUploadError& e) {
      // A refused upload: the reply's status when HTTP said 200, else the HTTP status.
      const int code = httpStatus == 200 || httpStatus == 0 ? e.Code() : httpStatus;
      TUploadFailure failure{e.what(), code, std::nullopt};
      report = [this, failure] {
        if (OnErrorOperation) OnErrorOperation(failure);
      };
    } catch (const std::exception& e) {
      TUploadFailure failure{e.what(), httpStatus, std::nullopt};
      report = [this, failure] {
        if (OnErrorOperation) OnErrorOperation(failure);
      };
    }
    // Decided and queued under the lock Disconnect takes: a cancel either comes
    // before this and turns the report into a cancel, or finds the worker idle.
    std::lock_guard lock(FLock);
    if (FDropReports) {
      // The owner is going: nobody waits for the report.
    } else if (CancelConnection) {
      Queue([this] {
        if (OnDisconnected) OnDisconnected();
      });
    } else {
      Queue(std::move(report));
    }
    CurrentOperation = TCurrentOperation::coNone;
  }
}

THttpResponse TThreadImageUploader::Send(const THttpRequest& request, bool progress,
                                         int& httpStatus) {
  THttpWorkEvents events;
  // The counts of one phase that the main thread has not seen yet go as one report, the
  // latest: a fast connection reports every 64 KB faster than a progress bar repaints, and
  // a queue of hundreds of them held the main thread for a third of a second. The events
  // capture no more than `this`: under a debugger, Wine's x86_64 unwinder crashed the
  // program destroying events that held more.
  if (progress) {
    events.OnWorkBegin = [this](TWorkMode mode, int64_t countMax) {
      NextWorkPhase();
      QueueReport([this, mode, countMax] {
        if (OnWorkBegin) OnWorkBegin(mode, countMax);
      });
    };
    events.OnWork = [this](TWorkMode mode, int64_t count) {
      int phase = 0;
      {
        std::lock_guard lock(FWorkLock);
        FWorkCount = count;
        if (std::exchange(FWorkQueued, true)) return;
        phase = FWorkPhase;
      }
      QueueReport([this, mode, phase] {
        int64_t latest = 0;
        {
          std::lock_guard lock(FWorkLock);
          if (phase == FWorkPhase) {
            latest = FWorkCount;
            FWorkQueued = false;
          } else if (phase == FEndedPhase) {
            latest = FEndedCount;  // its phase ended while it waited
          } else {
            return;
          }
        }
        if (OnWork) OnWork(mode, latest);
      });
    };
    events.OnWorkEnd = [this](TWorkMode mode) {
      NextWorkPhase();
      QueueReport([this, mode] {
        if (OnWorkEnd) OnWorkEnd(mode);
      });
    };
  }
  try {
    THttpResponse response = FHttpObject->Send(request, events);
    httpStatus = response.Status;
    return response;
  } catch (const EHttpError& e) {
    if (e.Kind() == THttpErrorKind::hekStatus) httpStatus = e.Code();
    throw;
  }
}

void TThreadImageUploader::NextWorkPhase() {
  std::lock_guard lock(FWorkLock);
  if (FWorkQueued) {
    FEndedPhase = FWorkPhase;
    FEndedCount = FWorkCount;
  }
  ++FWorkPhase;
  FWorkCount = 0;
  FWorkQueued = false;
}

std::function<void()> TThreadImageUploader::RunUpload(const TOperation& op, int& httpStatus) {
  std::string data = op.Data;
  if (op.Sub == TCurrentUploadSubOperation::usoFileName) {
    std::ifstream in(std::filesystem::u8path(op.FileName), std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open the file to upload");
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  TMultipartFormData form;
  form.AddFile("image", op.Sub == TCurrentUploadSubOperation::usoFileName ? op.FileName : "",
               op.Guid, std::move(data));
  const THttpResponse response =
      Send(MultipartPost(FEndpoints.UploadHost, kUploadPath, form), true, httpStatus);
  TResponseUploadImage result = ParseUploadReply(response.Body);
  return [this, result] {
    if (OnUploadImage) OnUploadImage(result);
  };
}

std::function<void()> TThreadImageUploader::RunPostSite(const TOperation& op, int& httpStatus) {
  const TResponseUploadImage& r = op.PostSiteRequest;
  // Both come from a server reply and go on to the site: only the forms they can take.
  if (!IsValidImageId(r.Id) || !IsValidDeleteHash(r.DeleteHash))
    throw std::runtime_error("The upload reply holds no valid image id or delete hash");
  TMultipartFormData form;
  form.AddField("id", r.Id);
  form.AddField("deletehash", r.DeleteHash);
  form.AddField("link", r.ImageLink);
  form.AddField("size", std::to_string(r.Size));
  form.AddField("width", std::to_string(r.Width));
  form.AddField("height", std::to_string(r.Height));
  if (!IsBlank(r.User)) form.AddField("user", r.User);
  const THttpResponse response =
      Send(MultipartPost(FEndpoints.SiteHost, kPostSitePath, form), false, httpStatus);
  TResponsePostSite result{response.Status == 200, response.Body, response.Status};
  return [this, result] {
    if (OnPostSite) OnPostSite(result);
  };
}

std::function<void()> TThreadImageUploader::RunDelete(const TOperation& op, int& httpStatus) {
  // The hash goes into the path, the id into a header: nothing else may get through.
  if (!IsValidDeleteHash(op.DeleteHash)) throw std::runtime_error("Invalid delete hash");
  if (!IsValidClientID(op.ClientID)) throw std::runtime_error("Invalid client id");
  THttpRequest request;
  request.Method = "DELETE";
  request.Host = FEndpoints.ApiHost;
  request.Path = std::string(kDeletePath) + op.DeleteHash;
  request.Headers.emplace_back("Authorization", "Client-ID " + op.ClientID);
  const THttpResponse response = Send(request, false, httpStatus);
  // Only the host's word that the image is gone counts: a 200 of anything else
  // (a portal, a broken proxy) must not cost the user the line with the delete hash.
  TResponseDeleteImage result{response.Status == 200 && IsDeleteConfirmed(response.Body),
                              response.Body, response.Status};
  return [this, result] {
    if (OnDeleteImage) OnDeleteImage(result);
  };
}

std::function<void()> TThreadImageUploader::RunGetURL(const TOperation& op, int& httpStatus) {
  THttpRequest request;
  // Only over https, and only to a host a setting could name.
  if (!SplitHttpsURL(op.URL, request.Host, request.Path)) throw std::runtime_error("Invalid URL");
  const THttpResponse response = Send(request, false, httpStatus);
  TResponseGetURL result;
  result.Success = response.Status == 200;
  result.ResponseData = response.Body;
  result.ResponseCode = response.Status;
  const auto word = [&](const char* tag) {
    const int32_t value = StrToIntDef(GetTagValue(tag, response.Body), 0);
    return value >= 0 && value <= 0xFFFF ? uint16_t(value) : uint16_t(0);
  };
  result.Major = word("major");
  result.Minor = word("minor");
  result.Build = word("build");
  result.ReBuild = word("rebuild");
  result.Link = GetTagValue("link", response.Body);
  return [this, result] {
    if (OnGetURL) OnGetURL(result);
  };
}

}  // namespace qv
