/*
 * Drives TImageUploader, and its worker TThreadImageUploader, against the scripted client.
 * Uploads, site posts and deletes return their outcome to the caller, while GetURL returns at once
 * and reports through a callback. Results and progress travel from the worker through the
 * dispatcher's queue, so a test has to serve that queue, by WaitServing or ProcessPending, before
 * it looks at what was reported. The later tests cancel or destroy the uploader at different
 * points of that path and expect no stale report and no hang.
 */
#include "online/image_uploader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "app/message_texts.h"
#include "tests/native/online/fake_http.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using test::TFakeHttp;

// The port in the first host shows that a host setting reaches the request unchanged.
const TUploadEndpoints kEndpoints{"up.test:8443", "site.test", "api.test"};
const char* kUploadOkWithSize =
    "<data status=\"200\"><id>aB3dE5f</id><deletehash>Xy12Zz</deletehash>"
    "<link>https://i.test/aB3dE5f.png</link><size>3</size><width>2</width><height>1</height>"
    "</data>";

// The dispatcher and the fake client live in the fixture, so they outlive the uploader that each
// test holds as a local. FFile is built from FFolder and must stay declared after it.
class ImageUploader : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(FFile, std::ios::binary) << "PNG"; }
  // Without a wait function the uploader gets an empty one and uses its own way of waiting. The
  // client id is set here because DeleteImage checks it before sending.
  std::unique_ptr<TImageUploader> Make(TImageUploader::TWaitFunction wait = {}) {
    auto uploader =
        std::make_unique<TImageUploader>(FHttp, kEndpoints, FDispatcher, std::move(wait));
    uploader->ClientID = "0123456789abcde";
    return uploader;
  }
  TMainThreadDispatcher FDispatcher;
  std::shared_ptr<TFakeHttp> FHttp = std::make_shared<TFakeHttp>();
  test::TTempFolder FFolder;
  std::filesystem::path FFile = FFolder.Path() / "shot.png";
};

TEST_F(ImageUploader, UploadSendsTheFileAndForwardsProgress) {
  FHttp->Reply(200, kUploadOkWithSize);
  auto uploader = Make();
  std::vector<std::string> progress;
  uploader->OnUploadBegin = [&](TWorkMode mode, int64_t) {
    progress.push_back(mode == TWorkMode::wmWrite ? "begin write" : "begin read");
  };
  uploader->OnUploading = [&](TWorkMode, int64_t) { progress.push_back("work"); };
  const auto r = uploader->UploadImage(FFile.string());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Id, "aB3dE5f");
  EXPECT_EQ(r->ImageLink, "https://i.test/aB3dE5f.png");
  // Serves the reports that may still be queued after UploadImage has returned; without it the
  // list could be compared too early.
  FDispatcher.ProcessPending();
  // The fake reports no work for the read, so "begin read" is the last entry.
  EXPECT_EQ(progress, (std::vector<std::string>{"begin write", "work", "begin read"}));
  const auto requests = FHttp->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Host, "up.test:8443");
  EXPECT_EQ(requests[0].Path, kUploadPath);
  EXPECT_TRUE(requests[0].Headers.empty());  // the client id is not the upload's business
  // The part carries the file's name without its folder, the type image/png and the three bytes
  // written by SetUp.
  EXPECT_NE(requests[0].Body.find("name=\"image\"; filename=\"" + FFile.filename().string() +
                                  "\"\r\nContent-Type: image/png\r\n\r\nPNG\r\n"),
            std::string::npos);
}

TEST_F(ImageUploader, FailuresGiveMessageAndCode) {
  // The code comes from the document when HTTP says 200: status="500" gives 500, and a document
  // without a status gives 0 and the invalid reply text. With HTTP 201 the code stays 201 although
  // the document says 400. The kind is set only when the client itself threw; a TLS failure has no
  // HTTP answer, so its code is 0 and 12157 appears only in the message.
  struct {
    TFakeHttp::TStep step;
    std::string message;
    int code;
    std::optional<THttpErrorKind> kind;
  } cases[] = {
      {{TFakeHttp::TStep::sReply, 200, "<d status=\"500\"><error>Full</error></d>"},
       "Full",
       500,
       std::nullopt},
      {{TFakeHttp::TStep::sReply, 200, "<d><error>x</error></d>"},
       NetInvalidReply,
       0,
       std::nullopt},
      {{TFakeHttp::TStep::sReply, 500, "oops"},
       NetErrorStatus + " (HTTP error)",
       500,
       THttpErrorKind::hekStatus},
      {{TFakeHttp::TStep::sReply, 201, "<d status=\"400\"><error>e</error></d>"},
       "e",
       201,
       std::nullopt},
      {{TFakeHttp::TStep::sThrow, 12157, "", THttpErrorKind::hekTLS},
       NetCertificateRefused + " (12157)",
       0,
       THttpErrorKind::hekTLS},
  };
  // One uploader serves all rows on purpose: the 201 row expects no kind right after the 500 row
  // set hekStatus, so the last error must be reset for each call.
  auto uploader = Make();
  for (const auto& c : cases) {
    FHttp->Push(c.step);
    try {
      uploader->UploadImageData("GIF89a");
      // Reached only if the upload did not throw, which would otherwise let the row pass
      // unchecked.
      ADD_FAILURE() << c.message;
    } catch (const EUploadError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(uploader->GetLastErrorMessage(), c.message);
      EXPECT_EQ(uploader->GetResponseCode(), c.code) << c.message;
      EXPECT_EQ(uploader->GetLastErrorKind(), c.kind) << c.message;
    }
  }
}

TEST_F(ImageUploader, PostSiteSendsTheFieldsInOrderWithoutProgress) {
  auto uploader = Make();
  int progress = 0;
  uploader->OnUploadBegin = [&](TWorkMode, int64_t) { ++progress; };
  uploader->OnUploading = [&](TWorkMode, int64_t) { ++progress; };
  TResponseUploadImage request;
  request.Id = "aB3dE5f";
  request.DeleteHash = "Xy12Zz";
  request.ImageLink = "https://i.test/a.png";
  request.Size = 3;
  // A user of blanks only is left out of the form; any other is added as the last field, as the
  // two expected name lists show.
  for (const char* user : {"  ", "ayse"}) {
    request.User = user;
    FHttp->Reply(200, "<link>https://site.test/a</link>");
    const auto r = uploader->PostSite(request);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Success);
    EXPECT_EQ(r->ResponseData, "<link>https://site.test/a</link>");
  }
  // Progress would arrive through the queue, so a count of 0 means something only after the queue
  // has been served.
  FDispatcher.ProcessPending();
  EXPECT_EQ(progress, 0);
  const auto requests = FHttp->Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Collects the field names in the order they were sent. The 6 is the length of name=" so for
  // name="id" the text up to the closing quote is id, and the result grows by "id,".
  auto names = [](const std::string& body) {
    std::string out;
    for (size_t at = body.find("name=\""); at != std::string::npos;
         at = body.find("name=\"", at + 1))
      out += body.substr(at + 6, body.find('"', at + 6) - at - 6) + ",";
    return out;
  };
  EXPECT_EQ(requests[0].Host, "site.test");
  EXPECT_EQ(requests[0].Path, kPostSitePath);
  EXPECT_EQ(names(requests[0].Body), "id,deletehash,link,size,width,height,");
  EXPECT_EQ(names(requests[1].Body), "id,deletehash,link,size,width,height,user,");
  // A status other than 200 is no success (the caller decides what that means).
  FHttp->Reply(202, "");
  // The call still returns a response, so Success has to be read as well as the optional.
  EXPECT_FALSE(uploader->PostSite(request)->Success);
}

TEST_F(ImageUploader, DeleteValidatesHashAndClientIdBeforeSending) {
  auto uploader = Make();
  FHttp->Reply(200, "{\"success\":true}");
  const auto r = uploader->DeleteImage("Xy12Zz");
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Success);
  auto requests = FHttp->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "DELETE");
  EXPECT_EQ(requests[0].Host, "api.test");
  // The hash becomes part of the path, which is why it is checked before a request is built.
  EXPECT_EQ(requests[0].Path, "/3/image/Xy12Zz");
  ASSERT_EQ(requests[0].Headers.size(), 1u);
  EXPECT_EQ(requests[0].Headers[0].first, "Authorization");
  EXPECT_EQ(requests[0].Headers[0].second, "Client-ID 0123456789abcde");

  // A slash, dots or a question mark in the hash would change which address is asked, so the call
  // throws instead of sending.
  EXPECT_THROW(uploader->DeleteImage("../x?y"), EUploadError);
  // A line break in the id would begin a second header. The call must throw, and its message must
  // not repeat the id.
  uploader->ClientID = "0123456789abcde\r\nX-Evil: 1";
  EXPECT_THROW(uploader->DeleteImage("Xy12Zz"), EUploadError);
  EXPECT_EQ(uploader->GetLastErrorMessage().find("0123456789abcde"), std::string::npos);
  EXPECT_EQ(FHttp->Requests().size(), 1u);  // neither went out

  uploader->ClientID = "0123456789abcde";
  FHttp->Reply(404, "gone");
  // An HTTP error throws here; the code stays readable afterwards, which lets a caller tell a
  // missing image from other failures.
  EXPECT_THROW(uploader->DeleteImage("Xy12Zz"), EUploadError);
  EXPECT_EQ(uploader->GetResponseCode(), 404);
}

TEST_F(ImageUploader, GetURLReportsTheVersionDocumentWithoutBlocking) {
  FHttp->Reply(200,
               "<version><major>2</major><minor>1</minor><build>x</build><rebuild>70000</rebuild>"
               "<link>https://site.test/setup.exe</link></version>");
  auto uploader = Make();
  std::optional<TResponseGetURL> got;
  uploader->OnCompletlyGetURL = [&](const TResponseGetURL& r) { got = r; };
  uploader->GetURL("https://site.test:444/modules/currentversion.xml");
  EXPECT_TRUE(uploader->Busy());  // returned before the answer
  // Busy ends only once the queued answer has been served, so got is filled when this returns.
  FDispatcher.WaitServing([&] { return !uploader->Busy(); });
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->Success);
  EXPECT_EQ(got->ResponseCode, 200);
  // Not a number, or not a word: 0.
  EXPECT_EQ((std::vector<int>{got->Major, got->Minor, got->Build, got->ReBuild}),
            (std::vector<int>{2, 1, 0, 0}));
  EXPECT_EQ(got->Link, "https://site.test/setup.exe");
  const auto requests = FHttp->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "GET");
  // The port stays with the host, and the rest of the address becomes the path.
  EXPECT_EQ(requests[0].Host, "site.test:444");
  EXPECT_EQ(requests[0].Path, "/modules/currentversion.xml");
  EXPECT_TRUE(requests[0].Secure);

  // Only https to a host a setting could name; anything else fails before it is sent.
  int errors = 0;
  uploader->OnError = [&] { ++errors; };
  for (const char* url : {"http://site.test/v.xml", "https://user@site.test/v.xml",
                          "https://site.test/v.xml\r\nX: y", "file:///C:/v.xml"}) {
    uploader->GetURL(url);
    // Each address has to end before the next begins; even one refused without a request reports
    // through OnError.
    FDispatcher.WaitServing([&] { return !uploader->Busy(); });
  }
  EXPECT_EQ(errors, 4);
  EXPECT_EQ(uploader->GetLastErrorMessage(), "Invalid URL");
  // The count is what proves that nothing was sent: with no step left the fake would fail a
  // request too, and OnError would run just the same.
  EXPECT_EQ(FHttp->Requests().size(), 1u);
}

TEST_F(ImageUploader, CancelOnIdleReturnsAtOnce) {
  auto uploader = Make();
  // With no operation running there is nothing to wait for; a cancel that waited for an end would
  // hang here.
  uploader->CancelPost();
  EXPECT_FALSE(uploader->Busy());
}

// The wait hands control to `onWait` once, as a button press during the upload would.
TImageUploader::TWaitFunction WaitWith(TMainThreadDispatcher& dispatcher,
                                       std::function<void()>& onWait) {
  // Both are captured by reference, so a test can fill onWait after it has made the uploader, and
  // both must outlive it.
  return [&dispatcher, &onWait](const std::function<bool()>& done) {
    // onWait is emptied before it is called, so a second upload on the same uploader waits
    // normally.
    if (auto f = std::exchange(onWait, nullptr)) f();
    dispatcher.WaitServing(done);
  };
}

TEST_F(ImageUploader, CancelEndsEveryKindOfRunningRequest) {
  using TStep = TFakeHttp::TStep;
  // sHangUntilAbort ends with an exception, sAnswerOnAbort with a valid reply in spite of the
  // abort. The cancel must win in both cases.
  for (const auto kind : {TStep::sHangUntilAbort, TStep::sAnswerOnAbort}) {
    for (const bool waitForStart : {false, true}) {
      // A new fake for each round, because FStarted stays set and WaitStarted would return before
      // the next request runs.
      FHttp = std::make_shared<TFakeHttp>();
      FHttp->Push({kind, 200, kUploadOkWithSize});
      std::function<void()> onWait;
      auto uploader = Make(WaitWith(FDispatcher, onWait));
      bool cancelled = false;
      onWait = [&] {
        // Before the worker took the operation, or while the request runs.
        if (waitForStart) FHttp->WaitStarted();
        uploader->CancelPost();
        cancelled = true;
      };
      // A cancel gives an empty result, not an EUploadError, so callers can keep it apart from a
      // failure.
      EXPECT_FALSE(uploader->UploadImage(FFile.string())) << kind << waitForStart;
      EXPECT_TRUE(cancelled);
      EXPECT_FALSE(uploader->Busy());
      // The next call works normally.
      FHttp->Reply(200, kUploadOkWithSize);
      // The abort must have been reset by now, or the fake would throw hekAborted instead of
      // giving this reply.
      EXPECT_TRUE(uploader->UploadImage(FFile.string()));
    }
  }
}

TEST_F(ImageUploader, CancelAfterTheResultWasQueuedStillReturns) {
  FHttp->Reply(200, kUploadOkWithSize);
  std::function<void()> onWait;
  auto uploader = Make(WaitWith(FDispatcher, onWait));
  onWait = [&] {
    // The worker has finished and queued its result; the worker is idle.
    while (!FDispatcher.HasPending()) std::this_thread::yield();
    uploader->CancelPost();
  };
  // The reply was good, but the cancel came before it was served, so it is dropped.
  EXPECT_FALSE(uploader->UploadImage(FFile.string()));  // taken as a cancel
  EXPECT_FALSE(uploader->Busy());
}

TEST_F(ImageUploader, ACancelledGetURLReportsNothing) {
  FHttp->Reply(200, "<version><major>9</major></version>");
  auto uploader = Make();
  bool reported = false;
  uploader->OnCompletlyGetURL = [&](const TResponseGetURL&) { reported = true; };
  uploader->GetURL("https://site.test/v.xml");
  while (!FDispatcher.HasPending()) std::this_thread::yield();  // the result is queued
  // Cancelled while the result still sits in the queue; serving the queue afterwards must not
  // bring it to the callback.
  uploader->CancelPost();
  EXPECT_FALSE(uploader->Busy());
  FDispatcher.ProcessPending();
  EXPECT_FALSE(reported);
}

TEST_F(ImageUploader, DestroyDuringARequestEndsTheWorkerAndDropsItsReports) {
  FHttp->Push({TFakeHttp::TStep::sHangUntilAbort, 0, ""});
  int reports = 0;
  {
    // The inner block destroys the worker while its request hangs. Only an abort ends that step,
    // so the destructor has to abort the request and end the thread, or the test would never leave
    // the block.
    TThreadImageUploader worker(FHttp, kEndpoints, FDispatcher);
    worker.OnErrorOperation = [&](const TUploadFailure&) { ++reports; };
    worker.OnDisconnected = [&] { ++reports; };
    worker.Start();
    worker.UploadImageData("x", "", "image/png");
    FHttp->WaitStarted();
  }
  // Serves whatever the worker queued before it ended; its callbacks must not run once it is gone.
  FDispatcher.ProcessPending();
  EXPECT_EQ(reports, 0);

  // The same for the client: its worker ends with it, even with a result still queued.
  FHttp->Reply(200, kUploadOkWithSize);
  auto uploader = Make();
  EXPECT_TRUE(uploader->UploadImageData("x"));
  // Destroyed before the queue is served: a leftover entry must not reach the uploader that no
  // longer exists.
  uploader.reset();
  FDispatcher.ProcessPending();
}

}  // namespace
}  // namespace qv
