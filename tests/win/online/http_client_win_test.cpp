#include "platform/http/http_client_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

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
  for (const THttpDeadline deadline : {THttpDeadline::hdReply, THttpDeadline::hdProgress}) {
    Control("POST", "/script", "upload trickle\n");
    THttpRequest r = Request("POST", Server.Host(), "/modulesqvarlix_net/uploadpic.php");
    r.Body = "x";
    r.Deadline = deadline;
    const auto start = std::chrono::steady_clock::now();
    try {
      http.Send(r, {});
      ADD_FAILURE() << "the trickle was taken whole";
    } catch (const EHttpError& e) {
      EXPECT_EQ(e.Kind(), THttpErrorKind::hekTimeout) << e.what();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GT(took, std::chrono::milliseconds(1200));
    EXPECT_LT(took, std::chrono::seconds(5));
  }
  // A download that keeps coming is not cut.
  THttpRequest big = Request("GET", Server.Host(), "/bytes/1000");
  big.MaxReply = 256000;
  big.Deadline = THttpDeadline::hdProgress;
  EXPECT_EQ(http.Send(big, {}).Body.size(), 256000u);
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
