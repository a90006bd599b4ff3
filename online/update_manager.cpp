#include "online/update_manager.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <stdexcept>

#include "app/message_texts.h"
#include "online/http_failure_text.h"

namespace qv {

// What a job's thread shares with the manager. The thread keeps it alive, so a
// thread that outlives the manager's wait touches nothing freed.
struct TUpdateManager::TJob {
  std::shared_ptr<IHttpClient> Http;
  TMainThreadDispatcher* Dispatcher = nullptr;
  const void* Owner = nullptr;
  std::mutex Lock;
  std::condition_variable Ended;
  bool Running = true;     // cleared before the final report, so its callback may start a job
  bool Cancelled = false;  // no report from here on
  bool Orphaned = false;   // the manager is gone: the dispatcher may be too
  bool Finished = false;   // the thread touches nothing of the job any more
  bool Check = false;      // a version check, not a download

  // Queued only while the job is wanted; Stop and the destructor take the same lock.
  void Report(std::function<void()> call) {
    std::lock_guard lock(Lock);
    if (!Cancelled) Dispatcher->Queue(Owner, std::move(call));
  }
  void EndWith(std::function<void()> call) {
    std::lock_guard lock(Lock);
    Running = false;
    if (Orphaned) return;
    if (call && !Cancelled) Dispatcher->Queue(Owner, std::move(call));
    Dispatcher->NotifyWaiters();  // a main-thread wait on IsRunning looks again
  }
};

namespace {

// More than a setup could plausibly need: a reply announced no smaller is refused
// at once, one that announced nothing ends here, so a server that never ends cannot
// fill the disk. An announced one is taken to its announced length and no further.
constexpr int64_t kMaxSetupSize = int64_t(256) << 20;
constexpr auto kProgressInterval = std::chrono::milliseconds(50);

std::string GetText(IHttpClient& http, const std::string& url, const THttpWorkEvents& events,
                    const std::string& outputFile = {}) {
  THttpRequest request;
  if (!SplitHttpsURL(url, request.Host, request.Path))
    throw std::runtime_error("Only https addresses are used for updates");
  request.OutputFile = outputFile;
  // Neither carries a credential, and the setup is judged by its signature: a
  // download host may serve them.
  request.Redirects = THttpRedirects::hrAnyHttpsHost;
  if (!outputFile.empty()) {
    request.MaxReply = kMaxSetupSize;
    // A setup on any line, however slow: only a transfer that stops advancing ends.
    request.Deadline = THttpDeadline::hdProgress;
  }
  return http.Send(request, events).Body;
}

}  // namespace

TUpdateManager::TUpdateManager(std::shared_ptr<IHttpClient> http, TMainThreadDispatcher& dispatcher)
    : Http(std::move(http)), FDispatcher(dispatcher) {}

TUpdateManager::~TUpdateManager() {
  std::shared_ptr<TJob> job;
  {
    std::lock_guard lock(FLock);
    job = FJob;
  }
  Stop();
  if (FThread.joinable()) {
    bool ended;
    {
      std::unique_lock lock(job->Lock);
      job->Orphaned = true;
      ended = job->Ended.wait_for(lock, std::chrono::seconds(5), [&] { return job->Finished; });
    }
    // A request that ignores the abort keeps only its own job alive.
    if (ended)
      FThread.join();
    else
      FThread.detach();
  }
  FDispatcher.Cancel(this);
}

bool TUpdateManager::IsRunning() const {
  std::lock_guard lock(FLock);
  if (!FJob) return false;
  std::lock_guard jobLock(FJob->Lock);
  return FJob->Running;
}

bool TUpdateManager::IsChecking() const {
  std::lock_guard lock(FLock);
  if (!FJob) return false;
  std::lock_guard jobLock(FJob->Lock);
  return FJob->Running && FJob->Check;
}

void TUpdateManager::Stop() {
  std::shared_ptr<TJob> job;
  {
    std::lock_guard lock(FLock);
    job = FJob;
  }
  if (!job) return;
  {
    std::lock_guard lock(job->Lock);
    job->Cancelled = true;
  }
  job->Http->Abort();
  FDispatcher.Cancel(this);  // what the job reported before the stop goes too
}

bool TUpdateManager::Start(std::function<void(TJob&)> body, bool check) {
  if (IsRunning()) return false;
  std::lock_guard lock(FLock);
  // The last job has ended its work; at most its thread is on the way out.
  if (FThread.joinable()) FThread.join();
  auto job = std::make_shared<TJob>();
  job->Http = Http;
  job->Dispatcher = &FDispatcher;
  job->Owner = this;
  job->Check = check;
  FJob = job;
  Http->ResetAbort();
  FThread = std::thread([job, body = std::move(body)] {
    try {
      body(*job);
    } catch (...) {
      job->EndWith({});  // out of memory: the job ends unreported
    }
    std::lock_guard lock(job->Lock);
    job->Running = false;
    job->Finished = true;
    job->Ended.notify_all();
  });
  return true;
}

bool TUpdateManager::CheckVersion(const TVersionControlInfo& currentVersion) {
  return Start([this, currentVersion,
                link = CheckingLink](TJob& job) { RunCheck(job, currentVersion, link); },
               true);
}

bool TUpdateManager::DownloadFile(const std::string& link, const std::string& fileName) {
  return Start([this, link, fileName](TJob& job) { RunDownload(job, link, fileName); }, false);
}

// The job's thread: the manager is alive until the job is cancelled (the destructor
// cancels first), and reports check that under the job's lock.
void TUpdateManager::RunCheck(TJob& job, const TVersionControlInfo& current,
                              const std::string& link) {
  const auto failed = [this](std::string message) {
    return [this, message = std::move(message)] {
      if (OnError) OnError(this, message);
    };
  };
  std::function<void()> report;
  try {
    // Anything but the four numbers (a portal's page, a cut document) is a failed
    // check: it must not tell the user there is nothing newer.
    const std::optional<TVersionControlInfo> parsed =
        ParseVersionInfo(GetText(*job.Http, link, {}));
    const bool newer = parsed && IsNewerVersion(current, *parsed);
    std::string host, path;
    // A newer version that could not be fetched safely is no offer.
    if (!parsed || (newer && !SplitHttpsURL(parsed->Link, host, path))) {
      report = failed(NetInvalidReply);
    } else {
      report = [this, newer, remote = *parsed] {
        if (newer && OnNewVersion)
          OnNewVersion(remote);
        else if (OnNoUpdates)
          OnNoUpdates(this);
      };
    }
  } catch (const EHttpError& e) {
    report = failed(HttpFailureText(e));
  } catch (const std::exception& e) {
    report = failed(e.what());
  }
  job.EndWith(std::move(report));
}

void TUpdateManager::RunDownload(TJob& job, const std::string& link, const std::string& fileName) {
  THttpWorkEvents events;
  int64_t announced = 0;
  auto lastReport = std::chrono::steady_clock::time_point{};
  // Queued like the progress after it, so nothing waits on the main thread.
  events.OnWorkBegin = [this, &job, &announced](TWorkMode mode, int64_t total) {
    if (mode != TWorkMode::wmRead) return;
    announced = total;
    job.Report([this, total] {
      if (OnDownloadBegin) OnDownloadBegin(this, total);
    });
  };
  // A fast transfer reads a chunk every few microseconds; a report for each would flood
  // the main thread until its clicks and paints wait for seconds. The eye needs ~20 a
  // second, and the last one.
  events.OnWork = [this, &job, &announced, &lastReport](TWorkMode mode, int64_t count) {
    if (mode != TWorkMode::wmRead) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReport < kProgressInterval && count != announced) return;
    lastReport = now;
    job.Report([this, count] {
      if (OnDownloading) OnDownloading(this, count);
    });
  };
  std::function<void()> report;
  try {
    GetText(*job.Http, link, events, fileName);
    report = [this, fileName] {
      if (OnDownloadEnd) OnDownloadEnd(this, fileName);
    };
  } catch (const std::exception& e) {
    // Nothing of a failed or stopped download stays behind to be mistaken for a setup.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(fileName), ignored);
    const auto* http = dynamic_cast<const EHttpError*>(&e);
    report = [this, message = http ? HttpFailureText(*http) : std::string(e.what())] {
      if (OnDownloadFileError) OnDownloadFileError(this, message);
    };
  }
  job.EndWith(std::move(report));
}

}  // namespace qv
