// A deletion on the image host over WinHTTP, as the user is told of it: the end text of
// a host that never answers, of one out of reach and of one whose answer confirms
// nothing, and the image still on the host after each.
#include <gtest/gtest.h>

#include <chrono>

#include "app/message_texts.h"
#include "online/host_delete_win.h"
#include "platform/http/http_client_win.h"
#include "tests/support/fixtures_dir.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

using HostDeleteWin = TUploadServerSuite;

TEST_F(HostDeleteWin, EachEndIsToldAsWhatHappenedThenWhy) {
  TMainThreadDispatcher dispatcher;
  auto http = std::make_shared<THttpClientWin>(kUserAgent);
  http->SetTimeouts(2000, 2000, 2000, 2000);
  http->SetDeadlines(2000, 2000);
  TImageUploader uploader(http, TUploadEndpoints{Server.Host(), Server.Host(), Server.Host()},
                          dispatcher);
  uploader.ClientID = Server.ClientID;
  const auto upload = uploader.UploadImage(FixturesDir() + "online/upload.png");
  ASSERT_TRUE(upload && upload->Success);
  const struct {
    const char* Script;
    THostDeleteEnd End;
    std::string Text;
  } cases[] = {
      // Never answered: the network's sentence, not a connection error.
      {"delete hang\n", THostDeleteEnd::hdeTimeout,
       DeleteFailed + "\r\n" + NetTimeout + " (12002)"},
      {"delete nestedsuccess\n", THostDeleteEnd::hdeRefused, NotDeletedImage},
      {"delete http500\n", THostDeleteEnd::hdeRefused,
       DeleteFailed + "\r\n" + NetErrorStatus + " (HTTP/1.1 500 Internal Server Error)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    Control("POST", "/script", c.Script);
    const auto start = std::chrono::steady_clock::now();
    const THostDelete result = DeleteOnHost(uploader, upload->DeleteHash);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(result.End, c.End);
    EXPECT_EQ(HostDeleteText(result, HostDeleteTexts()), c.Text);
    EXPECT_NE(Control("GET", "/state").find("\"" + upload->DeleteHash + "\": {"),
              std::string::npos);
  }
  EXPECT_EQ(DeleteOnHost(uploader, upload->DeleteHash).End, THostDeleteEnd::hdeDeleted);
  EXPECT_EQ(Control("GET", "/state").find("\"" + upload->DeleteHash + "\": {"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
