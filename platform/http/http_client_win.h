#pragma once
// IHttpClient over WinHTTP in asynchronous mode, so that Abort ends a request at
// once from any thread. Certificates are always verified (no ignore flags exist
// here); a redirect is followed only over https, and to another host only when the
// request allows it, so that neither a request's credentials nor its answer concern
// a host it was not meant for.

#include <windows.h>
#include <winhttp.h>

#include <mutex>
#include <string>

#include "platform/http/http_client.h"

namespace qv {

class THttpClientWin final : public IHttpClient {
 public:
  explicit THttpClientWin(const std::string& userAgent);
  ~THttpClientWin() override;
  THttpClientWin(const THttpClientWin&) = delete;
  THttpClientWin& operator=(const THttpClientWin&) = delete;

  // Milliseconds for name resolution, connect, each send and each receive.
  void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
  // A whole hdReply request, from its start, leaving out the time its body took to
  // leave; and the progress deadline: each write of a body, and each kProgressBytes of
  // an hdProgress reply, within it.
  void SetDeadlines(int replyMs, int progressMs);
  // The slowest link the deadlines allow for where the link showed no rate: once the
  // last write of a body has completed, what the system may still queue of it (at
  // most kMaxQueuedBody) is given its time at the rate the writes drained at, or at
  // this rate when the whole body was queued at once.
  void SetSlowLinkRate(int64_t bytesPerSecond);
  static constexpr int64_t kProgressBytes = 64 * 1024;
  static constexpr int64_t kMaxQueuedBody = 4 << 20;

  THttpResponse Send(const THttpRequest& request, const THttpWorkEvents& events) override;
  void Abort() override;
  void ResetAbort() override;

 private:
  HINTERNET FSession = nullptr;
  HANDLE FAbortEvent = nullptr;  // manual reset
  std::mutex FLock;
  int FTimeouts[4] = {0, 60000, 30000, 30000};
  int FDeadlines[2] = {60000, 60000};
  int64_t FSlowLinkRate = 16 * 1024;
};

// True for the WinHTTP errors of a refused certificate or secure channel (Wine says
// 12157 where Windows says 12175).
bool IsTLSFailureCode(DWORD code);

}  // namespace qv
