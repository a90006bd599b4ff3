/*
 * Drives a silent upload against a scripted HTTP fake and checks how each run ends. A run sends
 * the image, then posts it to the site for a link, and hands link and delete hash to a callback
 * that stands in for the history. Each of the two stages has four attempts of its own, and a
 * cancel must leave nothing posted or stored. The remaining tests check plain functions: the
 * layout of the result row, and the image format read from the first bytes of a stream.
 */
#include "online/silent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/message_texts.h"
#include "online/thread_image_uploader.h"
#include "tests/native/online/fake_http.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

using test::TFakeHttp;
using TStep = TFakeHttp::TStep;
using TEnd = TSilentUpload::TEnd;
using test::kSiteOk;
using test::kUploadOk;

class SilentUpload : public ::testing::Test {
 protected:
  // The content does not matter to these tests: the replies are scripted beforehand, and just the
  // request paths are looked at.
  void SetUp() override { std::ofstream(FFile, std::ios::binary) << "PNG"; }
  // Compares whole paths, so the request that deletes an image again is not counted as an upload.
  // It asks the fake that FHttp points to at that moment, which matters where a test replaces it.
  int Count(const std::string& path) {
    int n = 0;
    for (const auto& r : FHttp->Requests()) n += r.Path == path;
    return n;
  }
  // Declared in order of use: the uploader takes the fake and the dispatcher, and the upload takes
  // the uploader. Destruction runs the other way, so nothing outlives what it refers to.
  TMainThreadDispatcher FDispatcher;
  std::shared_ptr<TFakeHttp> FHttp = std::make_shared<TFakeHttp>();
  TImageUploader FUploader{FHttp, {"up.test", "site.test", "api.test"}, FDispatcher};
  std::string FHistory;
  TSilentUpload FUpload{FUploader, [this](const std::string& link, const std::string& hash) {
                          FHistory += link + " " + hash + ";";
                        }};
  test::TTempFolder FFolder;
  std::filesystem::path FFile = FFolder.Path() / "Tmp_Qvarlix_1.png";
};

TEST_F(SilentUpload, AttemptsEndsAndWhatIsStored) {
  // The HTTP status is 200 and the failure is in the body. The upload has to read the status
  // attribute there: 500 is tried again, while 400 in a later row ends the run at once.
  const TStep upload500{TStep::sReply, 200, "<d status=\"500\"><error>Down</error></d>"};
  const TStep site500{TStep::sReply, 500, ""};
  const TStep uploadOk{TStep::sReply, 200, kUploadOk};
  const TStep siteOk{TStep::sReply, 200, kSiteOk};
  // A successful status with an empty link. Four of these use up the attempts to post, after which
  // the image is deleted again and the text for the user says so.
  const TStep noLink{TStep::sReply, 200, "<data><link></link></data>"};
  struct {
    const char* Name;
    std::vector<TStep> Steps;
    TEnd End;
    int Uploads, Posts;
    std::string History, Link, Message, Box;
  } cases[] = {
      {"500 on every attempt: four, then out of service",
       {upload500, upload500, upload500, upload500},
       TEnd::seOutOfService,
       4,
       0,
       "",
       "",
       "Down",
       OutOfService},
      {"a refusal at once: its text, no retry",
       {{TStep::sReply, 200, "<d status=\"400\"><error>Too big</error></d>"}, uploadOk},
       TEnd::seRefused,
       1,
       0,
       "",
       "",
       "Too big",
       UploadRefused + "\r\nToo big"},
      {"a file too large: said alone, with no \"try again later\"",
       {{TStep::sReply, 413, ""}},
       TEnd::seRefused,
       1,
       0,
       "",
       "",
       NetFileTooLarge + " (HTTP error)",
       NetFileTooLarge + " (HTTP error)"},
      {"the post fails twice: the image once, the post three times",
       {uploadOk, site500, {TStep::sThrow, 12029, ""}, siteOk},
       TEnd::seLinked,
       1,
       3,
       "https://site.test/v/aB3dE5f Xy12Zz;",
       "https://site.test/v/aB3dE5f",
       "",
       ""},
      {"a 200 post without a link is a failed attempt; the image is deleted again",
       {uploadOk, noLink, noLink, noLink, noLink, {TStep::sReply, 200, "{\"success\":true}"}},
       TEnd::seFailed,
       1,
       4,
       "",
       "",
       NoLinkInReply,
       ErrorUploadMsg + "\r\n" + NoLinkInReply + "\r\n" + UploadWithdrawn},
      {"an empty link, then a good one",
       {uploadOk, noLink, siteOk},
       TEnd::seLinked,
       1,
       2,
       "https://site.test/v/aB3dE5f Xy12Zz;",
       "https://site.test/v/aB3dE5f",
       "",
       ""},
      {"network failures on every attempt",
       {{TStep::sThrow, 12029, ""},
        {TStep::sThrow, 12029, ""},
        {TStep::sThrow, 12029, ""},
        {TStep::sThrow, 12029, ""}},
       TEnd::seFailed,
       4,
       0,
       "",
       "",
       NetConnectionFailed + " (12029)",
       ErrorUploadMsg + "\r\n" + NetConnectionFailed + " (12029)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every row gets its own fake and uploader. Counts then start from zero, and a step that a row
    // leaves unused, like the good reply after the refusal, cannot answer the next row's request.
    // The fixture's own uploader still holds the earlier fake, so it cannot serve here.
    FHttp = std::make_shared<TFakeHttp>();
    TImageUploader uploader{FHttp, {"up.test", "site.test", "api.test"}, FDispatcher};
    uploader.ClientID = "0123456789abcde";
    FHistory.clear();
    TSilentUpload upload(uploader, [this](const std::string& link, const std::string& hash) {
      FHistory += link + " " + hash + ";";
    });
    for (const TStep& step : c.Steps) FHttp->Push(step);
    EXPECT_EQ(upload.Run(FFile.string()), c.End);
    EXPECT_EQ(Count(kUploadPath), c.Uploads);
    EXPECT_EQ(Count(kPostSitePath), c.Posts);
    EXPECT_EQ(FHistory, c.History);
    EXPECT_EQ(upload.LinkUrl(), c.Link);
    EXPECT_EQ(upload.Message(), c.Message);
    // Rows that end with a link have no failure text to compare and leave Box empty.
    if (!c.Box.empty()) {
      EXPECT_EQ(upload.FailureText(), c.Box);
    }
  }
}

// A cancel during the image upload: nothing is posted, stored or shown.
TEST_F(SilentUpload, CancelStoresNothing) {
  FHttp->Push({TStep::sHangUntilAbort, 0, ""});
  // Scripted although it should not be used: if a post were made after the cancel, it would
  // succeed and show up in the count and the history.
  FHttp->Reply(200, kSiteOk);
  // Queued before Run, and carried out by the dispatcher while Run waits. WaitStarted holds the
  // cancel back until the request is under way; otherwise it might come before there is anything
  // to abort.
  FDispatcher.Queue(this, [&] {
    FHttp->WaitStarted();
    FUpload.Cancel();
  });
  EXPECT_EQ(FUpload.Run(FFile.string()), TEnd::seCancelled);
  EXPECT_EQ(Count(kPostSitePath), 0);
  EXPECT_EQ(FHistory, "");
  EXPECT_EQ(FUpload.Message(), "");
}

// The reply of the image arrives, but the stop came first: the old (or this) reply is
// never registered.
TEST_F(SilentUpload, CancelAsTheUploadReplyArrivesPostsNothing) {
  // Unlike the hanging step, this one delivers a good upload reply once it is aborted. The run
  // must heed the cancel rather than the reply and go no further.
  FHttp->Push({TStep::sAnswerOnAbort, 200, kUploadOk});
  FHttp->Reply(200, kSiteOk);
  FDispatcher.Queue(this, [&] {
    FHttp->WaitStarted();
    FUpload.Cancel();
  });
  EXPECT_EQ(FUpload.Run(FFile.string()), TEnd::seCancelled);
  EXPECT_EQ(Count(kPostSitePath), 0);
  EXPECT_EQ(FHistory, "");
}

// A second capture after a linked one starts afresh: its own image goes up.
TEST_F(SilentUpload, EachRunUploadsItsOwnImage) {
  FHttp->Reply(200, kUploadOk);
  FHttp->Reply(200, kSiteOk);
  ASSERT_EQ(FUpload.Run(FFile.string()), TEnd::seLinked);
  FHttp->Reply(200, "<d status=\"500\"><error>Down</error></d>");
  FHttp->Reply(200, "<d status=\"500\"><error>Down</error></d>");
  FHttp->Reply(200, "<d status=\"500\"><error>Down</error></d>");
  FHttp->Reply(200, "<d status=\"500\"><error>Down</error></d>");
  // Four failed uploads on top of the first run's one give the five counted below, while the posts
  // stay at one. The link of the first run must be gone too, so that it is not shown for a capture
  // that failed.
  EXPECT_EQ(FUpload.Run(FFile.string()), TEnd::seOutOfService);
  EXPECT_EQ(Count(kUploadPath), 5);
  EXPECT_EQ(Count(kPostSitePath), 1);
  EXPECT_EQ(FUpload.LinkUrl(), "");
}

TEST(SilentRowLayout, ThumbnailFieldAndLabels) {
  // The expected heights fit a picture scaled to a width of 110 and rounded: 1080 * 110 / 1920 is
  // 61.9, giving 62, and 768 * 110 / 1024 is 82.5, giving 83. A width of zero and a very flat
  // picture both give 1, so a height of zero does not occur here.
  struct {
    int W, H, Expected;
  } thumbs[] = {{1920, 1080, 62},  {1280, 1024, 88}, {1024, 768, 83}, {3840, 1080, 31},
                {110, 9999, 9999}, {0, 100, 1},      {5000, 1, 1}};
  for (const auto& t : thumbs)
    EXPECT_EQ(SilentThumbPictureHeight(t.W, t.H), t.Expected) << t.W << "x" << t.H;
  const TRect field = SilentLinkFieldRect(21);
  EXPECT_EQ(field.Left, 125);
  EXPECT_EQ(field.Width(), 300);
  EXPECT_EQ(field.Bottom, 42);
  EXPECT_EQ(field.Top, 21);
  // Each label starts 12 after the end of the one before: 132 + 40 + 12 = 184, then 184 + 30 + 12
  // = 226. The last width moves nothing.
  EXPECT_EQ(SilentLabelLefts({40, 30, 25, 10}), (std::array<int, 4>{132, 184, 226, 263}));
  EXPECT_EQ(SilentLabelTop(13), 50);
  EXPECT_EQ(SilentBusyPlacement(520, 425, 96, 96), (TPoint{212, 116}));
  EXPECT_EQ(SilentStopPlacement({212, 116}, 96, 53, 45), (TPoint{232, 140}));
}

TEST(SilentUploadFormat, ComesFromTheStreamNotTheSetting) {
  const std::vector<uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
  const std::vector<uint8_t> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0, 16};
  // Stops the test here if nothing was recognised, since the next lines look inside the optional.
  ASSERT_TRUE(UploadFormatOf(png));
  EXPECT_EQ(UploadFormatOf(png)->MimeType, "image/png");
  EXPECT_EQ(UploadFormatOf(png)->Ext, ".png");
  ASSERT_TRUE(UploadFormatOf(jpeg));
  EXPECT_EQ(UploadFormatOf(jpeg)->MimeType, "image/jpeg");
  EXPECT_EQ(UploadFormatOf(jpeg)->Ext, ".jpeg");
  EXPECT_FALSE(UploadFormatOf(std::vector<uint8_t>{}));
  // The beginning of a PNG cut off after three bytes is not enough to be recognised.
  EXPECT_FALSE(UploadFormatOf(std::vector<uint8_t>{0x89, 'P', 'N'}));
  EXPECT_FALSE(UploadFormatOf(std::vector<uint8_t>{'B', 'M', 0, 0}));
}

}  // namespace
}  // namespace qv
