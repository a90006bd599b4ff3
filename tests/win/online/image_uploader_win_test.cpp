#include "online/image_uploader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/message_texts.h"
#include "online/upload_replies.h"
#include "online/upload_session.h"
#include "tests/support/fixtures_dir.h"
#include "tests/support/test_paths.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

class ImageUploaderWin : public TUploadServerSuite {
 protected:
  std::unique_ptr<TImageUploader> Make(TImageUploader::TWaitFunction wait = {}) {
    auto http = std::make_shared<THttpClientWin>(kUserAgent);
    auto uploader = std::make_unique<TImageUploader>(
        http, TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()}, FDispatcher,
        std::move(wait));
    uploader->ClientID = Server.ClientID;
    uploader->ImageGUID = "image/png";
    return uploader;
  }
  static std::string Png() { return FixturesDir() + "online/upload.png"; }
  TMainThreadDispatcher FDispatcher;
};

TEST_F(ImageUploaderWin, UploadRegisterAndDelete) {
  auto uploader = Make();
  const auto upload = uploader->UploadImage(Png());
  ASSERT_TRUE(upload);
  EXPECT_TRUE(upload->Success);
  EXPECT_EQ(upload->Size, int(std::filesystem::file_size(Png())));
  const auto site = uploader->PostSite(*upload);
  ASSERT_TRUE(site);
  EXPECT_TRUE(site->Success);
  EXPECT_EQ(GetTagValue("link", site->ResponseData),
            "https://" + Server.Host() + "/v/" + upload->Id);
  std::string state = Control("GET", "/state");
  EXPECT_NE(state.find("\"name\": \"upload.png\""), std::string::npos) << state;  // base name
  EXPECT_NE(state.find("\"" + upload->DeleteHash + "\": {\"id\": \"" + upload->Id + "\""),
            std::string::npos)
      << state;

  const auto deleted = uploader->DeleteImage(upload->DeleteHash);
  ASSERT_TRUE(deleted);
  EXPECT_TRUE(deleted->Success);
  EXPECT_EQ(Control("GET", "/state").find("\"" + upload->DeleteHash + "\": {"), std::string::npos);
  // Deleting again: the host says 404, and that is a failure with its status.
  EXPECT_THROW(uploader->DeleteImage(upload->DeleteHash), EUploadError);
  EXPECT_EQ(uploader->GetResponseCode(), 404);
}

TEST_F(ImageUploaderWin, ServiceFailuresGiveTheirCodesThenTheNextAttemptWorks) {
  Control("POST", "/script",
          "upload http500\nupload status500\nupload status400\nupload garbage\nupload cut\n");
  auto uploader = Make();
  const struct {
    int code;
    std::string message;
  } expected[] = {{500, ""},
                  {500, "Service busy"},
                  {400, "The image was refused"},
                  {0, NetInvalidReply},
                  {0, ""}};  // the last one: the connection closed in the middle of the body
  for (const auto& e : expected) {
    EXPECT_THROW(uploader->UploadImage(Png()), EUploadError);
    EXPECT_EQ(uploader->GetResponseCode(), e.code);
    if (!e.message.empty()) {
      EXPECT_EQ(uploader->GetLastErrorMessage(), e.message);
    }
  }
  EXPECT_TRUE(uploader->UploadImage(Png()));
}

// A server that streams without end gets a clear refusal, not the process's memory;
// and nothing of its text reaches the caller.
TEST_F(ImageUploaderWin, EndlessRepliesAreRefused) {
  Control("POST", "/script", "upload endless\nsite endless\n");
  auto uploader = Make();
  EXPECT_THROW(uploader->UploadImage(Png()), EUploadError);
  EXPECT_EQ(uploader->GetLastErrorKind(), THttpErrorKind::hekTooLarge);
  EXPECT_EQ(uploader->GetLastErrorMessage(), NetInvalidReply);
  const auto upload = uploader->UploadImage(Png());
  ASSERT_TRUE(upload);
  EXPECT_THROW(uploader->PostSite(*upload), EUploadError);
  EXPECT_EQ(uploader->GetLastErrorKind(), THttpErrorKind::hekTooLarge);
  EXPECT_LT(uploader->GetLastErrorMessage().size(), 200u);
}

TEST_F(ImageUploaderWin, ANeverAnsweringServerIsCancelledWithoutAHang) {
  Control("POST", "/script", "upload hang\n");
  std::function<void()> onWait;
  auto uploader = Make([&](const std::function<bool()>& done) {
    if (auto f = std::exchange(onWait, nullptr)) f();
    FDispatcher.WaitServing(done);
  });
  const auto start = std::chrono::steady_clock::now();
  onWait = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the request is out
    uploader->CancelPost();
  };
  EXPECT_FALSE(uploader->UploadImage(Png()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  uploader.reset();  // and destroying it does not wait either
}

// A redirect to another host is refused before anything reaches it (the delete's
// Client-ID above all), and is no success; within the same host it is followed.
TEST_F(ImageUploaderWin, RedirectsElsewhereAreRefusedAndNothingReachesTheOtherHost) {
  auto uploader = Make();
  const auto upload = uploader->UploadImage(Png());
  ASSERT_TRUE(upload);
  const struct {
    const char* Script;
    THttpErrorKind Kind;
  } refused[] = {{"delete redirect307\n", THttpErrorKind::hekRedirect},
                 {"delete redirect302\n", THttpErrorKind::hekRedirect},
                 {"delete redirect308\n", THttpErrorKind::hekRedirect},
                 {"delete nolocation\n", THttpErrorKind::hekInvalid}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.Script);
    Control("POST", "/script", r.Script);
    EXPECT_THROW(uploader->DeleteImage(upload->DeleteHash), EUploadError);
    EXPECT_EQ(uploader->GetLastErrorKind(), r.Kind);
  }
  Control("POST", "/script", "upload redirect307\nsite redirect307\n");
  EXPECT_THROW(uploader->UploadImage(Png()), EUploadError);
  EXPECT_EQ(uploader->GetLastErrorKind(), THttpErrorKind::hekRedirect);
  EXPECT_THROW(uploader->PostSite(*upload), EUploadError);
  EXPECT_EQ(uploader->GetLastErrorKind(), THttpErrorKind::hekRedirect);
  EXPECT_EQ(Control("GET", "/elsewhere-state"), "{\"elsewhere\": []}");
  EXPECT_NE(Control("GET", "/state").find("\"" + upload->DeleteHash + "\": {"), std::string::npos)
      << "the image is gone";

  const auto second = uploader->UploadImage(Png());
  ASSERT_TRUE(second);
  for (const auto& [script, hash] : {std::pair{"delete redirecthere307\n", upload->DeleteHash},
                                     std::pair{"delete redirectpath301\n", second->DeleteHash}}) {
    SCOPED_TRACE(script);
    Control("POST", "/script", script);
    const auto deleted = uploader->DeleteImage(hash);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(deleted->Success);
    EXPECT_EQ(Control("GET", "/state").find("\"" + hash + "\": {"), std::string::npos);
  }
}

// Only the host's word counts as a deletion: a 200 that says otherwise, or says
// nothing readable, completes without success and with what came back.
TEST_F(ImageUploaderWin, ADeleteTheHostDidNotConfirmIsNoSuccess) {
  auto uploader = Make();
  const auto upload = uploader->UploadImage(Png());
  ASSERT_TRUE(upload);
  for (const char* script : {"delete unconfirmed\n", "delete noise200\n"}) {
    SCOPED_TRACE(script);
    Control("POST", "/script", script);
    const auto deleted = uploader->DeleteImage(upload->DeleteHash);
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(deleted->Success);
    EXPECT_EQ(deleted->ResponseCode, 200);
  }
  EXPECT_EQ(uploader->DeleteImage(upload->DeleteHash)->Success, true);
}

// A server that sends its status line and then a byte now and then ends at the
// reply's deadline (made short here), with the plain reason.
TEST_F(ImageUploaderWin, ATrickledReplyEndsAtItsDeadline) {
  auto http = std::make_shared<THttpClientWin>(kUserAgent);
  http->SetDeadlines(1500, 1500);
  TImageUploader uploader(http, TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()},
                          FDispatcher);
  uploader.ClientID = Server.ClientID;
  Control("POST", "/script", "upload trickle\nsite trickle\ndelete trickle\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(uploader.UploadImage(Png()), EUploadError);
  EXPECT_EQ(uploader.GetLastErrorKind(), THttpErrorKind::hekTimeout);
  EXPECT_EQ(uploader.GetLastErrorMessage().rfind(NetTimeout, 0), 0u)
      << uploader.GetLastErrorMessage();
  TResponseUploadImage uploaded;
  uploaded.Id = "abcd1234";
  uploaded.DeleteHash = "0123456789abcdef";
  EXPECT_THROW(uploader.PostSite(uploaded), EUploadError);
  EXPECT_EQ(uploader.GetLastErrorKind(), THttpErrorKind::hekTimeout);
  EXPECT_THROW(uploader.DeleteImage(uploaded.DeleteHash), EUploadError);
  EXPECT_EQ(uploader.GetLastErrorKind(), THttpErrorKind::hekTimeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// On a slow link (the host reads 48 KB/s) a picture whose body needs several times the
// reply's deadline to leave is uploaded once and linked; a delete the host never
// answers ends by the deadline as a time-out, told with the no-answer sentence.
TEST_F(ImageUploaderWin, ASlowLinkUploadsOnceAndAnUnansweredDeleteEndsByTheDeadline) {
  auto http = std::make_shared<THttpClientWin>(kUserAgent);
  http->SetTimeouts(2000, 2000, 2000, 1000);
  http->SetDeadlines(1000, 1000);
  TImageUploader uploader(http, TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()},
                          FDispatcher);
  uploader.ClientID = Server.ClientID;
  const TTempFolder folder;
  const std::string picture = folder.File("shot.png");
  std::ofstream(PathFromUtf8(picture), std::ios::binary) << std::string(192 << 10, 'P');
  Control("POST", "/script", "upload throttle49152\n");
  TUploadSession session(uploader, {});
  EXPECT_EQ(session.StartUploadImage(picture), TUploadSession::TResult::urLinked);
  const std::string state = Control("GET", "/state");
  EXPECT_NE(state.find("\"attempts\": {\"upload\": 1, \"site\": 1"), std::string::npos) << state;

  Control("POST", "/script", "delete hang\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(uploader.DeleteImage(session.ResponseUpload().DeleteHash), EUploadError);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(uploader.GetLastErrorKind(), THttpErrorKind::hekTimeout);
  EXPECT_EQ(uploader.GetLastErrorMessage(), NetTimeout + " (12002)");
}

// A host that keeps the image and answers late is waited for: one copy, linked. One
// that keeps it and never answers gets it once, and the user is told it may be online.
TEST_F(ImageUploaderWin, AnImageTheHostKeptIsSentOnceWhetherItAnswersLateOrNever) {
  auto http = std::make_shared<THttpClientWin>(kUserAgent);
  http->SetTimeouts(2000, 2000, 2000, 500);
  http->SetDeadlines(3000, 3000);
  http->SetSlowLinkRate(1 << 20);
  TImageUploader uploader(http, TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()},
                          FDispatcher);
  uploader.ClientID = Server.ClientID;
  Control("POST", "/script", "upload storelate2\n");
  TUploadSession late(uploader, {});
  EXPECT_EQ(late.StartUploadImage(Png()), TUploadSession::TResult::urLinked);
  std::string state = Control("GET", "/state");
  EXPECT_NE(state.find("\"uploads\": 1,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"attempts\": {\"upload\": 1, \"site\": 1"), std::string::npos) << state;

  Control("POST", "/reset");
  http->SetDeadlines(1000, 1000);
  Control("POST", "/script", "upload storehang\nupload storehang\nupload storehang\n");
  std::string told;
  TUploadSessionEvents events;
  events.OnFinalError = [&](const std::string& message, bool) { told = message; };
  TUploadSession never(uploader, events);
  EXPECT_EQ(never.StartUploadImage(Png()), TUploadSession::TResult::urFailed);
  EXPECT_EQ(told, NetTimeout + " (12002)");
  EXPECT_EQ(never.UploadFate(), UploadMayBeOnline);
  state = Control("GET", "/state");
  EXPECT_NE(state.find("\"uploads\": 1,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"attempts\": {\"upload\": 1, \"site\": 0"), std::string::npos) << state;
}

TEST_F(ImageUploaderWin, NoServiceSetIsSaidSo) {
  TImageUploader uploader(std::make_shared<THttpClientWin>(kUserAgent), {"", "", Server.Host()},
                          FDispatcher);
  EXPECT_THROW(uploader.UploadImage(Png()), EUploadError);
  EXPECT_EQ(uploader.GetLastErrorMessage(), "No upload service is set");
  TResponseUploadImage uploaded;
  uploaded.Id = "abcd1234";
  uploaded.DeleteHash = "0123456789abcdef";
  EXPECT_THROW(uploader.PostSite(uploaded), EUploadError);
  EXPECT_EQ(uploader.GetLastErrorMessage(), "No upload service is set");
}

TEST_F(ImageUploaderWin, UntrustedServerFailsAsTLS) {
  auto http = std::make_shared<THttpClientWin>(kUserAgent);
  TImageUploader uploader(http, {Server.RogueHost(), Server.RogueHost(), Server.RogueHost()},
                          FDispatcher);
  EXPECT_THROW(uploader.UploadImage(Png()), EUploadError);
  EXPECT_EQ(uploader.GetLastErrorKind(), THttpErrorKind::hekTLS);
  EXPECT_EQ(uploader.GetResponseCode(), 0);
  // Refused during the handshake: not one request reached the server.
  EXPECT_EQ(Control("GET", "/rogue-state"), "{\"requests\": 0, \"uploads\": 0}");
}

}  // namespace
}  // namespace qv::test
