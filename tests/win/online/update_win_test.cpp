// The update check, the setup download and the setup checks against the loopback server,
// with setups signed at test time by the server's start (test CA trusted in the prefix).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app/message_texts.h"
#include "online/setup_verification_win.h"
#include "online/update_manager.h"
#include "platform/http/http_client_win.h"
#include "tests/support/test_paths.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

// The whole subject, not just the common name; the tests below show that the common name alone is
// not accepted.
constexpr char kPublisher[] = "CN=Quenvarlix Test Publisher, O=Quenvarlix Test, C=TR";
// Two parameters, so that the last test can see them arrive separately and in order.
constexpr char kSetupParameters[] = "/SILENT /SUPPRESSMSGBOXES";

// Gives the Windows form of a path in the server's setup folder. QV_UPLOAD_SERVER_DIR must be set,
// as its value goes straight into a std::string.
std::string SignedSetup(const std::string& name) {
  return UnixToWine(std::string(std::getenv("QV_UPLOAD_SERVER_DIR")) + "/setup/" + name);
}

class UpdateWin : public TUploadServerSuite {
 protected:
  // Builds a manager on the real HTTP client whose callbacks write into the fixture. Comparing all
  // of FEvents with a single entry then proves both the right outcome and that nothing else was
  // reported. The callbacks hold `this`, so the manager must not outlive the fixture; the tests
  // keep it as a local.
  std::unique_ptr<TUpdateManager> Make() {
    auto m = std::make_unique<TUpdateManager>(std::make_shared<THttpClientWin>(kUserAgentForTests),
                                              FDispatcher);
    m->CheckingLink = "https://" + Server.Host() + kVersionDocumentPath;
    m->OnNewVersion = [this](const TVersionControlInfo& v) {
      FEvents.push_back("new " + std::to_string(v.Major) + "." + std::to_string(v.Minor) + "." +
                        std::to_string(v.Build) + "." + std::to_string(v.ReBuild) + " " + v.Link);
    };
    m->OnNoUpdates = [this](TUpdateManager*) { FEvents.push_back("none"); };
    m->OnError = [this](TUpdateManager*, const std::string& reason) {
      FEvents.push_back("error");
      // Kept apart from the events, so that a test can check the outcome without fixing the
      // wording.
      FReasons.push_back(reason);
    };
    m->OnDownloadBegin = [this](TUpdateManager*, int64_t size) { FBegin = size; };
    m->OnDownloading = [this](TUpdateManager*, int64_t size) { FLast = size; };
    m->OnDownloadEnd = [this](TUpdateManager*, const std::string& f) {
      FEvents.push_back("end " + f);
    };
    m->OnDownloadFileError = [this](TUpdateManager*, const std::string&) {
      FEvents.push_back("fail");
    };
    return m;
  }
  // Callbacks are delivered through the dispatcher, so the test has to serve it while it waits.
  // The second wait has a condition that is never true: it serves another 50 ms, so that a late or
  // doubled callback is recorded before the events are compared.
  void Settle(TUpdateManager& m) {
    ASSERT_TRUE(FDispatcher.WaitServing([&] { return !m.IsRunning(); }, 20s));
    FDispatcher.WaitServing([] { return false; }, 50ms);
  }
  static constexpr char kUserAgentForTests[] = "qv-test";
  TMainThreadDispatcher FDispatcher;
  std::vector<std::string> FEvents;
  std::vector<std::string> FReasons;
  // -1 stands for "not reported yet", which a size of 0 could not.
  int64_t FBegin = -1;
  int64_t FLast = -1;
};

TEST_F(UpdateWin, ANewerVersionIsOfferedAnOlderOrEqualOneIsNot) {
  const std::string link = "https://" + Server.Host() + "/files/setup.exe";
  struct {
    const char* numbers;
    std::string expected;
  } cases[] = {
      {"<major>2</major><minor>0</minor><build>1</build><rebuild>2</rebuild>",
       "new 2.0.1.2 " + link},
      {"<major>2</major><minor>0</minor><build>1</build><rebuild>1</rebuild>", "none"},
      {"<major>2</major><minor>0</minor><build>0</build><rebuild>12</rebuild>", "none"},
      {"<major>1</major><minor>9</minor><build>9</build><rebuild>9</rebuild>", "none"},
  };
  auto m = Make();
  for (const auto& c : cases) {
    FEvents.clear();
    Control("POST", "/version",
            std::string("<version>") + c.numbers + "<linkfile>" + link + "</linkfile></version>");
    ASSERT_TRUE(m->CheckVersion(MakeVersionInfo(2, 0, 1, 1)));
    Settle(*m);
    EXPECT_EQ(FEvents, std::vector<std::string>{c.expected}) << c.numbers;
  }
  // A version document past any real one's size is a failed check, not a parse of it.
  FEvents.clear();
  Control("POST", "/version",
          "<version><major>9</major><minor>0</minor><build>0</build><rebuild>0</rebuild>"
          "<linkfile>" +
              link + "</linkfile>" + std::string(200000, ' ') + "</version>");
  m->CheckVersion(MakeVersionInfo(2, 0, 1, 1));
  Settle(*m);
  EXPECT_EQ(FEvents, std::vector<std::string>{"error"});
  // A server whose certificate nobody trusts is a failed check.
  FEvents.clear();
  // Same path, another host, so the certificate is what makes this check fail.
  m->CheckingLink = "https://" + Server.RogueHost() + kVersionDocumentPath;
  m->CheckVersion(MakeVersionInfo(2, 0, 1, 1));
  Settle(*m);
  EXPECT_EQ(FEvents, std::vector<std::string>{"error"});
  ASSERT_FALSE(FReasons.empty());
  // rfind with position 0 tests for a prefix; the detail in the brackets is left open.
  EXPECT_EQ(FReasons.back().rfind(NetCertificateRefused + " (", 0), 0u) << FReasons.back();
}

// What is no version document (a portal's page, noise, a cut or wrong one) is a
// failed check with its plain reason, never "you are using the latest version".
TEST_F(UpdateWin, AReplyWithoutTheFourNumbersIsAFailedCheck) {
  // The other three numbers and the link are valid, so in the documents that use this the major
  // number alone is at fault.
  const std::string rest =
      "<minor>0</minor><build>1</build><rebuild>1</rebuild><linkfile>https://" + Server.Host() +
      "/files/setup.exe</linkfile>";
  const std::string documents[] = {
      "",
      "noise200",  // 500 random bytes, scripted
      "<html><body>Sign in to use this network</body></html>",
      "<version><major>3",
      "<version><major>two</major>" + rest + "</version>",
      "<version><major>-1</major>" + rest + "</version>",
      // Newer, but its setup is not to be had over https.
      "<version><major>3</major><minor>0</minor><build>0</build><rebuild>0</rebuild>"
      "<linkfile>http://" +
          Server.Host() + "/files/setup.exe</linkfile></version>",
  };
  auto m = Make();
  for (const std::string& document : documents) {
    SCOPED_TRACE(document);
    FEvents.clear();
    FReasons.clear();
    // This entry is a marker, not a document: the server is scripted to send the noise itself.
    if (document == "noise200")
      Control("POST", "/net-script", "version noise200\n");
    else
      Control("POST", "/version", document);
    // True means only that the check has begun; the bad reply is reported later through OnError.
    ASSERT_TRUE(m->CheckVersion(MakeVersionInfo(2, 0, 1, 1)));
    Settle(*m);
    EXPECT_EQ(FEvents, std::vector<std::string>{"error"});
    EXPECT_EQ(FReasons, std::vector<std::string>{NetInvalidReply});
  }
}

// A check that a server keeps going (a redirect elsewhere, a reply that trickles)
// ends, with its plain reason; a redirect within the host is followed.
TEST_F(UpdateWin, MisbehavingServersEndTheCheckWithTheirReason) {
  auto http = std::make_shared<THttpClientWin>(kUserAgentForTests);
  // The deadlines are cut to 1.5 seconds so that the trickling replies end quickly, which is why
  // this test makes its own client instead of calling Make().
  http->SetDeadlines(1500, 1500);
  TUpdateManager m(http, FDispatcher);
  m.CheckingLink = "https://" + Server.Host() + kVersionDocumentPath;
  m.OnNoUpdates = [this](TUpdateManager*) { FEvents.push_back("none"); };
  m.OnError = [this](TUpdateManager*, const std::string& reason) { FReasons.push_back(reason); };
  // The same version as the installed one, so a redirect that is followed to the document ends in
  // "none". No link is needed when there is nothing to offer.
  Control("POST", "/version",
          "<version><major>2</major><minor>0</minor><build>1</build><rebuild>1</rebuild>"
          "</version>");
  // An empty reason stands for a check that succeeds. Six redirects within the host are too many,
  // while the single one in the last row is followed. 12002 is the Windows HTTP code for a
  // timeout.
  const struct {
    const char* Script;
    std::string Reason;
  } cases[] = {{"version trickle\n", NetTimeout + " (12002)"},
               // To another host: followed, as a download host would serve it.
               {"version redirect302\n", ""},
               {"version redirecthere307\nversion redirecthere307\nversion redirecthere307\n"
                "version redirecthere307\nversion redirecthere307\nversion redirecthere307\n",
                NetTooManyRedirects + " (HTTP/1.1 307)"},
               {"version chunkdrip\n", NetTimeout + " (12002)"},
               {"version nolocation\n", NetInvalidReply + " (HTTP/1.1 302)"},
               {"version redirecthere301\n", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    FEvents.clear();
    FReasons.clear();
    Control("POST", "/net-script", c.Script);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(m.CheckVersion(MakeVersionInfo(2, 0, 1, 1)));
    Settle(m);
    // A server that keeps sending a little would never trip a limit on silence alone; the bound
    // shows that the whole check is limited in time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    if (c.Reason.empty()) {
      EXPECT_EQ(FEvents, std::vector<std::string>{"none"});
      EXPECT_TRUE(FReasons.empty()) << FReasons.front();
    } else {
      EXPECT_EQ(FReasons, std::vector<std::string>{c.Reason});
    }
  }
  // Just one case redirects to the other host, so exactly one request may have reached it, and it
  // must carry neither credentials nor cookies.
  EXPECT_EQ(Control("GET", "/elsewhere-state"),
            "{\"elsewhere\": [{\"method\": \"GET\", \"path\": "
            "\"/modules/currentversion.xml\", \"authorization\": null, \"cookie\": null}]}");
}

TEST_F(UpdateWin, DownloadWritesTheFileWithProgressOrReportsACutReply) {
  // A real signed setup serves as the content, so the transfer is checked with binary data.
  const std::string setup = ReadText(SignedSetup("signed.exe"));
  ASSERT_FALSE(setup.empty());
  Control("POST", "/files/setup.exe", setup);
  const TTempFolder folder;
  const std::string target = folder.File("quenvarlix_setup.exe");
  auto m = Make();
  ASSERT_TRUE(m->DownloadFile("https://" + Server.Host() + "/files/setup.exe", target));
  Settle(*m);
  EXPECT_EQ(FEvents, std::vector<std::string>{"end " + target});
  // The size announced at the start and the last progress value both equal the full length, so
  // progress ends at 100 percent.
  EXPECT_EQ(FBegin, int64_t(setup.size()));
  EXPECT_EQ(FLast, int64_t(setup.size()));
  EXPECT_EQ(ReadText(target), setup);

  FEvents.clear();
  // Uses the same target again, now holding a complete file; a reply that breaks off must give
  // "fail" and no "end".
  ASSERT_TRUE(m->DownloadFile("https://" + Server.Host() + "/cut/setup.exe", target));
  Settle(*m);
  EXPECT_EQ(FEvents, std::vector<std::string>{"fail"});
}

TEST_F(UpdateWin, OnlyTheConfiguredPublishersIntactSetupStarts) {
  const TTempFolder folder;
  struct {
    const char* file;
    TSetupCheck expected;
  } cases[] = {
      {"unsigned.exe", TSetupCheck::scNoSignature},
      {"tampered.exe", TSetupCheck::scBadSignature},
      {"truncated.exe", TSetupCheck::scBadSignature},
      {"untrusted.exe", TSetupCheck::scUntrusted},
      {"expired.exe", TSetupCheck::scNotTimeValid},
      {"self_signed.exe", TSetupCheck::scUntrusted},
      {"other_publisher.exe", TSetupCheck::scOtherPublisher},
      // The same common name in another subject, from the same trusted authority.
      {"impostor.exe", TSetupCheck::scOtherPublisher},
  };
  for (const auto& c : cases) {
    // Every setup runs from its own copy, because a started one writes its arguments to a .args
    // file beside itself; that file is the evidence of a start.
    const std::string copy = folder.File(c.file);
    std::filesystem::copy_file(PathFromUtf8(SignedSetup(c.file)), PathFromUtf8(copy));
    // The true size is passed, so the size check cannot be what refuses these files.
    const int64_t size = int64_t(std::filesystem::file_size(PathFromUtf8(copy)));
    EXPECT_EQ(VerifyAndStartSetup(copy, size, kPublisher, kSetupParameters), c.expected) << c.file;
  }
  const std::string good = folder.File("quenvarlix_setup.exe");
  std::filesystem::copy_file(PathFromUtf8(SignedSetup("signed.exe")), PathFromUtf8(good));
  const int64_t size = int64_t(std::filesystem::file_size(PathFromUtf8(good)));
  // The setup is otherwise good; one byte of difference from the expected size is enough to refuse
  // it.
  EXPECT_EQ(VerifyAndStartSetup(good, size + 1, kPublisher, kSetupParameters),
            TSetupCheck::scSizeMismatch);
  // With no publisher configured nobody matches, rather than everybody.
  EXPECT_EQ(VerifyAndStartSetup(good, size, "", kSetupParameters), TSetupCheck::scOtherPublisher);
  const std::string sha1 = ReadText(SignedSetup("publisher.sha1"));
  const std::string sha256 = ReadText(SignedSetup("publisher.sha256"));
  // A SHA-1 value has 20 bytes: 40 hex digits and 19 colons make 59 characters. The separators are
  // thus part of the name being tried.
  ASSERT_EQ(sha1.size(), 59u);  // AB:CD:…
  // Other ways to name the publisher, and names that are not it: which of the two
  // setups each starts. The impostor shares the publisher's common name only.
  const struct {
    // The parts of a subject may come in reverse order or without spaces after the commas, and a
    // certificate's SHA-1 or SHA-256 value works too. An empty `starts` means that neither setup
    // may run under that name.
    std::string publisher;
    const char* starts;
  } names[] = {{"C=TR, O=Quenvarlix Test, CN=Quenvarlix Test Publisher", "signed.exe"},
               {"CN=Quenvarlix Test Publisher,O=Quenvarlix Test,C=TR", "signed.exe"},
               {sha1, "signed.exe"},
               {sha256, "signed.exe"},
               {"Quenvarlix Test Publisher", ""},
               {"CN=Quenvarlix Test Publisher", ""},
               {"CN=Quenvarlix Test Publisher, O=Impostor Ltd, C=TR", "impostor.exe"},
               {std::string(40, '0'), ""}};
  int index = 0;
  for (const auto& n : names) {
    for (const std::string source : {"signed.exe", "impostor.exe"}) {
      // Eight names with two setups each give name0.exe to name15.exe. A fresh file each time
      // avoids clashing with a setup that was started earlier and may still be running.
      const std::string copy = folder.File("name" + std::to_string(index++) + ".exe");
      std::filesystem::copy_file(PathFromUtf8(SignedSetup(source)), PathFromUtf8(copy));
      const int64_t copySize = int64_t(std::filesystem::file_size(PathFromUtf8(copy)));
      EXPECT_EQ(VerifyAndStartSetup(copy, copySize, n.publisher, kSetupParameters),
                source == n.starts ? TSetupCheck::scStarted : TSetupCheck::scOtherPublisher)
          << n.publisher << " " << source;
    }
  }
  {
    // Someone holding it open for writing could change it after the check.
    const HANDLE writer =
        CreateFileW(PathFromUtf8(good).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    // This handle shares both reading and writing, so it does not itself keep others out; the
    // refusal comes from the way the check opens the file.
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(VerifyAndStartSetup(good, size, kPublisher, kSetupParameters),
              TSetupCheck::scCannotOpen);
    // Must be closed before the last start below, which would otherwise be refused for the same
    // reason.
    CloseHandle(writer);
  }
  for (const auto& c : cases)
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(folder.File(c.file) + ".args"))) << c.file;

  // The same file that was refused for its size, for the empty publisher and for the open writer
  // now starts, so those refusals came from the conditions and not from the file.
  EXPECT_EQ(VerifyAndStartSetup(good, size, kPublisher, kSetupParameters), TSetupCheck::scStarted);
  const std::string args = good + ".args";
  // Waits up to 10 seconds, 100 times 100 ms, as the setup runs in a process of its own.
  for (int i = 0; i < 100 && !std::filesystem::exists(PathFromUtf8(args)); ++i)
    std::this_thread::sleep_for(100ms);
  // The file may exist before both lines are in it.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ReadText(args), "/SILENT\n/SUPPRESSMSGBOXES\n");
  // Checked a second time, after the wait: a refused setup that had been started after all would
  // have had time to leave its file by now.
  for (const auto& c : cases)
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(folder.File(c.file) + ".args"))) << c.file;
}

}  // namespace
}  // namespace qv::test
