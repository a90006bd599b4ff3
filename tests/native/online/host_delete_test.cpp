/*
 * Checks how a delete on the image host ends and what the user is told about it. Each case scripts
 * one step into the fake client, runs DeleteOnHost through a real TImageUploader, then compares
 * both the end and the text that HostDeleteText builds from it. The cancel test uses the
 * uploader's wait function to press Cancel in the middle of the request.
 */
#include "online/host_delete.h"

#include <gtest/gtest.h>

#include <utility>

#include "app/message_texts.h"
#include "tests/native/online/fake_http.h"

namespace qv {
namespace {

using test::TFakeHttp;

const THostDeleteTexts kTexts{"deleted",       "gone",   "not deleted",
                              "no connection", "failed", "invalid"};

// What the user is told is the host's own answer: an image it no longer has is not
// a failure to retry, a host that does not answer in time says so, and of an answer
// only the host's error text or status is shown, never its bytes.
TEST(HostDelete, EachAnswerOfTheHostIsToldAsWhatItMeans) {
  using TStep = TFakeHttp::TStep;
  // The HTTP status decides about "gone": a 404 reply is hdeGone, but a 200 whose JSON holds
  // status 404 is only refused. The outer success counts, not the one inside data. The error text
  // in the JSON is shown for a 200, while for a 403 the status line is shown instead. In the
  // sThrow rows the second value is the error code that ends up in parentheses, and a code of 0
  // adds none.
  const struct {
    TStep Step;
    THostDeleteEnd End;
    std::string Text;
  } cases[] = {
      {{TStep::sReply, 200, "{\"success\":true}"}, THostDeleteEnd::hdeDeleted, "deleted"},
      {{TStep::sReply, 404, "{\"success\":false}"}, THostDeleteEnd::hdeGone, "gone"},
      {{TStep::sReply, 410, ""}, THostDeleteEnd::hdeGone, "gone"},
      {{TStep::sReply, 500, "busy"},
       THostDeleteEnd::hdeRefused,
       "failed\r\n" + NetErrorStatus + " (HTTP error)"},
      {{TStep::sReply, 403, "{\"data\":{\"error\":\"x\"}}"},
       THostDeleteEnd::hdeRefused,
       "failed\r\n" + NetErrorStatus + " (HTTP error)"},
      // A 200 whose JSON says no, and not why.
      {{TStep::sReply, 200, "{\"success\":false,\"status\":404}"},
       THostDeleteEnd::hdeRefused,
       "not deleted"},
      {{TStep::sReply, 200, "{\"data\":{\"success\":true},\"success\":false}"},
       THostDeleteEnd::hdeRefused,
       "not deleted"},
      {{TStep::sReply, 200,
        "{\"data\":{\"error\":\"Permission denied\",\"method\":\"DELETE\"},\"success\":false}"},
       THostDeleteEnd::hdeRefused,
       "failed\r\nPermission denied"},
      {{TStep::sReply, 200, "\x8f?w\x01\xfe{\"success\":true}"},
       THostDeleteEnd::hdeRefused,
       "failed\r\ninvalid"},
      {{TStep::sReply, 204, ""}, THostDeleteEnd::hdeRefused, "failed\r\ninvalid"},
      {{TStep::sThrow, 12029, "", THttpErrorKind::hekConnection},
       THostDeleteEnd::hdeUnreachable,
       "no connection\r\n" + NetConnectionFailed + " (12029)"},
      {{TStep::sThrow, 12002, "", THttpErrorKind::hekTimeout},
       THostDeleteEnd::hdeTimeout,
       "failed\r\n" + NetTimeout + " (12002)"},
      {{TStep::sThrow, 12175, "", THttpErrorKind::hekTLS},
       THostDeleteEnd::hdeUnreachable,
       "no connection\r\n" + NetCertificateRefused + " (12175)"},
      {{TStep::sThrow, 0, "", THttpErrorKind::hekTooLarge},
       THostDeleteEnd::hdeRefused,
       "failed\r\n" + NetInvalidReply},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Step.Status);
    // Everything is new for each row, so no step, abort or last error carries over; the dispatcher
    // is declared before the uploader that refers to it and so outlives it.
    TMainThreadDispatcher dispatcher;
    auto http = std::make_shared<TFakeHttp>();
    http->Push(c.Step);
    TImageUploader uploader(http, {"up.test", "site.test", "api.test"}, dispatcher);
    uploader.ClientID = "0123456789abcde";
    const THostDelete result = DeleteOnHost(uploader, "Xy12Zz");
    EXPECT_EQ(result.End, c.End);
    EXPECT_EQ(HostDeleteText(result, kTexts), c.Text);
  }
}

TEST(HostDelete, ACancelledDeleteSaysNothing) {
  TMainThreadDispatcher dispatcher;
  auto http = std::make_shared<TFakeHttp>();
  http->Push({TFakeHttp::TStep::sHangUntilAbort, 200, ""});
  // The wait function needs the uploader it is passed to, so it goes through this pointer, which
  // is set once the uploader exists and before the delete starts.
  TImageUploader* running = nullptr;
  bool cancel = true;
  // The first wait is the delete's: a Cancel press while it runs.
  TImageUploader uploader(http, {"up.test", "site.test", "api.test"}, dispatcher,
                          [&](const std::function<bool()>& done) {
                            // The exchange makes this a single press; later waits only serve the
                            // dispatcher.
                            if (std::exchange(cancel, false)) {
                              // Ensures that the request is already hanging in Send, so the cancel
                              // meets a running request and not one still to be taken up.
                              http->WaitStarted();
                              running->CancelPost();
                            }
                            dispatcher.WaitServing(done);
                          });
  running = &uploader;
  uploader.ClientID = "0123456789abcde";
  const THostDelete result = DeleteOnHost(uploader, "Xy12Zz");
  EXPECT_EQ(result.End, THostDeleteEnd::hdeCancelled);
  // The user pressed Cancel and needs no message, so the text is empty rather than a failure.
  EXPECT_EQ(HostDeleteText(result, kTexts), "");
}

}  // namespace
}  // namespace qv
