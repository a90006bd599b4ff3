#include "platform/http/http_client_win.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "platform/text/ascii.h"
#include "platform/text/wide_win.h"

namespace qv {

namespace {

constexpr DWORD kChunk = 64 * 1024;
constexpr int kMaxRedirects = 5;
constexpr DWORD kMaxHeaderBytes = 64 * 1024;
// The longest wait for a request given up on to let go of its connection.
constexpr DWORD kCloseWaitMs = 10000;
using TClock = std::chrono::steady_clock;

// What the status callback hands back to the waiting thread, and the one buffer every
// write and read goes through. Once the callback is installed it owns the context and
// frees it at the handle's closing notification, which may come long after an abort:
// a pending write still reads the buffer and a pending read still fills it, so no
// memory of the caller's is ever handed to WinHTTP.
struct TRequestContext {
  HANDLE Done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE Closed = nullptr;  // set at the handle's closing notification
  DWORD Error = 0;
  DWORD Bytes = 0;
  std::unique_ptr<char[]> Buffer = std::make_unique<char[]>(kChunk);
  ~TRequestContext() {
    CloseHandle(Done);
    if (Closed) CloseHandle(Closed);
  }
};

void CALLBACK StatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                             DWORD infoLength) {
  auto* ctx = reinterpret_cast<TRequestContext*>(context);
  if (!ctx) return;
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      ctx->Error = 0;
      SetEvent(ctx->Done);
      break;
    case WINHTTP_CALLBACK_STATUS_WRITE_COMPLETE:
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
      ctx->Error = 0;
      ctx->Bytes = info ? *static_cast<DWORD*>(info) : 0;
      SetEvent(ctx->Done);
      break;
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      ctx->Error = 0;
      ctx->Bytes = infoLength;
      SetEvent(ctx->Done);
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      ctx->Error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
      SetEvent(ctx->Done);
      break;
    case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
      if (ctx->Closed) SetEvent(ctx->Closed);
      delete ctx;  // the last notification of the request handle
      break;
    default:
      break;
  }
}

[[noreturn]] void Fail(DWORD code, const char* what) {
  if (IsTLSFailureCode(code))
    throw EHttpError(THttpErrorKind::hekTLS, int(code),
                     "TLS failure: the server's certificate or secure channel was refused (" +
                         std::to_string(code) + ")");
  if (code == ERROR_WINHTTP_TIMEOUT)
    throw EHttpError(THttpErrorKind::hekTimeout, int(code), "The server did not answer in time");
  if (code == ERROR_WINHTTP_REDIRECT_FAILED)
    throw EHttpError(THttpErrorKind::hekRedirect, int(code), "Redirect refused");
  if (code == ERROR_WINHTTP_CANNOT_CONNECT)
    throw EHttpError(THttpErrorKind::hekConnection, int(code),
                     "The server could not be reached (" + std::to_string(code) + ")");
  if (code == ERROR_WINHTTP_NAME_NOT_RESOLVED)
    throw EHttpError(THttpErrorKind::hekConnection, int(code),
                     "The server's name is unknown (" + std::to_string(code) + ")");
  if (code == ERROR_WINHTTP_OPERATION_CANCELLED)
    throw EHttpError(THttpErrorKind::hekAborted, int(code), "The request was cancelled");
  if (code == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW)
    throw EHttpError(THttpErrorKind::hekTooLarge, int(code),
                     "The server's reply headers are larger than the " +
                         std::to_string(kMaxHeaderBytes / 1024) +
                         " KB expected; they were refused");
  throw EHttpError(THttpErrorKind::hekConnection, int(code),
                   std::string(what) + " failed (" + std::to_string(code) + ")");
}

[[noreturn]] void TooLarge(int64_t limit) {
  throw EHttpError(THttpErrorKind::hekTooLarge, 0,
                   "The server's reply is larger than the " + std::to_string(limit / 1024) +
                       " KB expected; it was refused");
}

bool IsTokenOrValue(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

struct TSettings {
  int Timeouts[4];
  int Deadlines[2];
  int64_t SlowLinkRate;
};

// Milliseconds that `bytes` take at `rate` bytes a second.
int64_t MsAtRate(int64_t bytes, int64_t rate) {
  return rate > 0 ? bytes * 1000 / rate : 0;
}

// A write that takes this long found the system's queue full: from then on the
// writes complete as fast as the link drains it.
constexpr int64_t kQueueFullMs = 10;
// What must have left at the link's pace before its rate is believed.
constexpr int64_t kMeasureBytes = 256 * 1024;

int64_t MsBetween(TClock::time_point from, TClock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// When a request must have ended, from its start through every redirect. A reply's
// deadline leaves out the time its body took to leave, which instead must keep moving
// (each write within the progress deadline), and adds what may still be on its way
// once the last write has completed: that only queued it. It drains at the rate the
// writes showed once they had to wait; only a body queued whole, which showed none,
// is given the slow-link rate. A download must advance by kProgressBytes within the
// progress deadline once its reply began, however long it takes in all.
class TBudget {
 public:
  TBudget(const TSettings& settings, const THttpRequest& r)
      : FStart(TClock::now()),
        FProgress(r.Deadline == THttpDeadline::hdProgress),
        FReplyMs(settings.Deadlines[0]),
        FProgressMs(settings.Deadlines[1]),
        FRate(settings.SlowLinkRate) {}

  // The body begins to leave; each write completed (`sent` in all) moves it on.
  void Writing() {
    FWriteStart = FLastWrite = TClock::now();
    FLastSent = 0;
    FQueueFull.reset();
    MoveStall();
  }
  void Wrote(int64_t sent) {
    const TClock::time_point now = TClock::now();
    if (MsBetween(FLastWrite, now) >= kQueueFullMs) {
      if (!FQueueFull) FQueueFull = {FLastWrite, FLastSent};
      FDrained = {now, sent};
      FAtOnce = 0;
    } else if (FQueueFull && (FAtOnce += sent - FLastSent) >= kMeasureBytes) {
      // A run of writes taken at once: that wait was a pause of this machine's, the
      // queue was not full yet.
      FQueueFull.reset();
    }
    FLastWrite = now;
    FLastSent = sent;
    MoveStall();
  }
  void Written(int64_t bodyBytes) {
    if (!FWriteStart) return;
    const int64_t writingMs = MsBetween(*FWriteStart, TClock::now());
    FWritingMs += writingMs;
    FWriteStart.reset();
    FStall.reset();
    // What the writes completed between the first and the last that had to wait left
    // at the link's pace; the writes after the last may only have been queued.
    int64_t rate = 0;
    if (FQueueFull && FDrained.second - FQueueFull->second >= kMeasureBytes)
      rate = (FDrained.second - FQueueFull->second) * 1000 /
             std::max<int64_t>(MsBetween(FQueueFull->first, FDrained.first), 1);
    // Whatever the queue's pace, all beyond what it can hold has left while writing.
    if (bodyBytes > THttpClientWin::kMaxQueuedBody)
      rate = std::max(rate, (bodyBytes - THttpClientWin::kMaxQueuedBody) * 1000 /
                                std::max<int64_t>(writingMs, 1));
    FInFlightMs =
        MsAtRate(std::min(bodyBytes, THttpClientWin::kMaxQueuedBody), rate > 0 ? rate : FRate);
  }
  // The reply begins: a download must advance from here on.
  void Answering() {
    FMark = 0;
    if (FProgress) {
      FAnswered = true;
      MoveStall();
    }
  }
  void Received(int64_t total) {
    if (!FProgress) return;
    if (total - FMark >= THttpClientWin::kProgressBytes) {
      FMark = total;
      MoveStall();
    }
  }
  std::optional<TClock::time_point> End() const {
    if (FWriteStart || FAnswered) return FStall;
    if (FReplyMs <= 0) return std::nullopt;
    return FStart + std::chrono::milliseconds(FReplyMs + FWritingMs + FInFlightMs);
  }

 private:
  void MoveStall() {
    if (FProgressMs > 0) FStall = TClock::now() + std::chrono::milliseconds(FProgressMs);
  }

  const TClock::time_point FStart;
  const bool FProgress;
  const int64_t FReplyMs;
  const int FProgressMs;
  const int64_t FRate;
  int64_t FWritingMs = 0;   // spent writing bodies, through every redirect
  int64_t FInFlightMs = 0;  // what the last body may still need on its way
  std::optional<TClock::time_point> FWriteStart;
  // The body's last write completed, and the bytes then sent.
  TClock::time_point FLastWrite;
  int64_t FLastSent = 0;
  // Where the writes began to wait (the start of the first that did), where the last
  // that did completed, and what completed at once since.
  std::optional<std::pair<TClock::time_point, int64_t>> FQueueFull;
  std::pair<TClock::time_point, int64_t> FDrained;
  int64_t FAtOnce = 0;
  bool FAnswered = false;  // a download's reply began
  int64_t FMark = 0;       // the count when the progress deadline was last moved
  std::optional<TClock::time_point> FStall;
};

DWORD ClampMs(int64_t ms) {
  return DWORD(std::clamp<int64_t>(ms, 0, INFINITE - 1));
}

// One request's handles; the context outlives them until WinHTTP's last callback.
class TRequest {
 public:
  TRequest(HINTERNET session, HANDLE abortEvent, const THttpRequest& r, const TSettings& settings,
           TBudget& budget, bool noCookies)
      : FAbort(abortEvent), FBudget(budget) {
    std::copy(std::begin(settings.Timeouts), std::end(settings.Timeouts), FTimeouts);
    const size_t colon = r.Host.find(':');
    const std::wstring host = ToWide(r.Host.substr(0, colon));
    const INTERNET_PORT port =
        colon == std::string::npos
            ? (r.Secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT)
            : INTERNET_PORT(std::stoi(r.Host.substr(colon + 1)));
    try {
      Open(session, host, port, r, settings, noCookies);
    } catch (...) {
      Close();
      throw;
    }
  }
  ~TRequest() { Close(); }
  HINTERNET Handle() const { return FRequest; }
  DWORD_PTR Context() { return reinterpret_cast<DWORD_PTR>(FContext); }
  char* Buffer() { return FContext->Buffer.get(); }

  // Before each call: its wait, at most `timeoutMs` and never past the deadline.
  // WinHTTP's own time-outs keep the deadline too, so that a call given up on also
  // ends soon in WinHTTP, which may go on with it after its handle has closed.
  void Limit(int64_t timeoutMs) {
    FWait = timeoutMs > 0 ? ClampMs(timeoutMs) : INFINITE;
    FEnd = FBudget.End();
    if (FEnd) FWait = std::min(FWait, ClampMs(MsUntil(*FEnd)));
    if (!FEnd) return;
    const DWORD left = std::max<DWORD>(ClampMs(MsUntil(*FEnd)), 1);
    const std::pair<DWORD, int64_t> options[] = {
        {WINHTTP_OPTION_CONNECT_TIMEOUT, FTimeouts[1]},
        {WINHTTP_OPTION_SEND_TIMEOUT, FTimeouts[2]},
        {WINHTTP_OPTION_RECEIVE_TIMEOUT, timeoutMs},
        {WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, timeoutMs}};
    for (const auto& [option, own] : options) {
      DWORD ms = own > 0 ? std::min(ClampMs(own), left) : left;
      WinHttpSetOption(FRequest, option, &ms, sizeof ms);
    }
  }
  // Waits for the completion of the call just made (`started` is its result), as
  // Limit set: WinHTTP's own time-outs are not kept by every implementation. Never
  // past the request's deadline, also when the completion came already.
  DWORD Await(BOOL started, const char* what) {
    if (!started) Fail(GetLastError(), what);
    const DWORD wait = FWait;
    const std::optional<TClock::time_point> end = FEnd;
    // The abort first: on a fast transfer the completion is always signalled already,
    // and a wait that preferred it would never see the abort.
    const HANDLE handles[] = {FAbort, FContext->Done};
    const DWORD which = WaitForMultipleObjects(2, handles, FALSE, wait);
    if (which == WAIT_TIMEOUT) Fail(ERROR_WINHTTP_TIMEOUT, what);
    if (which != WAIT_OBJECT_0 + 1)
      throw EHttpError(THttpErrorKind::hekAborted, ERROR_WINHTTP_OPERATION_CANCELLED,
                       "The request was cancelled");
    if (FContext->Error) Fail(FContext->Error, what);
    // A reply that drips completes every wait at once: the clock, not the wait, ends it.
    if (end && TClock::now() >= *end) Fail(ERROR_WINHTTP_TIMEOUT, what);
    return FContext->Bytes;
  }

 private:
  static int64_t MsUntil(TClock::time_point end) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
  }
  void Open(HINTERNET session, const std::wstring& host, INTERNET_PORT port, const THttpRequest& r,
            const TSettings& settings, bool noCookies) {
    FConnect = WinHttpConnect(session, host.c_str(), port, 0);
    if (!FConnect) Fail(GetLastError(), "Connect");
    FRequest = WinHttpOpenRequest(FConnect, ToWide(r.Method).c_str(), ToWide(r.Path).c_str(),
                                  nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  r.Secure ? WINHTTP_FLAG_SECURE : 0);
    if (!FRequest) Fail(GetLastError(), "Open request");
    DWORD_PTR context = Context();
    WinHttpSetOption(FRequest, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    // Redirects are Send's to judge: WinHTTP would follow them to any host. Past a
    // change of host no cookie of the first goes along.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(FRequest, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD disable = WINHTTP_DISABLE_REDIRECTS | (noCookies ? WINHTTP_DISABLE_COOKIES : 0);
    WinHttpSetOption(FRequest, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
    // A flood of header lines is refused, not kept.
    DWORD headerLimit = kMaxHeaderBytes;
    WinHttpSetOption(FRequest, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &headerLimit,
                     sizeof headerLimit);
    const int* t = settings.Timeouts;
    WinHttpSetTimeouts(FRequest, t[0], t[1], t[2], t[3]);
    DWORD headersWait = DWORD(t[3]);
    WinHttpSetOption(FRequest, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersWait,
                     sizeof headersWait);
    HANDLE closed = nullptr;
    if (!FClosed || !DuplicateHandle(GetCurrentProcess(), FClosed, GetCurrentProcess(), &closed, 0,
                                     FALSE, DUPLICATE_SAME_ACCESS))
      Fail(GetLastError(), "Status callback");
    FContext->Closed = closed;
    if (WinHttpSetStatusCallback(
            FRequest, StatusCallback,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK)
      Fail(GetLastError(), "Status callback");
    FCallbackSet = true;  // from here on WinHTTP may call back until the handle closes
  }
  void Close() {
    if (FRequest) {
      WinHttpCloseHandle(FRequest);
      // A request given up on may still be reading or writing: it costs nothing once
      // its handle has gone, so the next request waits for that (Windows cancels at
      // once; Wine ends what runs, which the time-outs Limit set keep short). A
      // cancel ends the wait.
      if (FCallbackSet) {
        const HANDLE ends[] = {FClosed, FAbort};
        WaitForMultipleObjects(2, ends, FALSE, kCloseWaitMs);
      }
    }
    if (!FCallbackSet) delete FContext;
    FRequest = nullptr;
    FContext = nullptr;
    if (FConnect) WinHttpCloseHandle(FConnect);
    FConnect = nullptr;
    if (FClosed) CloseHandle(FClosed);
    FClosed = nullptr;
  }

  HANDLE FAbort;
  TBudget& FBudget;
  int FTimeouts[4];
  DWORD FWait = INFINITE;
  std::optional<TClock::time_point> FEnd;
  TRequestContext* FContext = new TRequestContext;
  HANDLE FClosed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HINTERNET FConnect = nullptr;
  HINTERNET FRequest = nullptr;
  bool FCallbackSet = false;
};

DWORD QueryNumber(HINTERNET request, DWORD what, DWORD def) {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (!WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &value, &size, WINHTTP_NO_HEADER_INDEX))
    return def;
  return value;
}

std::string QueryText(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0 || size > 16 * 1024) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  text.resize(size / sizeof(wchar_t));
  return FromWide(text);
}

// The status line as the user may see it: printable ASCII, not too long.
std::string StatusLine(int status, const std::string& reason) {
  std::string line = "HTTP/1.1 " + std::to_string(status);
  std::string clean;
  for (char c : reason.substr(0, 80))
    if (c >= ' ' && c < 0x7F) clean += c;
  if (!clean.empty()) line += " " + clean;
  return line;
}

std::string HostName(const std::string& host) {
  std::string name = host.substr(0, host.find(':'));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return name;
}

std::string HostPort(const std::string& host) {
  const size_t colon = host.find(':');
  return colon == std::string::npos ? "443" : std::to_string(std::stoi(host.substr(colon + 1)));
}

bool SameHost(const std::string& a, const std::string& b) {
  return HostName(a) == HostName(b) && HostPort(a) == HostPort(b);
}

// Where a redirect leads, when the request may go there: over https only, and to
// another host only when the request allows it. A path alone stays on the host.
struct TRedirectTarget {
  std::string Host;
  std::string Path;
};
std::optional<TRedirectTarget> RedirectTarget(const THttpRequest& current,
                                              const std::string& location) {
  if (!location.empty() && location[0] == '/' && location.substr(0, 2) != "//") {
    for (char c : location)
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '#') return std::nullopt;
    return TRedirectTarget{current.Host, location};
  }
  const bool anyHost = current.Redirects == THttpRedirects::hrAnyHttpsHost;
  // "//host/path" keeps the scheme, which is https here.
  const std::string absolute =
      anyHost && current.Secure && location.substr(0, 2) == "//" ? "https:" + location : location;
  TRedirectTarget target;
  if (!SplitHttpsURL(absolute, target.Host, target.Path)) return std::nullopt;
  if (!anyHost && !SameHost(target.Host, current.Host)) return std::nullopt;
  return target;
}

// The seconds a Retry-After asks for, as a number or a date; -1 when none or unreadable.
int RetryAfterSeconds(HINTERNET request) {
  std::string text = QueryText(request, WINHTTP_QUERY_RETRY_AFTER);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return -1;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return text.size() > 9 ? std::numeric_limits<int>::max() : std::stoi(text);
  // Every form of an HTTP date begins with the day's name; WinHTTP would read "-5" or
  // "1.5" as some date, which is not what the host said.
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return -1;
  SYSTEMTIME when{};
  FILETIME then{}, now{};
  if (!WinHttpTimeToSystemTime(ToWide(text).c_str(), &when) || !SystemTimeToFileTime(&when, &then))
    return -1;
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& f) {
    return int64_t((uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime);
  };
  const int64_t seconds = (ticks(then) - ticks(now)) / 10000000;
  return int(std::clamp<int64_t>(seconds, 0, std::numeric_limits<int>::max()));
}

}  // namespace

bool IsTLSFailureCode(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED:
      return true;
    default:
      return false;
  }
}

THttpClientWin::THttpClientWin(const std::string& userAgent) {
  FSession = WinHttpOpen(ToWide(userAgent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                         WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (!FSession) Fail(GetLastError(), "HTTP session");
  FAbortEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

THttpClientWin::~THttpClientWin() {
  WinHttpCloseHandle(FSession);
  CloseHandle(FAbortEvent);
}

void THttpClientWin::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
  std::lock_guard lock(FLock);
  FTimeouts[0] = resolveMs;
  FTimeouts[1] = connectMs;
  FTimeouts[2] = sendMs;
  FTimeouts[3] = receiveMs;
}

void THttpClientWin::SetDeadlines(int replyMs, int progressMs) {
  std::lock_guard lock(FLock);
  FDeadlines[0] = replyMs;
  FDeadlines[1] = progressMs;
}

void THttpClientWin::SetSlowLinkRate(int64_t bytesPerSecond) {
  std::lock_guard lock(FLock);
  FSlowLinkRate = bytesPerSecond;
}

void THttpClientWin::Abort() {
  SetEvent(FAbortEvent);
}

void THttpClientWin::ResetAbort() {
  ResetEvent(FAbortEvent);
}

namespace {

THttpResponse Answer(TRequest& request, const THttpRequest& r, const THttpWorkEvents& events,
                     const TSettings& settings, TBudget& budget, bool hadBody,
                     std::string& location);

// One exchange: the reply of a 2xx, or of a 3xx with its Location; an error status throws.
THttpResponse Exchange(HINTERNET session, HANDLE abortEvent, const THttpRequest& r,
                       const THttpWorkEvents& events, const TSettings& settings, TBudget& budget,
                       bool noCookies, std::string& location) {
  const int* timeouts = settings.Timeouts;
  std::string headers;
  for (const auto& [name, value] : r.Headers) headers += name + ": " + value + "\r\n";
  if (!r.ContentType.empty()) headers += "Content-Type: " + r.ContentType + "\r\n";
  TRequest request(session, abortEvent, r, settings, budget, noCookies);
  const std::wstring wideHeaders = ToWide(headers);
  const DWORD total = DWORD(r.Body.size());
  request.Limit(int64_t(timeouts[1]) + timeouts[2]);
  request.Await(
      WinHttpSendRequest(request.Handle(),
                         wideHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : wideHeaders.c_str(),
                         DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, total, request.Context()),
      "Send");
  if (total > 0) {
    if (events.OnWorkBegin) events.OnWorkBegin(TWorkMode::wmWrite, total);
    budget.Writing();
    DWORD sent = 0;
    while (sent < total) {
      const DWORD chunk = std::min(kChunk, total - sent);
      std::copy_n(r.Body.data() + sent, chunk, request.Buffer());
      // A body that keeps leaving is not cut however slow the link: only a write that
      // does not complete within the progress deadline ends it.
      request.Limit(settings.Deadlines[1]);
      sent += request.Await(WinHttpWriteData(request.Handle(), request.Buffer(), chunk, nullptr),
                            "Send");
      budget.Wrote(sent);
      if (events.OnWork) events.OnWork(TWorkMode::wmWrite, sent);
    }
    budget.Written(total);
    if (events.OnWorkEnd) events.OnWorkEnd(TWorkMode::wmWrite);
  }
  // From here on the host may have acted on the request: a body's reply is awaited
  // until the deadline, and a failure without an answer says that it was handed over.
  try {
    return Answer(request, r, events, settings, budget, total > 0, location);
  } catch (EHttpError& e) {
    if (e.Kind() == THttpErrorKind::hekTimeout || e.Kind() == THttpErrorKind::hekConnection)
      e.SetHandedOver();
    throw;
  }
}

// The reply of an exchange whose request has been handed over whole.
THttpResponse Answer(TRequest& request, const THttpRequest& r, const THttpWorkEvents& events,
                     const TSettings& settings, TBudget& budget, bool hadBody,
                     std::string& location) {
  const int* timeouts = settings.Timeouts;
  budget.Answering();
  request.Limit(hadBody || timeouts[3] <= 0 ? 0 : timeouts[3]);
  request.Await(WinHttpReceiveResponse(request.Handle(), nullptr), "Receive");
  THttpResponse response;
  response.Status = int(QueryNumber(request.Handle(), WINHTTP_QUERY_STATUS_CODE, 0));
  const bool redirect = response.Status >= 300 && response.Status < 400;
  if (redirect) location = QueryText(request.Handle(), WINHTTP_QUERY_LOCATION);
  constexpr DWORD kNoLength = DWORD(-1);
  const DWORD announced = QueryNumber(request.Handle(), WINHTTP_QUERY_CONTENT_LENGTH, kNoLength);
  const bool failed = response.Status >= 400;
  // Only a redirect's or an error's first part is kept: it serves for a message, no more.
  const bool partial = failed || redirect;
  // Never more than the reply announced: what follows is not its body.
  const bool known = announced != kNoLength;
  const int64_t limit = partial ? std::min(r.MaxReply, kMaxErrorBody)
                        : known ? std::min(r.MaxReply, int64_t(announced))
                                : r.MaxReply;
  if (!partial && known && int64_t(announced) > r.MaxReply) TooLarge(r.MaxReply);
  std::ofstream file;
  const bool toFile = !r.OutputFile.empty() && !partial;
  if (toFile) {
    file.open(std::filesystem::u8path(r.OutputFile), std::ios::binary | std::ios::trunc);
    if (!file) throw EHttpError(THttpErrorKind::hekRequest, 0, "Cannot write " + r.OutputFile);
  }
  if (events.OnWorkBegin && !redirect)
    events.OnWorkBegin(TWorkMode::wmRead, announced == kNoLength ? -1 : int64_t(announced));
  int64_t received = 0;
  bool cut = false;  // a body kept only in part
  for (;;) {
    request.Limit(timeouts[3]);
    const DWORD available =
        request.Await(WinHttpQueryDataAvailable(request.Handle(), nullptr), "Receive");
    if (available == 0) break;
    if (received >= limit) {
      if (!partial && known)
        throw EHttpError(THttpErrorKind::hekTooLarge, 0,
                         "The server's reply is longer than it announced; it was refused");
      if (!partial) TooLarge(limit);
      cut = true;
      break;
    }
    const DWORD wanted = DWORD(std::min<int64_t>({available, kChunk, limit - received}));
    request.Limit(timeouts[3]);
    const DWORD got = request.Await(
        WinHttpReadData(request.Handle(), request.Buffer(), wanted, nullptr), "Receive");
    if (got == 0) break;
    if (toFile)
      file.write(request.Buffer(), got);
    else
      response.Body.append(request.Buffer(), got);
    received += got;
    budget.Received(received);
    if (events.OnWork && !redirect) events.OnWork(TWorkMode::wmRead, received);
  }
  if (events.OnWorkEnd && !redirect) events.OnWorkEnd(TWorkMode::wmRead);
  // A connection closed early ends the body like a complete one would.
  if (!cut && !redirect && announced != kNoLength && received < int64_t(announced))
    throw EHttpError(THttpErrorKind::hekConnection, int(ERROR_WINHTTP_CONNECTION_ERROR),
                     "The connection closed before the whole reply arrived");
  if (toFile && !file.flush())
    throw EHttpError(THttpErrorKind::hekRequest, 0, "Cannot write " + r.OutputFile);
  if (failed)
    throw EHttpError(
        THttpErrorKind::hekStatus, response.Status,
        StatusLine(response.Status, QueryText(request.Handle(), WINHTTP_QUERY_STATUS_TEXT)),
        std::move(response.Body), RetryAfterSeconds(request.Handle()));
  return response;
}

}  // namespace

THttpResponse THttpClientWin::Send(const THttpRequest& r, const THttpWorkEvents& events) {
  if (!IsValidHostSetting(r.Host) || r.Path.empty() || r.Path[0] != '/' ||
      r.Path.find_first_of(" \t\r\n") != std::string::npos || !IsTokenOrValue(r.Method) ||
      !IsTokenOrValue(r.ContentType))
    throw EHttpError(THttpErrorKind::hekRequest, 0, "Invalid request");
  for (const auto& [name, value] : r.Headers) {
    if (name.empty() || !IsTokenOrValue(name) || !IsTokenOrValue(value) ||
        name.find(':') != std::string::npos)
      throw EHttpError(THttpErrorKind::hekRequest, 0, "Invalid request header");
  }
  if (WaitForSingleObject(FAbortEvent, 0) == WAIT_OBJECT_0)
    throw EHttpError(THttpErrorKind::hekAborted, ERROR_WINHTTP_OPERATION_CANCELLED,
                     "The request was cancelled");
  TSettings settings;
  {
    std::lock_guard lock(FLock);
    std::copy(std::begin(FTimeouts), std::end(FTimeouts), settings.Timeouts);
    std::copy(std::begin(FDeadlines), std::end(FDeadlines), settings.Deadlines);
    settings.SlowLinkRate = FSlowLinkRate;
  }
  TBudget budget(settings, r);
  THttpRequest current = r;
  bool otherHost = false;
  for (int hop = 0;; ++hop) {
    std::string location;
    THttpResponse response =
        Exchange(FSession, FAbortEvent, current, events, settings, budget, otherHost, location);
    if (response.Status < 300 || response.Status >= 400) return response;
    const std::string line = "HTTP/1.1 " + std::to_string(response.Status);
    if (location.empty()) throw EHttpError(THttpErrorKind::hekInvalid, response.Status, line);
    const std::optional<TRedirectTarget> target = RedirectTarget(current, location);
    if (!target || response.Status == 300 || response.Status == 304)
      throw EHttpError(THttpErrorKind::hekRedirect, response.Status, line);
    if (hop == kMaxRedirects)
      throw EHttpError(THttpErrorKind::hekTooManyRedirects, response.Status,
                       "Too many redirects (" + line + ")");
    if (!SameHost(target->Host, current.Host)) {
      // What was meant for the first host stays with it.
      otherHost = true;
      std::erase_if(current.Headers, [](const auto& header) {
        return SameTextAscii(header.first, "Authorization") ||
               SameTextAscii(header.first, "Cookie");
      });
    }
    current.Host = target->Host;
    current.Path = target->Path;
    // As browsers do: a 303, and a 301 or 302 after a POST, fetch the new place.
    if (response.Status == 303 || (current.Method == "POST" && response.Status <= 302)) {
      current.Method = "GET";
      current.Body.clear();
      current.ContentType.clear();
    }
  }
}

}  // namespace qv
