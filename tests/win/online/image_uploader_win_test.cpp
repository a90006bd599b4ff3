#include "online/image_uploader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "online/upload_replies.h"
#include "tests/support/fixtures_dir.h"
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
    const char* message;
  } expected[] = {{500, ""},
                  {500, "Service busy"},
                  {400, "The image was refused"},
                  {0, "Parse Error"},
                  {0, ""}};  // the last one: the connection closed in the middle of the body
  for (const auto& e : expected) {
    EXPECT_THROW(uploader->UploadImage(Png()), EUploadError);
    EXPECT_EQ(uploader->GetResponseCode(), e.code);
    if (*e.message) {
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
  EXPECT_NE(uploader->GetLastErrorMessage().find("larger than"), std::string::npos)
      << uploader->GetLastErrorMessage();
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
