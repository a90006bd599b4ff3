#pragma once
// Checks whether a newer version is announced and downloads the setup program: one
// job at a time on a thread of its own, every report a queued call on the main
// thread in the order it was made. Stop and destruction end a job at any stage.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "online/version_info.h"
#include "platform/http/http_client.h"
#include "platform/threading/dispatcher.h"

namespace qv {

class TUpdateManager;
using TOnNewVersion = std::function<void(const TVersionControlInfo&)>;
using TReferenceNotifyEvent = std::function<void(TUpdateManager*)>;
using TReferenceNotifyStrEvent = std::function<void(TUpdateManager*, const std::string&)>;
using TReferenceDownloadBegin = std::function<void(TUpdateManager*, int64_t fileSize)>;
using TReferenceDownloading = std::function<void(TUpdateManager*, int64_t downloadSize)>;
using TReferenceDownloadEnd = std::function<void(TUpdateManager*, const std::string& fileName)>;

inline constexpr const char* kVersionDocumentPath = "/modules/currentversion.xml";

class TUpdateManager {
 public:
  explicit TUpdateManager(std::shared_ptr<IHttpClient> http,
                          TMainThreadDispatcher& dispatcher = MainThread());
  // Stops the job and waits for its thread (a few seconds at most); nothing of it
  // reaches the callbacks afterwards.
  ~TUpdateManager();
  TUpdateManager(const TUpdateManager&) = delete;
  TUpdateManager& operator=(const TUpdateManager&) = delete;

  // Main thread. Each returns whether its job started (false while one runs).
  bool CheckVersion(const TVersionControlInfo& currentVersion);
  bool DownloadFile(const std::string& link, const std::string& fileName);
  // Main thread: the running job ends without any further report, whatever its stage.
  void Stop();
  bool IsRunning() const;
  // A version check (not a download) runs: its report reads the callbacks installed now.
  bool IsChecking() const;

  // Read when a report runs; they stay installed between jobs.
  TOnNewVersion OnNewVersion;
  TReferenceNotifyEvent OnNoUpdates;
  TReferenceNotifyStrEvent OnError;  // the check failed, and why
  TReferenceNotifyStrEvent OnDownloadFileError;
  TReferenceDownloadBegin OnDownloadBegin;
  TReferenceDownloading OnDownloading;
  TReferenceDownloadEnd OnDownloadEnd;
  // The version document's https address.
  std::string CheckingLink;

 private:
  struct TJob;
  bool Start(std::function<void(TJob&)> body, bool check);
  void RunCheck(TJob& job, const TVersionControlInfo& current, const std::string& link);
  void RunDownload(TJob& job, const std::string& link, const std::string& fileName);

  std::shared_ptr<IHttpClient> Http;
  TMainThreadDispatcher& FDispatcher;
  mutable std::mutex FLock;    // FJob and FThread
  std::shared_ptr<TJob> FJob;  // the running or the last job
  std::thread FThread;
};

}  // namespace qv
