#include "platform/http/http_client_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "platform/http/multipart_form.h"
#include "tests/support/test_paths.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

using HttpClientWin = TUploadServerSuite;

THttpRequest Request(const std::string& method, const std::string& host, const std::string& path) {
  THttpRequest r;
  r.Method = method;
  r.Host = host;
  r.Path = path;
  return r;
}

constexpr char kUploadPath[] = "/modulesqvarlix_net/uploadpic.php";

// An image upload as the service takes it, of `size` bytes.
THttpRequest Upload(const std::string& host, size_t size) {
  TMultipartFormData form;
  form.AddFile("image", "shot.png", "image/png", std::string(size, 'P'));
  THttpRequest r = Request("POST", host, kUploadPath);
  r.ContentType = form.ContentType();
  r.Body = form.Body();
  return r;
}

using TClock = std::chrono::steady_clock;

// How `send` ended and how long it took.
struct TEnd {
  std::optional<THttpErrorKind> Kind;  // none: it succeeded
  TClock::duration Took;
};
TEnd Ended(const std::function<void()>& send) {
  const auto start = TClock::now();
  std::optional<THttpErrorKind> kind;
  try {
    send();
  } catch (const EHttpError& e) {
    kind = e.Kind();
  }
  return {kind, TClock::now() - start};
}

TEST_F(HttpClientWin, GetToMemoryAndFileWithReadProgress) {
  THttpClientWin http("qv-test");
  int64_t begun = -1, last = 0;
  THttpWorkEvents events;
  events.OnWorkBegin = [&](TWorkMode mode, int64_t max) {
    if (mode == TWorkMode::wmRead) begun = max;
  };
  events.OnWork = [&](TWorkMode mode, int64_t count) {
    if (mode == TWorkMode::wmRead) last = count;
  };
  THttpRequest big = Request("GET", Server.Host(), "/bytes/1000");
  big.MaxReply = 256000;
  const THttpResponse r = http.Send(big, events);
  EXPECT_EQ(r.Status, 200);
  ASSERT_EQ(r.Body.size(), 256000u);
  EXPECT_EQ(uint8_t(r.Body[255]), 255);
  EXPECT_EQ(begun, 256000);
  EXPECT_EQ(last, 256000);

  const test::TTempFolder folder;
  const std::string file = folder.File("get.bin");
  THttpRequest toFile = Request("GET", Server.Host(), "/bytes/3");
  toFile.OutputFile = file;
  EXPECT_TRUE(http.Send(toFile, {}).Body.empty());
  EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(file)), 768u);
}

TEST_F(HttpClientWin, ErrorStatusRaisesWithTheStatus) {
  THttpClientWin http("qv-test");
  try {
    http.Send(Request("GET", Server.Host(), "/missing"), {});
    FAIL();
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekStatus);
    EXPECT_EQ(e.Code(), 404);
    EXPECT_EQ(e.Body(), "not found");
  }
}

TEST_F(HttpClientWin, UntrustedCertificateIsATLSFailure) {
  THttpClientWin http("qv-test");
  try {
    http.Send(Request("GET", Server.RogueHost(), "/state"), {});
    FAIL() << "an untrusted certificate was accepted";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekTLS) << e.what() << " " << e.Code();
  }
}

TEST_F(HttpClientWin, NoRedirectFromHttpsToHttp) {
  THttpClientWin http("qv-test");
  try {
    http.Send(Request("GET", Server.Host(), "/redirect-to-http"), {});
    ADD_FAILURE() << "the redirect was taken";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekRedirect) << e.what();
    EXPECT_EQ(e.Code(), 302);
  }
}

// A reply that trickles ends at its deadline: in all for a small reply, without
// progress for a download; a download that keeps coming is not cut.
TEST_F(HttpClientWin, TrickledRepliesEndAtTheirDeadlines) {
  THttpClientWin http("qv-test");
  http.SetDeadlines(1500, 1500);
  // A byte at a time with a length, or chunked and never the last chunk.
  for (const char* script : {"upload trickle\n", "upload chunkdrip\n"}) {
    for (const THttpDeadline deadline : {THttpDeadline::hdReply, THttpDeadline::hdProgress}) {
      SCOPED_TRACE(script);
      Control("POST", "/script", script);
      THttpRequest r = Request("POST", Server.Host(), kUploadPath);
      r.Body = "x";
      r.Deadline = deadline;
      const TEnd end = Ended([&] { http.Send(r, {}); });
      EXPECT_EQ(end.Kind, THttpErrorKind::hekTimeout);
      EXPECT_GT(end.Took, std::chrono::milliseconds(1200));
      EXPECT_LT(end.Took, std::chrono::seconds(5));
    }
  }
  // A download that keeps coming is not cut.
  THttpRequest big = Request("GET", Server.Host(), "/bytes/1000");
  big.MaxReply = 256000;
  big.Deadline = THttpDeadline::hdProgress;
  EXPECT_EQ(http.Send(big, {}).Body.size(), 256000u);
}

// The last write completes once the system has queued the body: a body that needs
// longer than the deadline to leave on a slow link is not the server's silence. A
// server that has the whole body and says nothing still ends by the deadline, which
// the body's size at the slowest rate allowed for has grown.
TEST_F(HttpClientWin, ABodyThatNeedsLongToLeaveIsNotTheServersSilence) {
  THttpClientWin http("qv-test");
  http.SetTimeouts(2000, 2000, 2000, 1000);
  http.SetDeadlines(1000, 1000);
  http.SetSlowLinkRate(16 * 1024);
  // Read at 48 KB/s: four seconds for the body.
  Control("POST", "/script", "upload throttle49152\n");
  const TEnd slow =
      Ended([&] { EXPECT_EQ(http.Send(Upload(Server.Host(), 192 << 10), {}).Status, 200); });
  EXPECT_EQ(slow.Kind, std::nullopt);
  EXPECT_GT(slow.Took, std::chrono::seconds(3));
  const std::string state = Control("GET", "/state");
  EXPECT_EQ(JsonValue(state, "uploads"), "1") << state;

  http.SetSlowLinkRate(192 * 1024);  // the body's second: two in all
  Control("POST", "/script", "upload hang\n");
  const TEnd silent = Ended([&] { http.Send(Upload(Server.Host(), 192 << 10), {}); });
  EXPECT_EQ(silent.Kind, THttpErrorKind::hekTimeout);
  EXPECT_GT(silent.Took, std::chrono::milliseconds(1800));
  EXPECT_LT(silent.Took, std::chrono::seconds(5));
}

// Once a body has been handed over whole the host may be acting on it: its reply is
// awaited until the deadline, not only the receive time-out. A host that takes the
// body as fast as it is written and never answers ends as a time-out that says so,
// once the deadline has passed: what may still be queued then drains at the pace the
// link showed, not at the slow-link rate (16 s for 4 MiB here).
TEST_F(HttpClientWin, AHandedOverBodyIsAwaitedUntilTheDeadline) {
  THttpClientWin http("qv-test");
  http.SetTimeouts(2000, 2000, 2000, 500);
  http.SetDeadlines(4000, 4000);
  Control("POST", "/script", "upload storelate2\n");
  const TEnd late =
      Ended([&] { EXPECT_EQ(http.Send(Upload(Server.Host(), 1000), {}).Status, 200); });
  EXPECT_EQ(late.Kind, std::nullopt);

  http.SetTimeouts(2000, 2000, 2000, 300);
  http.SetDeadlines(1500, 1500);
  http.SetSlowLinkRate(256 << 10);
  Control("POST", "/script", "upload storehang\n");
  TClock::time_point written{};
  THttpWorkEvents events;
  events.OnWorkEnd = [&](TWorkMode mode) {
    if (mode == TWorkMode::wmWrite) written = TClock::now();
  };
  try {
    http.Send(Upload(Server.Host(), 12 << 20), events);
    ADD_FAILURE() << "it was answered";
  } catch (const EHttpError& e) {
    const auto waited = TClock::now() - written;
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekTimeout) << e.what();
    EXPECT_TRUE(e.HandedOver());
    EXPECT_GT(waited, std::chrono::milliseconds(1000));
    EXPECT_LT(waited, std::chrono::milliseconds(4500));
  }
  EXPECT_EQ(JsonValue(Control("GET", "/state"), "uploads"), "2");
}

// A body that keeps leaving is not cut, and what is still queued when its last write
// completes (about 2.8 MiB) is awaited at the pace the writes showed: on a link slower
// than the slowest allowed for (6 MiB at the 1.5 MiB/s allowed would have ended it at
// 5.5 s), and where the slow-link rate would give what is queued 64 ms, not the 1.4 s
// it takes at 2 MiB/s.
TEST_F(HttpClientWin, ABodyThatKeepsLeavingIsAwaitedAtTheLinksPace) {
  const struct {
    int Read;  // bytes a second
    size_t Body;
    int ReplyMs, ProgressMs;
    int64_t SlowLinkRate;
  } cases[] = {{1 << 20, 6 << 20, 1500, 1500, 3 << 19}, {2 << 20, 8 << 20, 500, 2000, 64 << 20}};
  int uploads = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Read);
    THttpClientWin http("qv-test");
    http.SetDeadlines(c.ReplyMs, c.ProgressMs);
    http.SetSlowLinkRate(c.SlowLinkRate);
    Control("POST", "/script", "upload throttle" + std::to_string(c.Read) + "\n");
    TClock::time_point written{};
    THttpWorkEvents events;
    events.OnWorkEnd = [&](TWorkMode mode) {
      if (mode == TWorkMode::wmWrite) written = TClock::now();
    };
    const TEnd slow =
        Ended([&] { EXPECT_EQ(http.Send(Upload(Server.Host(), c.Body), events).Status, 200); });
    EXPECT_EQ(slow.Kind, std::nullopt);
    EXPECT_GT(TClock::now() - written, std::chrono::milliseconds(700));  // it was still queued
    EXPECT_EQ(JsonValue(Control("GET", "/state"), "uploads"), std::to_string(++uploads));
  }
}

// One deadline from the request's start: a DELETE without answer, and redirects
// within the host that each take their time, end by it.
TEST_F(HttpClientWin, TheDeadlineCoversTheWholeRequest) {
  THttpClientWin http("qv-test");
  http.SetDeadlines(1500, 1500);
  const struct {
    const char* Script;
    THttpRequest Request;
  } cases[] = {
      {"delete hang\n", Request("DELETE", Server.Host(), "/3/image/abcdef")},
      {"upload slowredirecthere307\nupload slowredirecthere307\nupload slowredirecthere307\n"
       "upload slowredirecthere307\nupload slowredirecthere307\n",
       Upload(Server.Host(), 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    Control("POST", "/reset");
    Control("POST", "/script", c.Script);
    try {
      http.Send(c.Request, {});
      ADD_FAILURE() << "it was answered";
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Kind(), THttpErrorKind::hekTimeout) << e.what();
      EXPECT_EQ(e.Code(), 12002);
    }
  }
  // The deadline would have allowed these: only their number ends them.
  http.SetDeadlines(20000, 20000);
  Control("POST", "/reset");
  std::string loop;
  for (int i = 0; i < 6; ++i) loop += "upload redirecthere307\n";
  Control("POST", "/script", loop);
  try {
    http.Send(Upload(Server.Host(), 100), {});
    ADD_FAILURE() << "the loop was left";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekTooManyRedirects) << e.what();
    EXPECT_EQ(e.Code(), 307);
  }
  Control("POST", "/script", "upload redirecthere307\nupload redirectpath308\n");
  EXPECT_EQ(http.Send(Upload(Server.Host(), 100), {}).Status, 200);
}

// A download may go on to another https host, which hears neither the request's
// Authorization nor a cookie of the first host; a credentialed request may not.
TEST_F(HttpClientWin, OnlyADownloadFollowsARedirectToAnotherHost) {
  THttpClientWin http("qv-test");
  Control("POST", "/files/setup.exe", std::string(100000, 'S'));
  THttpRequest download = Request("GET", Server.Host(), "/redirect-elsewhere/files/setup.exe");
  download.Headers = {{"Authorization", "Client-ID secret"}, {"Cookie", "sid=mine"}};
  download.MaxReply = 1 << 20;
  THttpRequest sameHost = download;
  download.Redirects = THttpRedirects::hrAnyHttpsHost;
  EXPECT_EQ(http.Send(download, {}).Body, std::string(100000, 'S'));
  const std::string elsewhere = Control("GET", "/elsewhere-state");
  EXPECT_EQ(elsewhere,
            "{\"elsewhere\": [{\"method\": \"GET\", \"path\": \"/files/setup.exe\", "
            "\"authorization\": null, \"cookie\": null}]}");
  Control("POST", "/reset");
  try {
    http.Send(sameHost, {});
    ADD_FAILURE() << "the credentialed request left its host";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekRedirect) << e.what();
  }
  EXPECT_EQ(Control("GET", "/elsewhere-state"), "{\"elsewhere\": []}");
  // Five hops between the two hosts are followed, a sixth is one too many; never to http.
  const struct {
    const char* Path;
    std::optional<THttpErrorKind> Kind;
  } cases[] = {{"/hops/5/files/setup.exe", std::nullopt},
               {"/hops/6/files/setup.exe", THttpErrorKind::hekTooManyRedirects},
               {"/redirect-to-http", THttpErrorKind::hekRedirect}};
  for (const auto& c : cases) {
    download.Path = c.Path;
    const TEnd end = Ended([&] { http.Send(download, {}); });
    EXPECT_EQ(end.Kind, c.Kind) << c.Path;
  }
}

// A download that keeps advancing is not cut however long it takes in all (here well
// past the reply deadline); one that stops advancing ends by the progress deadline;
// one sent without a length arrives whole, its size told as not announced; nothing
// past an announced length is taken.
TEST_F(HttpClientWin, DownloadsEndWhenTheyStopAdvancingNotWhenTheyAreSlow) {
  THttpClientWin http("qv-test");
  http.SetDeadlines(1500, 1500);
  const test::TTempFolder folder;
  const auto download = [&](const std::string& path) {
    THttpRequest r = Request("GET", Server.Host(), path);
    r.MaxReply = 8 << 20;
    r.Deadline = THttpDeadline::hdProgress;
    r.OutputFile = folder.File("setup.exe");
    return r;
  };
  // 64 KiB every quarter second: four seconds.
  Control("POST", "/files/setup.exe", std::string(1 << 20, 'S'));
  const TEnd slow = Ended([&] { http.Send(download("/dripfile/setup.exe"), {}); });
  EXPECT_EQ(slow.Kind, std::nullopt);
  EXPECT_GT(slow.Took, std::chrono::seconds(3));
  EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(folder.File("setup.exe"))), size_t(1 << 20));

  // 64 KiB of the 1 MiB announced, then nothing.
  const TEnd stalled = Ended([&] { http.Send(download("/slowreply"), {}); });
  EXPECT_EQ(stalled.Kind, THttpErrorKind::hekTimeout);
  EXPECT_LT(stalled.Took, std::chrono::seconds(5));

  int64_t announced = 0;
  THttpWorkEvents events;
  events.OnWorkBegin = [&](TWorkMode mode, int64_t max) {
    if (mode == TWorkMode::wmRead) announced = max;
  };
  http.Send(download("/chunked/setup.exe"), events);
  EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(folder.File("setup.exe"))), size_t(1 << 20));
  EXPECT_EQ(announced, -1);

  // The file, and a mebibyte it did not announce.
  const TEnd overlong = Ended([&] { http.Send(download("/overlong/setup.exe"), {}); });
  EXPECT_EQ(overlong.Kind, std::nullopt);
  EXPECT_EQ(std::filesystem::file_size(PathFromUtf8(folder.File("setup.exe"))), size_t(1 << 20));
}

// A refusal's Retry-After reaches the caller.
TEST_F(HttpClientWin, ARefusalTellsHowLongToWait) {
  THttpClientWin http("qv-test");
  // A number, none, and two that are neither a number nor a date: none either.
  Control("POST", "/script",
          "upload http429after7\nupload http503\nupload http429after-5\nupload http503after1.5\n");
  for (const int expected : {7, -1, -1, -1}) {
    try {
      http.Send(Upload(Server.Host(), 100), {});
      ADD_FAILURE();
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Kind(), THttpErrorKind::hekStatus);
      EXPECT_EQ(e.RetryAfter(), expected) << e.what();
    }
  }
}

TEST_F(HttpClientWin, AbortFromAnotherThreadEndsAHangingRequest) {
  Control("POST", "/script", "upload hang\n");
  THttpClientWin http("qv-test");
  THttpRequest r = Request("POST", Server.Host(), "/modulesqvarlix_net/uploadpic.php");
  r.Body = "x";
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    http.Abort();
  });
  const auto start = std::chrono::steady_clock::now();
  try {
    http.Send(r, {});
    ADD_FAILURE() << "the hanging request returned";
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekAborted) << e.what();
  }
  aborter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Aborted stays aborted until reset; then the client works again.
  EXPECT_THROW(http.Send(Request("GET", Server.Host(), "/state"), {}), EHttpError);
  http.ResetAbort();
  EXPECT_EQ(http.Send(Request("GET", Server.Host(), "/state"), {}).Status, 200);
}

TEST_F(HttpClientWin, TimeoutAndClosedPortAndBadRequests) {
  THttpClientWin http("qv-test");
  http.SetTimeouts(2000, 2000, 2000, 500);
  http.SetDeadlines(1000, 1000);
  Control("POST", "/script", "upload hang\n");
  THttpRequest r = Request("POST", Server.Host(), "/modulesqvarlix_net/uploadpic.php");
  r.Body = "x";
  try {
    http.Send(r, {});
    ADD_FAILURE();
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekTimeout) << e.what();
  }
  try {
    http.Send(Request("GET", "127.0.0.1:1", "/"), {});
    ADD_FAILURE();
  } catch (const EHttpError& e) {
    EXPECT_EQ(e.Kind(), THttpErrorKind::hekConnection) << e.what();
    EXPECT_FALSE(e.HandedOver());  // nothing reached a host
  }
  THttpRequest injected = Request("GET", Server.Host(), "/state");
  injected.Headers.emplace_back("X-A", "1\r\nX-B: 2");
  for (const THttpRequest& bad :
       {Request("GET", "127.0.0.1/x", "/"), Request("GET", Server.Host(), "no-slash"),
        Request("GET", Server.Host(), "/a b"), injected}) {
    try {
      http.Send(bad, {});
      ADD_FAILURE();
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Kind(), THttpErrorKind::hekRequest);
    }
  }
}

// A reply past the request's cap is refused, announced or streamed; an error status's
// body is kept only in part. The server sends 32 MB in each case.
TEST_F(HttpClientWin, RepliesPastTheirCapAreRefused) {
  THttpClientWin http("qv-test");
  struct TCase {
    const char* path;
    THttpErrorKind kind;
  } cases[] = {{"/endless/200/length", THttpErrorKind::hekTooLarge},
               {"/endless/200/close", THttpErrorKind::hekTooLarge},
               {"/endless/500/length", THttpErrorKind::hekStatus},
               {"/endless/500/close", THttpErrorKind::hekStatus}};
  for (const TCase& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    try {
      http.Send(Request("GET", Server.Host(), c.path), {});
      ADD_FAILURE() << c.path << " was taken whole";
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Kind(), c.kind) << c.path << ": " << e.what();
      EXPECT_LE(e.Body().size(), size_t(kMaxErrorBody)) << c.path;
      if (c.kind == THttpErrorKind::hekTooLarge) {
        EXPECT_NE(std::string(e.what()).find("64 KB"), std::string::npos) << e.what();
      }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.path;
  }
  // Within its cap a reply arrives whole, also to a file.
  const test::TTempFolder folder;
  THttpRequest toFile = Request("GET", Server.Host(), "/bytes/1000");
  toFile.OutputFile = folder.File("capped.bin");
  EXPECT_THROW(http.Send(toFile, {}), EHttpError);
  toFile.MaxReply = 256000;
  EXPECT_EQ(http.Send(toFile, {}).Status, 200);
}

// Runs `request` on a thread and aborts it once its progress has stalled, i.e. while
// a write or read is pending on a server that has stopped taking or giving.
void AbortWhenStalled(THttpClientWin& http, const THttpRequest& request, TWorkMode mode) {
  std::atomic<int64_t> count{0};
  std::atomic<bool> ended{false};
  THttpWorkEvents events;
  events.OnWork = [&](TWorkMode m, int64_t c) {
    if (m == mode) count = c;
  };
  std::thread sender([&] {
    try {
      http.Send(request, events);
      ADD_FAILURE() << "the stalled request completed";
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Kind(), THttpErrorKind::hekAborted) << e.what();
    }
    ended = true;
  });
  int64_t last = -1;
  auto since = std::chrono::steady_clock::now();
  const auto start = since;
  while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (count != last) {
      last = count;
      since = std::chrono::steady_clock::now();
    } else if (last > 0 &&
               std::chrono::steady_clock::now() - since > std::chrono::milliseconds(400)) {
      break;
    }
  }
  const auto aborted = std::chrono::steady_clock::now();
  http.Abort();
  sender.join();
  EXPECT_LT(std::chrono::steady_clock::now() - aborted, std::chrono::seconds(2));
  EXPECT_TRUE(ended);
}

bool HeapsAreIntact() {
  std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
  heaps.resize(GetProcessHeaps(DWORD(heaps.size()), heaps.data()));
  for (HANDLE heap : heaps)
    if (!HeapValidate(heap, 0, nullptr)) return false;
  return true;
}

// Cancelling a big upload whose server has stopped reading: what WinHTTP still sends
// after the cancel is the upload's own bytes, never memory the caller has reused.
TEST_F(HttpClientWin, CancelDuringASlowUploadSendsNothingButTheBody) {
  THttpClientWin http("qv-test");
  auto request = std::make_unique<THttpRequest>(Request("POST", Server.Host(), "/slowsink"));
  request->Body.assign(8 << 20, 'A');
  AbortWhenStalled(http, *request, TWorkMode::wmWrite);
  // The caller is done with its body: reused, then freed.
  std::fill(request->Body.begin(), request->Body.end(), 'Z');
  request.reset();
  Control("POST", "/release");
  std::string received;
  for (int i = 0; i < 200 && received.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    received = JsonValue(Control("GET", "/state"), "received");
  }
  ASSERT_FALSE(received.empty()) << "the server never finished reading";
  EXPECT_GE(std::stoll(received), 1 << 20);
  EXPECT_EQ(JsonValue(Control("GET", "/state"), "foreign"), "0");
  EXPECT_TRUE(HeapsAreIntact());
}

// Cancelling while a reply trickles in: the rest that arrives afterwards lands in
// memory the client still owns, and the client works on.
TEST_F(HttpClientWin, CancelDuringASlowReplyKeepsTheHeapIntact) {
  THttpClientWin http("qv-test");
  THttpRequest slow = Request("GET", Server.Host(), "/slowreply");
  slow.MaxReply = 1 << 20;
  AbortWhenStalled(http, slow, TWorkMode::wmRead);
  // Blocks of the read buffer's size, marked, where a late read would land.
  std::vector<std::string> blocks;
  for (int i = 0; i < 32; ++i) blocks.emplace_back(64 * 1024, char('a' + i % 26));
  Control("POST", "/release");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(blocks[i].find_first_not_of(char('a' + i % 26)), std::string::npos) << i;
  EXPECT_TRUE(HeapsAreIntact());
  http.ResetAbort();
  EXPECT_EQ(http.Send(Request("GET", Server.Host(), "/state"), {}).Status, 200);
}

}  // namespace
}  // namespace qv::test
