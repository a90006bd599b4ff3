/*
 * Plays back a queue of steps, one for each Send, so a test decides beforehand how a request ends.
 * Send may run on a worker thread while the test pushes, aborts or waits on its own, so the queue,
 * the recorded requests and both flags share one mutex. One condition variable wakes a hanging
 * Send as well as a waiting test. A step must be pushed before the request that is to use it.
 */
#pragma once
// A scripted IHttpClient for the upload client's tests: replies, failures, and
// requests that hang until aborted (or answer when aborted).

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/http/http_client.h"

namespace qv::test {

// The host's reply to an accepted image, and the site's to its registration.
inline constexpr char kUploadOk[] =
    "<data status=\"200\"><id>aB3dE5f</id><deletehash>Xy12Zz</deletehash>"
    "<link>https://i.test/aB3dE5f.png</link></data>";
inline constexpr char kSiteOk[] = "<data><link>https://site.test/v/aB3dE5f</link></data>";

// Scripted replies; a step may hang until aborted, or ignore the abort and answer.
class TFakeHttp final : public IHttpClient {
 public:
  // Tests fill this by position in braces, so the member order matters. For sThrow, Status carries
  // the error code instead of an HTTP status.
  struct TStep {
    enum { sReply, sThrow, sHangUntilAbort, sAnswerOnAbort } Kind = sReply;
    int Status = 200;
    std::string Body;
    THttpErrorKind ErrorKind = THttpErrorKind::hekConnection;
    int RetryAfter = -1;
    bool HandedOver = false;  // a failure once the request was sent whole
  };

  void Push(TStep step) {
    std::lock_guard lock(FLock);
    FSteps.push_back(std::move(step));
  }
  void Reply(int status, std::string body) { Push({TStep::sReply, status, std::move(body)}); }

  THttpResponse Send(const THttpRequest& request, const THttpWorkEvents& events) override {
    std::unique_lock lock(FLock);
    // Recorded before anything can fail, so Requests also counts sends that end in an exception.
    FRequests.push_back(request);
    if (FSteps.empty()) throw EHttpError(THttpErrorKind::hekConnection, 12029, "no server");
    const TStep step = FSteps.front();
    FSteps.pop_front();
    if (step.Kind == TStep::sHangUntilAbort || step.Kind == TStep::sAnswerOnAbort) {
      FStarted = true;
      FChanged.notify_all();
      // Waiting releases FLock so that Abort can get in; the predicate ends the wait at once if
      // the abort came first.
      FChanged.wait(lock, [&] { return FAborted; });
      if (step.Kind == TStep::sHangUntilAbort)
        throw EHttpError(THttpErrorKind::hekAborted, 12017, "aborted");
    } else if (FAborted) {
      throw EHttpError(THttpErrorKind::hekAborted, 12017, "aborted");
    }
    // Released before the callbacks run, since one that called back into this object would
    // deadlock on FLock.
    lock.unlock();
    if (step.Kind == TStep::sThrow) {
      EHttpError error(step.ErrorKind, step.Status, "failed");
      if (step.HandedOver) error.SetHandedOver();
      throw error;
    }
    if (events.OnWorkBegin) events.OnWorkBegin(TWorkMode::wmWrite, int64_t(request.Body.size()));
    if (events.OnWork) events.OnWork(TWorkMode::wmWrite, int64_t(request.Body.size()));
    if (events.OnWorkEnd) events.OnWorkEnd(TWorkMode::wmWrite);
    if (events.OnWorkBegin) events.OnWorkBegin(TWorkMode::wmRead, 0);
    // Progress has been reported by now, so a request that ends in an error status still shows its
    // write and the begin of a read.
    if (step.Status >= 400)
      throw EHttpError(THttpErrorKind::hekStatus, step.Status, "HTTP error", step.Body,
                       step.RetryAfter);
    return {step.Status, step.Body};
  }
  void Abort() override {
    std::lock_guard lock(FLock);
    // Holds until ResetAbort: a later send would fail as aborted too, and use up its step.
    FAborted = true;
    FChanged.notify_all();
  }
  void ResetAbort() override {
    std::lock_guard lock(FLock);
    FAborted = false;
  }
  std::vector<THttpRequest> Requests() {
    std::lock_guard lock(FLock);
    return FRequests;
  }
  void WaitStarted() {
    std::unique_lock lock(FLock);
    // FStarted is set by the two hanging kinds alone and is not cleared, so a plain reply would
    // leave this waiting, and a second wait on the same object returns at once.
    FChanged.wait(lock, [&] { return FStarted; });
  }

 private:
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TStep> FSteps;
  std::vector<THttpRequest> FRequests;
  bool FAborted = false;
  bool FStarted = false;
};

}  // namespace qv::test
