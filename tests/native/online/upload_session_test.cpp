#include "online/upload_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "app/message_texts.h"
#include "app/settings_store.h"
#include "platform/text/format.h"
#include "tests/native/online/fake_http.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using test::TFakeHttp;
using TStep = TFakeHttp::TStep;
using test::kSiteOk;
using test::kUploadOk;

class UploadSession : public ::testing::Test {
 protected:
  UploadSession() {
    FUploader.ClientID = "0123456789abcde";
    FEvents.OnRetry = [this](int attempt, int max) {
      FLog += "retry " + std::to_string(attempt) + "/" + std::to_string(max) + ";";
    };
    FEvents.OnLink = [this](const std::string& link) { FLog += "link " + link + ";"; };
    FEvents.OnFinalError = [this](const std::string& message, bool outOfService) {
      FLog += outOfService ? std::string("out of service;") : "error " + message + ";";
    };
    FEvents.OnRefused = [this](const std::string& message) { FLog += "refused " + message + ";"; };
    FEvents.AddLink = [this](const std::string& link, const std::string& hash) {
      FLog += "history " + link + " " + hash + ";";
    };
    FEvents.OnHistoryError = [this](const std::string& m) { FLog += "history error " + m + ";"; };
  }
  TUploadSession::TResult Run() {
    TUploadSession session(FUploader, FEvents);
    return session.StartUploadImage("");
  }
  int Count(const std::string& path) {
    int n = 0;
    for (const auto& r : FHttp->Requests()) n += r.Path == path;
    return n;
  }
  TMainThreadDispatcher FDispatcher;
  std::shared_ptr<TFakeHttp> FHttp = std::make_shared<TFakeHttp>();
  TImageUploader FUploader{FHttp, {"up.test", "site.test", "api.test"}, FDispatcher};
  TUploadSessionEvents FEvents;
  std::string FLog;
};

// The upload reads its file; a missing one fails each attempt like a network error.
TEST_F(UploadSession, MissingFileFailsThreeTimes) {
  EXPECT_EQ(Run(), TUploadSession::TResult::urFailed);
  EXPECT_EQ(FLog, "retry 1/2;retry 2/2;error Cannot open the file to upload;");
  EXPECT_TRUE(FHttp->Requests().empty());
}

class UploadSessionWithFile : public UploadSession {
 protected:
  void SetUp() override { std::ofstream(FFile, std::ios::binary) << "PNG"; }
  TUploadSession::TResult Run(TUploadSession* session = nullptr) {
    TUploadSession own(FUploader, FEvents);
    return (session ? *session : own).StartUploadImage(FFile.string());
  }
  test::TTempFolder FFolder;
  std::filesystem::path FFile = FFolder.Path() / "shot.png";
};

TEST_F(UploadSessionWithFile, RegistrationFailuresRetryWithoutUploadingAgain) {
  FHttp->Reply(200, kUploadOk);
  FHttp->Reply(500, "");  // an HTTP error
  FHttp->Reply(202, "");  // completed, but no success: a failed attempt too
  FHttp->Reply(200, kSiteOk);
  EXPECT_EQ(Run(), TUploadSession::TResult::urLinked);
  EXPECT_EQ(FLog,
            "retry 1/2;retry 2/2;history https://site.test/v/aB3dE5f Xy12Zz;"
            "link https://site.test/v/aB3dE5f;");
  EXPECT_EQ(Count(kUploadPath), 1);
  EXPECT_EQ(Count(kPostSitePath), 3);
}

TEST_F(UploadSessionWithFile, FinalFailuresAndRefusal) {
  struct {
    std::vector<TStep> steps;
    TUploadSession::TResult result;
    std::string log;
  } cases[] = {
      {{{TStep::sReply, 200, "<d status=\"400\"><error>Too big</error></d>"}},
       TUploadSession::TResult::urRefused,
       "refused Too big;"},
      {{{TStep::sReply, 500, ""}, {TStep::sReply, 500, ""}, {TStep::sReply, 500, ""}},
       TUploadSession::TResult::urFailed,
       "retry 1/2;retry 2/2;out of service;"},
      {{{TStep::sThrow, 12029, ""}, {TStep::sThrow, 12029, ""}, {TStep::sThrow, 12029, ""}},
       TUploadSession::TResult::urFailed,
       "retry 1/2;retry 2/2;error " + NetConnectionFailed + " (12029);"},
      // A redirect the client refused is the same the next time.
      {{{TStep::sThrow, 302, "", THttpErrorKind::hekRedirect}},
       TUploadSession::TResult::urFailed,
       "error " + NetRedirected + " (failed);"},
      // Registration replies without a web link: failed attempts, never "success";
      // the image is deleted on the host again.
      {{{TStep::sReply, 200, kUploadOk},
        {TStep::sReply, 200, "<data><link></link></data>"},
        {TStep::sReply, 200, "<data><link>file:///C:/x.exe</link></data>"},
        {TStep::sReply, 200, "garbage"},
        {TStep::sReply, 200, "{\"success\":true}"}},
       TUploadSession::TResult::urFailed,
       "retry 1/2;retry 2/2;error " + NoLinkInReply + ";"},
  };
  for (auto& c : cases) {
    FLog.clear();
    for (const auto& step : c.steps) FHttp->Push(step);
    EXPECT_EQ(Run(), c.result) << c.log;
    EXPECT_EQ(FLog, c.log);
  }
}

// An image sent whole that the host never answered may be online: it is not sent
// again, and the user is told it may be there. A failure before the hand-over (the
// connection) is retried as before.
TEST_F(UploadSessionWithFile, AnImageSentWholeWithoutAnAnswerIsNotSentAgain) {
  for (const THttpErrorKind kind : {THttpErrorKind::hekTimeout, THttpErrorKind::hekConnection}) {
    FLog.clear();
    FHttp = std::make_shared<TFakeHttp>();
    TImageUploader uploader{FHttp, {"up.test", "site.test", "api.test"}, FDispatcher};
    uploader.ClientID = "0123456789abcde";
    TStep unanswered{TStep::sThrow, 12002, "", kind};
    unanswered.HandedOver = true;
    FHttp->Push(unanswered);
    TUploadSession session(uploader, FEvents);
    EXPECT_EQ(session.StartUploadImage(FFile.string()), TUploadSession::TResult::urFailed);
    EXPECT_EQ(FLog, "error " +
                        (kind == THttpErrorKind::hekTimeout ? NetTimeout : NetConnectionFailed) +
                        " (12002);");
    EXPECT_EQ(session.UploadFate(), UploadMayBeOnline);
    // No "try again later": that would put the image online twice.
    EXPECT_EQ(session.FailureText(),
              (kind == THttpErrorKind::hekTimeout ? NetTimeout : NetConnectionFailed) +
                  " (12002)\r\n" + UploadMayBeOnline);
    EXPECT_EQ(Count(kUploadPath), 1);
  }
  FLog.clear();
  FHttp = std::make_shared<TFakeHttp>();
  TImageUploader uploader{FHttp, {"up.test", "site.test", "api.test"}, FDispatcher};
  uploader.ClientID = "0123456789abcde";
  FHttp->Push({TStep::sThrow, 12029, ""});
  FHttp->Reply(200, kUploadOk);
  FHttp->Reply(200, kSiteOk);
  TUploadSession session(uploader, FEvents);
  EXPECT_EQ(session.StartUploadImage(FFile.string()), TUploadSession::TResult::urLinked);
  EXPECT_EQ(session.UploadFate(), "");
  EXPECT_EQ(Count(kUploadPath), 2);
}

// The image went up, but no attempt gave its link: it is deleted on the host with the
// hash just received; when the host will not, its line with the hash is kept so the
// Links page can, unless the user keeps no links.
TEST_F(UploadSessionWithFile, AnImageLeftWithoutItsLinkIsDeletedOrKeptWithItsHash) {
  const TStep noLink{TStep::sReply, 200, "<data><link></link></data>"};
  const struct {
    const char* Name;
    TStep Delete;
    bool NoLinkSave;
    std::string History, Fate;
  } cases[] = {
      {"deleted", {TStep::sReply, 200, "{\"success\":true}"}, false, "", UploadWithdrawn},
      {"gone already", {TStep::sReply, 404, ""}, false, "", UploadWithdrawn},
      {"the host says no",
       {TStep::sReply, 200, "{\"success\":false}"},
       false,
       "history https://i.test/aB3dE5f.png Xy12Zz;",
       UploadLeftOnHost},
      {"no answer",
       {TStep::sThrow, 12002, "", THttpErrorKind::hekTimeout},
       false,
       "history https://i.test/aB3dE5f.png Xy12Zz;",
       UploadLeftOnHost},
      {"no answer, no links kept", {TStep::sThrow, 12029, ""}, true, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FLog.clear();
    FHttp = std::make_shared<TFakeHttp>();
    TImageUploader uploader{FHttp, {"up.test", "site.test", "api.test"}, FDispatcher};
    uploader.ClientID = "0123456789abcde";
    for (const TStep& step : {TStep{TStep::sReply, 200, kUploadOk}, noLink, noLink, noLink})
      FHttp->Push(step);
    FHttp->Push(c.Delete);
    CheckNotLinkSave = c.NoLinkSave;
    TUploadSession session(uploader, FEvents);
    EXPECT_EQ(session.StartUploadImage(FFile.string()), TUploadSession::TResult::urFailed);
    CheckNotLinkSave = false;
    EXPECT_EQ(FLog, "retry 1/2;retry 2/2;" + c.History + "error " + NoLinkInReply + ";");
    EXPECT_EQ(session.UploadFate(), c.Fate);
    const std::string box = ErrorUploadMsg + "\r\n" + NoLinkInReply;
    EXPECT_EQ(session.FailureText(), c.Fate.empty() ? box : box + "\r\n" + c.Fate);
    const auto requests = FHttp->Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[4].Method, "DELETE");
    EXPECT_EQ(requests[4].Path, "/3/image/Xy12Zz");
  }
}

// Closing the window once the image went up, before its link was kept (during the
// registration, a pause the host asked for, or the delete-again step), ends it as a
// cancel with no box, and writes the line with the hash so that the Links page can
// delete it, unless the user keeps no links.
TEST_F(UploadSessionWithFile, ClosingOnceTheImageWentUpKeepsItsLineWithTheHash) {
  const TStep noLink{TStep::sReply, 200, "<data><link></link></data>"};
  const TStep hang{TStep::sHangUntilAbort, 0, ""};
  const std::string line = "history https://i.test/aB3dE5f.png Xy12Zz;";
  const struct {
    const char* Name;
    std::vector<TStep> Steps;  // after the upload
    int CancelAt;              // the wait, counted from the upload's
    bool NoLinkSave;
    std::string Log;
  } cases[] = {
      {"the registration", {hang}, 2, false, line},
      {"a pause", {{TStep::sReply, 503, ""}}, 3, false, "retry 1/2;" + line},
      {"the delete again", {noLink, noLink, noLink, hang}, 5, false, "retry 1/2;retry 2/2;" + line},
      {"the registration, no links kept", {hang}, 2, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FLog.clear();
    FHttp = std::make_shared<TFakeHttp>();
    TUploadSession* session = nullptr;
    int waits = 0;
    TImageUploader uploader(FHttp, {"up.test", "site.test", "api.test"}, FDispatcher,
                            [&](const std::function<bool()>& done) {
                              if (++waits == c.CancelAt) {
                                if (c.Steps.back().Kind == TStep::sHangUntilAbort)
                                  FHttp->WaitStarted();
                                session->Cancel();
                              }
                              FDispatcher.WaitServing(done);
                            });
    uploader.ClientID = "0123456789abcde";
    FHttp->Reply(200, kUploadOk);
    for (const TStep& step : c.Steps) FHttp->Push(step);
    CheckNotLinkSave = c.NoLinkSave;
    TUploadSession own(uploader, FEvents);
    session = &own;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(own.StartUploadImage(FFile.string()), TUploadSession::TResult::urCancelled);
    CheckNotLinkSave = false;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(FLog, c.Log);
    EXPECT_EQ(Count(kUploadPath), 1);
  }
}

// A refusal is not sent again; a host that asks for patience is given it when it asks
// for little, and answered with its own words when it asks for more.
TEST_F(UploadSessionWithFile, RefusalsEndAndBusyHostsAreWaitedFor) {
  using namespace std::chrono_literals;
  const TStep ok{TStep::sReply, 200, kUploadOk};
  const TStep site{TStep::sReply, 200, kSiteOk};
  const auto status = [](int code, int retryAfter = -1) {
    TStep step{TStep::sReply, code, ""};
    step.RetryAfter = retryAfter;
    return step;
  };
  const std::string linked =
      "retry 1/2;history https://site.test/v/aB3dE5f Xy12Zz;"
      "link https://site.test/v/aB3dE5f;";
  const std::string answer = " (HTTP error);";
  struct {
    std::vector<TStep> steps;
    std::string log;
    int uploads;
    std::chrono::milliseconds least;
  } cases[] = {
      {{status(404)}, "refused " + NetErrorStatus + answer, 1, 0ms},
      {{status(403)}, "refused " + NetErrorStatus + answer, 1, 0ms},
      {{status(413)}, "refused " + NetFileTooLarge + answer, 1, 0ms},
      {{status(408), ok, site}, linked, 2, 0ms},
      {{status(429), ok, site}, linked, 2, 2500ms},
      {{status(503), ok, site}, linked, 2, 2500ms},
      {{status(429, 0), ok, site}, linked, 2, 0ms},
      // Longer than anyone waits: the host's answer at once.
      {{status(429, 4)}, "refused " + NetErrorStatus + answer, 1, 0ms},
      {{status(503, 4)}, "error " + NetErrorStatus + answer, 1, 0ms},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.log);
    FLog.clear();
    FHttp = std::make_shared<TFakeHttp>();
    TImageUploader uploader(FHttp, {"up.test", "site.test", "api.test"}, FDispatcher);
    uploader.ClientID = "0123456789abcde";
    for (const auto& step : c.steps) FHttp->Push(step);
    TUploadSession session(uploader, FEvents);
    // A pause long beside what a loaded machine adds to an upload that does not pause.
    session.RetryPolicy = {2500ms, 3500ms};
    const auto start = std::chrono::steady_clock::now();
    session.StartUploadImage(FFile.string());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(FLog, c.log);
    EXPECT_EQ(Count(kUploadPath), c.uploads);
    EXPECT_GE(took, c.least);
    if (c.least == 0ms) {
      EXPECT_LT(took, 2400ms);
    }
  }
}

// What the user is told: the notice before each retry names what failed, and the box
// says why the upload ended (how long a busy host asked to wait, that a refusal is
// final, the file too large alone), why, and what became of an image that went up.
TEST_F(UploadSessionWithFile, TheNoticesAndTheBoxSayWhatFailed) {
  const TStep ok{TStep::sReply, 200, kUploadOk};
  const TStep noLink{TStep::sReply, 200, "<data><link></link></data>"};
  const TStep lost{TStep::sThrow, 12029, ""};
  const auto status = [](int code, int retryAfter = -1) {
    TStep step{TStep::sReply, code, ""};
    step.RetryAfter = retryAfter;
    return step;
  };
  const std::string answer = NetErrorStatus + " (HTTP error)";
  const auto notices = [](const std::string& notice) {
    return FormatText(notice, {1, 2}) + ";" + FormatText(notice, {2, 2}) + ";";
  };
  const struct {
    const char* Name;
    std::vector<TStep> Steps;
    std::string Notices, Box;
  } cases[] = {
      {"a refusal in the reply",
       {{TStep::sReply, 200, "<d status=\"400\"><error>Bad id</error></d>"}},
       "",
       UploadRefused + "\r\nBad id"},
      {"a 403", {status(403)}, "", UploadRefused + "\r\n" + answer},
      {"a file too large", {status(413)}, "", NetFileTooLarge + " (HTTP error)"},
      {"a 429 asking for a minute",
       {status(429, 60)},
       "",
       FormatText(UploadHostBusy, {FormatText(WaitSeconds, {60})}) + "\r\n" + answer},
      {"a 503 asking for 150 s",
       {status(503, 150)},
       "",
       FormatText(UploadHostBusy, {FormatText(WaitMinutes, {3})}) + "\r\n" + answer},
      {"busy, then busy again",
       {status(503, 0), status(429, 0), status(429, 1)},
       notices(RetryBusyNotice),
       FormatText(UploadHostBusy, {FormatText(WaitSeconds, {1})}) + "\r\n" + answer},
      {"busy, then linked",
       {status(429, 0), ok, {TStep::sReply, 200, kSiteOk}},
       FormatText(RetryBusyNotice, {1, 2}) + ";",
       ""},
      {"server errors",
       {status(500), status(502), status(500)},
       notices(RetryErrorNotice),
       OutOfService},
      {"no connection",
       {lost, lost, lost},
       notices(ConnectionError),
       ErrorUploadMsg + "\r\n" + NetConnectionFailed + " (12029)"},
      {"replies without a link, the image deleted again",
       {ok, noLink, noLink, noLink, {TStep::sReply, 200, "{\"success\":true}"}},
       notices(RetryNoLinkNotice),
       ErrorUploadMsg + "\r\n" + NoLinkInReply + "\r\n" + UploadWithdrawn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FHttp = std::make_shared<TFakeHttp>();
    TImageUploader uploader(FHttp, {"up.test", "site.test", "api.test"}, FDispatcher);
    uploader.ClientID = "0123456789abcde";
    for (const auto& step : c.Steps) FHttp->Push(step);
    TUploadSession* running = nullptr;
    std::string shown;
    FEvents.OnRetry = [&](int attempt, int max) {
      shown += running->RetryNotice(attempt, max) + ";";
    };
    TUploadSession session(uploader, FEvents);
    running = &session;
    session.RetryPolicy = {std::chrono::milliseconds(0), std::chrono::seconds(1)};
    const auto result = session.StartUploadImage(FFile.string());
    EXPECT_EQ(shown, c.Notices);
    if (c.Box.empty()) {
      EXPECT_EQ(result, TUploadSession::TResult::urLinked);
    } else {
      EXPECT_EQ(session.FailureText(), c.Box);
    }
  }
}

// A cancel during the pause before a retry ends the upload at once.
TEST_F(UploadSessionWithFile, CancelDuringAPauseEndsQuietly) {
  TStep busy{TStep::sReply, 503, ""};
  FHttp->Push(busy);
  TUploadSession session(FUploader, FEvents);
  session.RetryPolicy.Pause = std::chrono::seconds(20);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    FDispatcher.Queue(this, [&] { session.Cancel(); });
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(&session), TUploadSession::TResult::urCancelled);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(FLog, "retry 1/2;");
  EXPECT_EQ(Count(kUploadPath), 1);
}

TEST_F(UploadSessionWithFile, HistoryFailureStillShowsTheLinkAndRegistersOnce) {
  FEvents.AddLink = [](const std::string&, const std::string&) {
    throw std::runtime_error("file locked");
  };
  FHttp->Reply(200, kUploadOk);
  FHttp->Reply(200, kSiteOk);
  EXPECT_EQ(Run(), TUploadSession::TResult::urLinked);
  EXPECT_EQ(FLog, "history error file locked;link https://site.test/v/aB3dE5f;");
  EXPECT_EQ(Count(kPostSitePath), 1);
}

TEST_F(UploadSessionWithFile, CancelDuringTheUploadEndsQuietly) {
  FHttp->Push({TStep::sHangUntilAbort, 0, ""});
  TUploadSession session(FUploader, FEvents);
  FDispatcher.Queue(this, [&] {
    FHttp->WaitStarted();
    session.Cancel();
  });
  EXPECT_EQ(Run(&session), TUploadSession::TResult::urCancelled);
  EXPECT_EQ(FLog, "");
}

}  // namespace
}  // namespace qv
