/*
 * Checks the update manager's two jobs, asking for the current version and downloading a setup,
 * against a scripted HTTP fake. A job runs in the background and its reports are queued for the
 * main thread, where callbacks turn them into short strings in FEvents. A test therefore starts a
 * job, serves the dispatcher until it has settled, and compares the list, which checks the order
 * of the reports as well. The later tests cover stopping, starting one job from another's report,
 * and destroying the manager while a job runs.
 */
#include "online/update_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/message_texts.h"
#include "tests/native/online/fake_http.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::TFakeHttp;

const TVersionControlInfo kCurrent = MakeVersionInfo(2, 0, 1, 1);

// Builds a version document with the four numbers in order of weight. The default link is an https
// address, so a test that wants a refused one passes its own.
std::string Document(int major, int minor, int build, int reBuild,
                     const std::string& link = "https://site.test/setup.exe") {
  return "<version><major>" + std::to_string(major) + "</major><minor>" + std::to_string(minor) +
         "</minor><build>" + std::to_string(build) + "</build><rebuild>" + std::to_string(reBuild) +
         "</rebuild><linkfile>" + link + "</linkfile></version>";
}

class UpdateManager : public ::testing::Test {
 protected:
  // Reads FHttp at the time of the call, so a test that swaps the fake must do so before making
  // its manager. The callbacks refer to the fixture, and each report leaves one entry in FEvents.
  std::unique_ptr<TUpdateManager> Make() {
    auto m = std::make_unique<TUpdateManager>(FHttp, FDispatcher);
    m->CheckingLink = "https://site.test:8443/modules/currentversion.xml";
    m->OnNewVersion = [this](const TVersionControlInfo& v) {
      FEvents.push_back("new " + std::to_string(v.Build) + "." + std::to_string(v.ReBuild) + " " +
                        v.Link);
    };
    m->OnNoUpdates = [this](TUpdateManager*) { FEvents.push_back("none"); };
    m->OnError = [this](TUpdateManager*, const std::string&) { FEvents.push_back("error"); };
    m->OnDownloadBegin = [this](TUpdateManager*, int64_t size) {
      FEvents.push_back("begin " + std::to_string(size));
    };
    m->OnDownloading = [this](TUpdateManager*, int64_t) { FEvents.push_back("work"); };
    m->OnDownloadEnd = [this](TUpdateManager*, const std::string& file) {
      FEvents.push_back("end " + file);
    };
    m->OnDownloadFileError = [this](TUpdateManager*, const std::string& message) {
      FEvents.push_back("fail " + message);
    };
    return m;
  }
  // Serves the main thread until the job has ended and its reports have run.
  void Settle(TUpdateManager& m) {
    // A job can count as ended while its report still waits in the queue. The first wait covers
    // the job; the second has a condition that is not met and just serves the queue for 50 ms. A
    // failed ASSERT here leaves this function but not the test that called it.
    ASSERT_TRUE(FDispatcher.WaitServing([&] { return !m.IsRunning(); }, 5s));
    FDispatcher.WaitServing([] { return false; }, 50ms);
  }

  TMainThreadDispatcher FDispatcher;
  std::shared_ptr<TFakeHttp> FHttp = std::make_shared<TFakeHttp>();
  std::vector<std::string> FEvents;
};

TEST_F(UpdateManager, OffersOnlyANewerVersion) {
  struct {
    std::string document;
    std::string expected;
  } cases[] = {
      {Document(2, 0, 1, 2), "new 1.2 https://site.test/setup.exe"},
      {Document(2, 0, 1, 1), "none"},
      {Document(2, 0, 0, 12), "none"},  // older, though its weighted sum is larger
      {Document(1, 9, 9, 9), "none"},
      {"<html>moved</html>", "error"},  // no version document: no "latest version" either
  };
  for (const auto& c : cases) {
    FEvents.clear();
    FHttp->Reply(200, c.document);
    auto m = Make();
    ASSERT_TRUE(m->CheckVersion(kCurrent));
    Settle(*m);
    EXPECT_EQ(FEvents, std::vector<std::string>{c.expected}) << c.document;
  }
  // The fake is shared by all the rows, so the first entry belongs to the first check. Its address
  // has been taken apart: the port stays with the host, and https shows as Secure.
  const auto requests = FHttp->Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Host, "site.test:8443");
  EXPECT_EQ(requests[0].Path, "/modules/currentversion.xml");
  EXPECT_TRUE(requests[0].Secure);

  // Without a new-version callback a newer version reports as no update.
  FEvents.clear();
  FHttp->Reply(200, Document(3, 0, 0, 0));
  auto m = Make();
  m->OnNewVersion = nullptr;
  m->CheckVersion(kCurrent);
  Settle(*m);
  EXPECT_EQ(FEvents, std::vector<std::string>{"none"});
}

TEST_F(UpdateManager, FailuresAndUnsafeAddressesReportOneError) {
  // Four scripted failures, one for each turn of the loop: a server error, a TLS failure, and two
  // newer versions whose links are not https. The last two must report an error and not offer the
  // version.
  FHttp->Reply(500, "busy");
  FHttp->Push({TFakeHttp::TStep::sThrow, 12157, "", THttpErrorKind::hekTLS});
  FHttp->Reply(200, Document(3, 0, 0, 0, "http://site.test/setup.exe"));
  FHttp->Reply(200, Document(3, 0, 0, 0, "file:///C:/x.exe"));
  auto m = Make();
  for (int i = 0; i < 4; ++i) {
    // The same manager is used throughout, so this also shows that a failed check does not block
    // the next.
    ASSERT_TRUE(m->CheckVersion(kCurrent));
    Settle(*m);
  }
  m->CheckingLink = "http://site.test/modules/currentversion.xml";
  ASSERT_TRUE(m->CheckVersion(kCurrent));
  Settle(*m);
  EXPECT_EQ(FEvents, std::vector<std::string>(5, "error"));
  EXPECT_EQ(FHttp->Requests().size(), 4u);  // the http address was never asked
}

TEST_F(UpdateManager, DownloadReportsBeginProgressAndEndInOrder) {
  FHttp->Reply(200, "MZ");
  auto m = Make();
  ASSERT_TRUE(m->DownloadFile("https://site.test/setup.exe", "C:\\target\\setup.exe"));
  Settle(*m);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"begin 0", "end C:\\target\\setup.exe"}));
  const auto requests = FHttp->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].OutputFile, "C:\\target\\setup.exe");
  EXPECT_EQ(requests[0].Path, "/setup.exe");
  // A setup of any size: only a stalled transfer ends it, never a minute's deadline.
  EXPECT_EQ(requests[0].Deadline, THttpDeadline::hdProgress);

  FEvents.clear();
  FHttp->Reply(404, "gone");
  m->DownloadFile("https://site.test/setup.exe", "setup.exe");
  Settle(*m);
  // This download got as far as its request, so the begin report comes before the failure. The
  // plain http address below is refused earlier: a single failure, no begin, and still two
  // requests in all.
  EXPECT_EQ(FEvents,
            (std::vector<std::string>{"begin 0", "fail " + NetErrorStatus + " (HTTP error)"}));

  FEvents.clear();
  m->DownloadFile("http://site.test/setup.exe", "setup.exe");
  Settle(*m);
  ASSERT_EQ(FEvents.size(), 1u);
  // Finding "fail " at position 0 means that the entry starts with it; the rest of the message is
  // left open.
  EXPECT_EQ(FEvents[0].rfind("fail ", 0), 0u);
  EXPECT_EQ(FHttp->Requests().size(), 2u);
}

TEST_F(UpdateManager, OneJobAtATimeAndAReportMayStartTheNext) {
  FHttp->Push({TFakeHttp::TStep::sHangUntilAbort, 200, ""});
  auto m = Make();
  ASSERT_TRUE(m->DownloadFile("https://site.test/setup.exe", "setup.exe"));
  // Makes sure that the request is under way, so the two refusals below come from a running job.
  // They must return false without sending anything, which the request count confirms.
  FHttp->WaitStarted();
  EXPECT_TRUE(m->IsRunning());
  EXPECT_FALSE(m->CheckVersion(kCurrent));
  EXPECT_FALSE(m->DownloadFile("https://site.test/setup.exe", "setup.exe"));
  m->Stop();
  Settle(*m);
  // The main thread was not served between the start and the stop, so a begin report that was
  // still waiting has to be dropped as well.
  EXPECT_TRUE(FEvents.empty());
  EXPECT_EQ(FHttp->Requests().size(), 1u);

  // The check's report starts the download, as "update now" does from the report.
  FHttp->Reply(200, Document(2, 0, 1, 2));
  FHttp->Reply(200, "MZ");
  bool started = false;
  m->OnNewVersion = [&](const TVersionControlInfo& v) {
    // Runs inside the report of the check. DownloadFile returns true here only if the check no
    // longer counts as running by the time its report is delivered.
    started = m->DownloadFile(v.Link, "s.exe");
  };
  ASSERT_TRUE(m->CheckVersion(kCurrent));
  // Waits for the callback rather than for the job to end: between the check ending and its report
  // being served nothing runs, and a wait on IsRunning could return too early.
  ASSERT_TRUE(FDispatcher.WaitServing([&] { return started; }, 5s));
  Settle(*m);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"begin 0", "end s.exe"}));
}

TEST_F(UpdateManager, StopEndsAJobAtAnyStageWithoutAReport) {
  // Hanging before any reply (name resolution, connect), and answering after the stop.
  for (auto kind : {TFakeHttp::TStep::sHangUntilAbort, TFakeHttp::TStep::sAnswerOnAbort}) {
    // A new fake for each kind, stored in FHttp so that Make picks it up. The local pointer is the
    // same object.
    auto http = std::make_shared<TFakeHttp>();
    FHttp = http;
    http->Push({kind, 200, Document(3, 0, 0, 0)});
    auto m = Make();
    ASSERT_TRUE(m->CheckVersion(kCurrent));
    http->WaitStarted();
    m->Stop();
    Settle(*m);
    EXPECT_TRUE(FEvents.empty());
    // The next job is not aborted by the last stop.
    http->Reply(200, Document(2, 0, 1, 1));
    ASSERT_TRUE(m->CheckVersion(kCurrent));
    Settle(*m);
    EXPECT_EQ(FEvents, std::vector<std::string>{"none"});
    FEvents.clear();
  }
  // A stop after the job has reported, before the report ran, drops it too.
  FHttp->Reply(200, Document(3, 0, 0, 0));
  // The wait below sleeps without serving the dispatcher, so the report of the newer version stays
  // queued. Stop must cancel it there, and ProcessPending would deliver it if it did not.
  auto m = Make();
  m->CheckVersion(kCurrent);
  while (m->IsRunning()) std::this_thread::sleep_for(1ms);
  m->Stop();
  FDispatcher.ProcessPending();
  EXPECT_TRUE(FEvents.empty());
}

TEST_F(UpdateManager, DestroyedWhileAJobRunsEndsItAndReportsNothing) {
  FHttp->Push({TFakeHttp::TStep::sHangUntilAbort, 200, ""});
  auto m = Make();
  ASSERT_TRUE(m->CheckVersion(kCurrent));
  FHttp->WaitStarted();
  const auto start = std::chrono::steady_clock::now();
  // The destructor has to abort the hanging request itself, as nothing else in this test ends it.
  // The limit of two seconds tells an abort from a long wait.
  m.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  // Gives a leftover report the chance to run. It would belong to a manager that is gone, so both
  // the event list and the queue must be empty.
  FDispatcher.WaitServing([] { return false; }, 50ms);
  EXPECT_TRUE(FEvents.empty());
  EXPECT_FALSE(FDispatcher.HasPending());
}

}  // namespace
}  // namespace qv
