#include "platform/http/http_client_win.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/text/wide_win.h"

namespace qv {

namespace {

constexpr DWORD kChunk = 64 * 1024;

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
  DWORD Await(BOOL started, const char* what, int timeoutMs) {
    if (!started) Fail(GetLastError(), what);
    // The abort first: on a fast transfer the completion is always signalled already,
    // and a wait that preferred it would never see the abort.
    const HANDLE handles[] = {FAbort, FContext->Done};
    const DWORD which =
        WaitForMultipleObjects(2, handles, FALSE, timeoutMs > 0 ? DWORD(timeoutMs) : INFINITE);
    if (which == WAIT_TIMEOUT) Fail(ERROR_WINHTTP_TIMEOUT, what);
    if (which != WAIT_OBJECT_0 + 1)
      throw EHttpError(THttpErrorKind::hekAborted, ERROR_WINHTTP_OPERATION_CANCELLED,
                       "The request was cancelled");
    if (FContext->Error) Fail(FContext->Error, what);
    return FContext->Bytes;
  }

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
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(FRequest, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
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

std::string QueryStatusText(HINTERNET request) {
  wchar_t text[128] = {};
  DWORD size = sizeof text;
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, text,
                           &size, WINHTTP_NO_HEADER_INDEX))
    return {};
  return FromWide(text);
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

void THttpClientWin::Abort() {
  SetEvent(FAbortEvent);
}

void THttpClientWin::ResetAbort() {
  ResetEvent(FAbortEvent);
}

THttpResponse THttpClientWin::Send(const THttpRequest& r, const THttpWorkEvents& events) {
  if (!IsValidHostSetting(r.Host) || r.Path.empty() || r.Path[0] != '/' ||
      r.Path.find_first_of(" \t\r\n") != std::string::npos || !IsTokenOrValue(r.Method) ||
      !IsTokenOrValue(r.ContentType))
    throw EHttpError(THttpErrorKind::hekRequest, 0, "Invalid request");
  std::string headers;
  for (const auto& [name, value] : r.Headers) {
    if (name.empty() || !IsTokenOrValue(name) || !IsTokenOrValue(value) ||
        name.find(':') != std::string::npos)
      throw EHttpError(THttpErrorKind::hekRequest, 0, "Invalid request header");
    headers += name + ": " + value + "\r\n";
  }
  if (!r.ContentType.empty()) headers += "Content-Type: " + r.ContentType + "\r\n";
  if (WaitForSingleObject(FAbortEvent, 0) == WAIT_OBJECT_0)
    throw EHttpError(THttpErrorKind::hekAborted, ERROR_WINHTTP_OPERATION_CANCELLED,
                     "The request was cancelled");
  int timeouts[4];
  {
    std::lock_guard lock(FLock);
    std::copy(std::begin(FTimeouts), std::end(FTimeouts), timeouts);
  }
  TRequest request(FSession, FAbortEvent, r, timeouts);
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
  request.Await(WinHttpReceiveResponse(request.Handle(), nullptr), "Receive", timeouts[3]);
  THttpResponse response;
  response.Status = int(QueryNumber(request.Handle(), WINHTTP_QUERY_STATUS_CODE, 0));
  constexpr DWORD kNoLength = DWORD(-1);
  const DWORD announced = QueryNumber(request.Handle(), WINHTTP_QUERY_CONTENT_LENGTH, kNoLength);
  const DWORD length = announced == kNoLength ? 0 : announced;
  const bool failed = response.Status >= 400;
  const int64_t limit = failed ? std::min(r.MaxReply, kMaxErrorBody) : r.MaxReply;
  if (!failed && announced != kNoLength && int64_t(announced) > limit) TooLarge(limit);
  std::ofstream file;
  const bool toFile = !r.OutputFile.empty() && !failed;
  if (toFile) {
    file.open(std::filesystem::u8path(r.OutputFile), std::ios::binary | std::ios::trunc);
    if (!file) throw EHttpError(THttpErrorKind::hekRequest, 0, "Cannot write " + r.OutputFile);
  }
  if (events.OnWorkBegin) events.OnWorkBegin(TWorkMode::wmRead, length);
  int64_t received = 0;
  bool cut = false;  // an error body kept only in part
  for (;;) {
    const DWORD available =
        request.Await(WinHttpQueryDataAvailable(request.Handle(), nullptr), "Receive", timeouts[3]);
    if (available == 0) break;
    if (received >= limit) {
      if (!failed) TooLarge(limit);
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
    if (events.OnWork) events.OnWork(TWorkMode::wmRead, received);
  }
  if (events.OnWorkEnd) events.OnWorkEnd(TWorkMode::wmRead);
  // A connection closed early ends the body like a complete one would.
  if (!cut && announced != kNoLength && received < int64_t(announced))
    throw EHttpError(THttpErrorKind::hekConnection, int(ERROR_WINHTTP_CONNECTION_ERROR),
                     "The connection closed before the whole reply arrived");
  if (toFile && !file.flush())
    throw EHttpError(THttpErrorKind::hekRequest, 0, "Cannot write " + r.OutputFile);
  if (failed)
    throw EHttpError(
        THttpErrorKind::hekStatus, response.Status,
        "HTTP/1.1 " + std::to_string(response.Status) + " " + QueryStatusText(request.Handle()),
        std::move(response.Body));
  return response;
}

}  // namespace qv
