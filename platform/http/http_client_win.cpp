#include "platform/http/http_client_win.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/text/wide_win.h"

namespace qv {

namespace {

constexpr DWORD kChunk = 64 * 1024;
constexpr int kMaxRedirects = 5;
using TClock = std::chrono::steady_clock;

// What the status callback hands back to the waiting thread, and the one buffer every
// write and read goes through. Once the callback is installed it owns the context and
// frees it at the handle's closing notification, which may come long after an abort:
// a pending write still reads the buffer and a pending read still fills it, so no
// memory of the caller's is ever handed to WinHTTP.
struct TRequestContext {
  HANDLE Done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  DWORD Error = 0;
  DWORD Bytes = 0;
  std::unique_ptr<char[]> Buffer = std::make_unique<char[]>(kChunk);
  ~TRequestContext() { CloseHandle(Done); }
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

// One request's handles; the context outlives them until WinHTTP's last callback.
class TRequest {
 public:
  TRequest(HINTERNET session, HANDLE abortEvent, const THttpRequest& r, const int* timeouts)
      : FAbort(abortEvent) {
    const size_t colon = r.Host.find(':');
    const std::wstring host = ToWide(r.Host.substr(0, colon));
    const INTERNET_PORT port =
        colon == std::string::npos
            ? (r.Secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT)
            : INTERNET_PORT(std::stoi(r.Host.substr(colon + 1)));
    try {
      Open(session, host, port, r, timeouts);
    } catch (...) {
      Close();
      throw;
    }
  }
  ~TRequest() { Close(); }
  HINTERNET Handle() const { return FRequest; }
  DWORD_PTR Context() { return reinterpret_cast<DWORD_PTR>(FContext); }
  char* Buffer() { return FContext->Buffer.get(); }

  // Waits for the completion of the call just made (`started` is its result), at
  // most `timeoutMs`: WinHTTP's own time-outs are not kept by every implementation.
  // Never past the deadline, when one is set.
  DWORD Await(BOOL started, const char* what, int timeoutMs) {
    if (!started) Fail(GetLastError(), what);
    DWORD wait = timeoutMs > 0 ? DWORD(timeoutMs) : INFINITE;
    if (FDeadline) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*FDeadline - TClock::now()).count();
      wait = std::min<DWORD>(wait, DWORD(std::max<int64_t>(left, 0)));
    }
    // The abort first: on a fast transfer the completion is always signalled already,
    // and a wait that preferred it would never see the abort.
    const HANDLE handles[] = {FAbort, FContext->Done};
    const DWORD which = WaitForMultipleObjects(2, handles, FALSE, wait);
    if (which == WAIT_TIMEOUT) Fail(ERROR_WINHTTP_TIMEOUT, what);
    if (which != WAIT_OBJECT_0 + 1)
      throw EHttpError(THttpErrorKind::hekAborted, ERROR_WINHTTP_OPERATION_CANCELLED,
                       "The request was cancelled");
    if (FContext->Error) Fail(FContext->Error, what);
    return FContext->Bytes;
  }
  void SetDeadline(TClock::time_point deadline) { FDeadline = deadline; }

 private:
  void Open(HINTERNET session, const std::wstring& host, INTERNET_PORT port, const THttpRequest& r,
            const int* timeouts) {
    FConnect = WinHttpConnect(session, host.c_str(), port, 0);
    if (!FConnect) Fail(GetLastError(), "Connect");
    FRequest = WinHttpOpenRequest(FConnect, ToWide(r.Method).c_str(), ToWide(r.Path).c_str(),
                                  nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                  r.Secure ? WINHTTP_FLAG_SECURE : 0);
    if (!FRequest) Fail(GetLastError(), "Open request");
    DWORD_PTR context = Context();
    WinHttpSetOption(FRequest, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
    // Redirects are Send's to judge: WinHTTP would follow them to any host.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(FRequest, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD disable = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(FRequest, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
    WinHttpSetTimeouts(FRequest, timeouts[0], timeouts[1], timeouts[2], timeouts[3]);
    if (WinHttpSetStatusCallback(
            FRequest, StatusCallback,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK)
      Fail(GetLastError(), "Status callback");
    FCallbackSet = true;  // from here on WinHTTP may call back until the handle closes
  }
  void Close() {
    if (FRequest) WinHttpCloseHandle(FRequest);
    if (!FCallbackSet) delete FContext;
    FRequest = nullptr;
    FContext = nullptr;
    if (FConnect) WinHttpCloseHandle(FConnect);
    FConnect = nullptr;
  }

  HANDLE FAbort;
  std::optional<TClock::time_point> FDeadline;
  TRequestContext* FContext = new TRequestContext;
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

// The path a redirect leads to, when it stays on `host` over https; nothing otherwise.
std::optional<std::string> SameHostPath(const std::string& host, const std::string& location) {
  if (!location.empty() && location[0] == '/' && location.substr(0, 2) != "//") {
    for (char c : location)
      if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '#') return std::nullopt;
    return location;
  }
  std::string otherHost, path;
  if (!SplitHttpsURL(location, otherHost, path)) return std::nullopt;
  if (HostName(otherHost) != HostName(host) || HostPort(otherHost) != HostPort(host))
    return std::nullopt;
  return path;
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

void THttpClientWin::Abort() {
  SetEvent(FAbortEvent);
}

void THttpClientWin::ResetAbort() {
  ResetEvent(FAbortEvent);
}

namespace {

struct TSettings {
  int Timeouts[4];
  int Deadlines[2];
};

// One exchange: the reply of a 2xx, or of a 3xx with its Location; an error status throws.
THttpResponse Exchange(HINTERNET session, HANDLE abortEvent, const THttpRequest& r,
                       const THttpWorkEvents& events, const TSettings& settings,
                       std::string& location) {
  const int* timeouts = settings.Timeouts;
  std::string headers;
  for (const auto& [name, value] : r.Headers) headers += name + ": " + value + "\r\n";
  if (!r.ContentType.empty()) headers += "Content-Type: " + r.ContentType + "\r\n";
  TRequest request(session, abortEvent, r, timeouts);
  const std::wstring wideHeaders = ToWide(headers);
  const DWORD total = DWORD(r.Body.size());
  request.Await(
      WinHttpSendRequest(request.Handle(),
                         wideHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : wideHeaders.c_str(),
                         DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, total, request.Context()),
      "Send", timeouts[1] + timeouts[2]);
  if (total > 0) {
    if (events.OnWorkBegin) events.OnWorkBegin(TWorkMode::wmWrite, total);
    DWORD sent = 0;
    while (sent < total) {
      const DWORD chunk = std::min(kChunk, total - sent);
      std::copy_n(r.Body.data() + sent, chunk, request.Buffer());
      sent += request.Await(WinHttpWriteData(request.Handle(), request.Buffer(), chunk, nullptr),
                            "Send", timeouts[2]);
      if (events.OnWork) events.OnWork(TWorkMode::wmWrite, sent);
    }
    if (events.OnWorkEnd) events.OnWorkEnd(TWorkMode::wmWrite);
  }
  // From here the server is answering: a reply that trickles must still end.
  const bool byProgress = r.Deadline == THttpDeadline::hdProgress;
  const auto window = std::chrono::milliseconds(settings.Deadlines[byProgress ? 1 : 0]);
  const bool deadlined = window.count() > 0;
  if (deadlined) request.SetDeadline(TClock::now() + window);
  request.Await(WinHttpReceiveResponse(request.Handle(), nullptr), "Receive", timeouts[3]);
  THttpResponse response;
  response.Status = int(QueryNumber(request.Handle(), WINHTTP_QUERY_STATUS_CODE, 0));
  const bool redirect = response.Status >= 300 && response.Status < 400;
  if (redirect) location = QueryText(request.Handle(), WINHTTP_QUERY_LOCATION);
  constexpr DWORD kNoLength = DWORD(-1);
  const DWORD announced = QueryNumber(request.Handle(), WINHTTP_QUERY_CONTENT_LENGTH, kNoLength);
  const DWORD length = announced == kNoLength ? 0 : announced;
  const bool failed = response.Status >= 400;
  // Only a redirect's or an error's first part is kept: it serves for a message, no more.
  const bool partial = failed || redirect;
  const int64_t limit = partial ? std::min(r.MaxReply, kMaxErrorBody) : r.MaxReply;
  if (!partial && announced != kNoLength && int64_t(announced) > limit) TooLarge(limit);
  std::ofstream file;
  const bool toFile = !r.OutputFile.empty() && !partial;
  if (toFile) {
    file.open(std::filesystem::u8path(r.OutputFile), std::ios::binary | std::ios::trunc);
    if (!file) throw EHttpError(THttpErrorKind::hekRequest, 0, "Cannot write " + r.OutputFile);
  }
  if (events.OnWorkBegin && !redirect) events.OnWorkBegin(TWorkMode::wmRead, length);
  int64_t received = 0;
  int64_t mark = 0;  // the count when the progress deadline was last moved
  bool cut = false;  // a body kept only in part
  for (;;) {
    const DWORD available =
        request.Await(WinHttpQueryDataAvailable(request.Handle(), nullptr), "Receive", timeouts[3]);
    if (available == 0) break;
    if (received >= limit) {
      if (!partial) TooLarge(limit);
      cut = true;
      break;
    }
    const DWORD wanted = DWORD(std::min<int64_t>({available, kChunk, limit - received}));
    const DWORD got =
        request.Await(WinHttpReadData(request.Handle(), request.Buffer(), wanted, nullptr),
                      "Receive", timeouts[3]);
    if (got == 0) break;
    if (toFile)
      file.write(request.Buffer(), got);
    else
      response.Body.append(request.Buffer(), got);
    received += got;
    if (deadlined && byProgress && received - mark >= THttpClientWin::kProgressBytes) {
      mark = received;
      request.SetDeadline(TClock::now() + window);
    }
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
        std::move(response.Body));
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
  }
  THttpRequest current = r;
  for (int hop = 0;; ++hop) {
    std::string location;
    THttpResponse response = Exchange(FSession, FAbortEvent, current, events, settings, location);
    if (response.Status < 300 || response.Status >= 400) return response;
    const std::string line = "HTTP/1.1 " + std::to_string(response.Status);
    if (location.empty()) throw EHttpError(THttpErrorKind::hekInvalid, response.Status, line);
    const std::optional<std::string> path = SameHostPath(current.Host, location);
    if (!path || response.Status == 300 || response.Status == 304 || hop == kMaxRedirects)
      throw EHttpError(THttpErrorKind::hekRedirect, response.Status, line);
    current.Path = *path;
    // As browsers do: a 303, and a 301 or 302 after a POST, fetch the new place.
    if (response.Status == 303 || (current.Method == "POST" && response.Status <= 302)) {
      current.Method = "GET";
      current.Body.clear();
      current.ContentType.clear();
    }
  }
}

}  // namespace qv
