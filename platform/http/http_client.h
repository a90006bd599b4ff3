#pragma once
// The HTTP client the upload and update code talk to: one blocking request at a time
// on a worker thread, progress in work modes, an abort from any thread, and the
// failure kinds the callers tell apart. THttpClientWin is the WinHTTP one.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

enum class TWorkMode { wmRead = 0, wmWrite = 1 };

// countMax is -1 for a reply that announced no size.
struct THttpWorkEvents {
  std::function<void(TWorkMode, int64_t countMax)> OnWorkBegin;
  std::function<void(TWorkMode, int64_t count)> OnWork;
  std::function<void(TWorkMode)> OnWorkEnd;
};

// How long a request may take, from its start through every redirect: in all
// (hdReply, for the small replies; a body that keeps leaving is allowed its time), or
// without progress (hdProgress, for a download of any size).
enum class THttpDeadline { hdReply, hdProgress };

// Where a redirect may lead. A request that carries a credential or the user's
// picture stays on its host; one that carries neither may go to any https host (a
// download host), without its Authorization or cookies.
enum class THttpRedirects { hrSameHost, hrAnyHttpsHost };

struct THttpRequest {
  std::string Method = "GET";
  std::string Host;  // name or address, with ":port" when not the scheme's default
  std::string Path = "/";
  bool Secure = true;
  std::vector<std::pair<std::string, std::string>> Headers;
  std::string ContentType;
  std::string Body;
  std::string OutputFile;  // when set, the reply body goes to this file (UTF-8 path)
  // The most reply bytes taken: a longer reply, announced or received, fails with
  // hekTooLarge. The default fits every reply of the services this program talks to.
  int64_t MaxReply = 64 * 1024;
  THttpDeadline Deadline = THttpDeadline::hdReply;
  THttpRedirects Redirects = THttpRedirects::hrSameHost;
};

// An error status's body is kept only this far: it serves for a message, no more.
inline constexpr int64_t kMaxErrorBody = 16 * 1024;

struct THttpResponse {
  int Status = 0;
  std::string Body;  // empty when written to OutputFile
};

enum class THttpErrorKind {
  hekStatus,      // the server answered with an error status; Code is that status
  hekTLS,         // the certificate or the secure channel was refused
  hekConnection,  // name, connect, send or receive failed
  hekTimeout,
  hekAborted,           // Abort was called
  hekRedirect,          // a redirect the client does not follow: to another host or scheme
  hekTooManyRedirects,  // redirects that do not end (a loop)
  hekRequest,           // the request itself is malformed (host, method)
  hekTooLarge,          // the reply is longer than the request's MaxReply
  hekInvalid,           // the reply is not one a server would give (a redirect to nowhere)
};

class EHttpError : public std::runtime_error {
 public:
  EHttpError(THttpErrorKind kind, int code, const std::string& message, std::string body = {},
             int retryAfter = -1)
      : std::runtime_error(message),
        FKind(kind),
        FCode(code),
        FBody(std::move(body)),
        FRetryAfter(retryAfter) {}
  THttpErrorKind Kind() const { return FKind; }
  // The HTTP status for hekStatus and hekRedirect, else the system's error number (0
  // when none).
  int Code() const { return FCode; }
  const std::string& Body() const { return FBody; }
  // The seconds an error status asked the client to wait (Retry-After); -1 when none.
  int RetryAfter() const { return FRetryAfter; }
  // A time-out or broken connection once the request, body and all, had been handed
  // over: the host may have acted on it, so it is not known to have failed.
  bool HandedOver() const { return FHandedOver; }
  void SetHandedOver() { FHandedOver = true; }

 private:
  THttpErrorKind FKind;
  int FCode;
  std::string FBody;
  int FRetryAfter;
  bool FHandedOver = false;
};

class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  // Status 2xx returns; 4xx and 5xx throw EHttpError(hekStatus, status). A redirect
  // is followed over https only, as the request's Redirects allow; any other throws
  // EHttpError(hekRedirect, status), the sixth in a row hekTooManyRedirects.
  virtual THttpResponse Send(const THttpRequest& request, const THttpWorkEvents& events) = 0;
  // Any thread: makes the running Send (and the next one, until ResetAbort) fail
  // with hekAborted.
  virtual void Abort() = 0;
  virtual void ResetAbort() = 0;
};

// A host setting is a DNS name or IPv4 address with an optional port; nothing that
// could carry a path, credentials or a second host.
bool IsValidHostSetting(const std::string& host);

// "https://" + a valid host setting + a path from "/" (the root when none); false
// for any other scheme or host form.
bool SplitHttpsURL(std::string_view url, std::string& host, std::string& path);

}  // namespace qv
