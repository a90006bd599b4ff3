#pragma once
// The upload client's worker: performs one handed-over request at a time over the
// HTTP client it shares with nobody else, and reports each exactly once (result,
// failure or cancel) by a queued call on the main thread.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "online/upload_replies.h"
#include "platform/http/http_client.h"
#include "platform/threading/thread.h"

namespace qv {

enum class TCurrentOperation { coNone, coUpload, coPostSite, coDelete, coGetURL, coTerminate };

// The three hosts ("name" or "name:port"); every request goes out over https.
struct TUploadEndpoints {
  std::string UploadHost;
  std::string SiteHost;
  std::string ApiHost;
};

inline constexpr const char* kUploadPath = "/modulesqvarlix_net/uploadpic.php";
inline constexpr const char* kPostSitePath = "/modules/upload.php";
inline constexpr const char* kDeletePath = "/3/image/";
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/41.0.2228.0 "
    "Safari/537.36";

struct TUploadFailure {
  std::string Message;
  int Code = 0;
  std::optional<THttpErrorKind> HttpKind;  // set when the HTTP client failed
  int RetryAfter = -1;                     // the seconds the host asked to wait
  bool HandedOver = false;                 // sent whole, then no answer
};

class TThreadImageUploader : public TThread {
 public:
  enum class TCurrentUploadSubOperation { usoFileName, usoFileStream };

  TThreadImageUploader(std::shared_ptr<IHttpClient> http, TUploadEndpoints endpoints,
                       TMainThreadDispatcher& dispatcher = MainThread());
  ~TThreadImageUploader() override;

  // Main-thread callbacks; set them before Start.
  std::function<void(const TResponseUploadImage&)> OnUploadImage;
  std::function<void(const TResponsePostSite&)> OnPostSite;
  std::function<void(const TResponseDeleteImage&)> OnDeleteImage;
  std::function<void(const TResponseGetURL&)> OnGetURL;
  std::function<void(const TUploadFailure&)> OnErrorOperation;
  std::function<void()> OnDisconnected;
  std::function<void(TWorkMode, int64_t)> OnWorkBegin;
  std::function<void(TWorkMode, int64_t)> OnWork;
  std::function<void(TWorkMode)> OnWorkEnd;

  // Main thread, one at a time: each hands its operation over and returns.
  void UploadImage(const std::string& fileName, const std::string& clientId,
                   const std::string& imageGuid);
  void UploadImageData(std::string data, const std::string& clientId, const std::string& imageGuid);
  void PostSite(const TResponseUploadImage& request);
  void DeleteImage(const std::string& deleteHash, const std::string& clientId);
  // An "https://host[:port]/path" document (the version document); nothing else.
  void GetURL(const std::string& url);
  // Main thread: the running or handed-over operation ends as a cancel.
  void Disconnect();
  void CancelPost() { Disconnect(); }

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  struct TOperation {
    TCurrentOperation Kind = TCurrentOperation::coNone;
    TCurrentUploadSubOperation Sub = TCurrentUploadSubOperation::usoFileName;
    std::string FileName;
    std::string Data;
    std::string ClientID;
    std::string Guid;
    std::string DeleteHash;
    TResponseUploadImage PostSiteRequest;
    std::string URL;
  };

  void HandOver(TOperation operation);
  // Runs the body; returns the main-thread report of its result.
  std::function<void()> RunUpload(const TOperation& op, int& httpStatus);
  std::function<void()> RunPostSite(const TOperation& op, int& httpStatus);
  std::function<void()> RunDelete(const TOperation& op, int& httpStatus);
  std::function<void()> RunGetURL(const TOperation& op, int& httpStatus);
  // Queues unless the owner is being destroyed.
  void QueueReport(std::function<void()> report);
  // A work phase begins or ends: its unseen count starts again.
  void NextWorkPhase();
  THttpResponse Send(const THttpRequest& request, bool progress, int& httpStatus);

  const std::shared_ptr<IHttpClient> FHttpObject;
  const TUploadEndpoints FEndpoints;
  std::mutex FLock;
  // The running work phase's latest count, and whether a report of it waits.
  std::mutex FWorkLock;
  int FWorkPhase = 0;
  int64_t FWorkCount = 0;
  bool FWorkQueued = false;
  int FEndedPhase = -1;  // the last phase that ended with its report waiting, and its count
  int64_t FEndedCount = 0;
  std::condition_variable FWaitforEvent;
  TOperation FPending;  // handed over, not yet taken by the worker
  TCurrentOperation CurrentOperation = TCurrentOperation::coNone;  // handed over until reported
  bool CancelConnection = false;
  bool FDropReports = false;
};

}  // namespace qv
