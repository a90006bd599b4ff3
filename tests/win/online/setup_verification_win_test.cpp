// A setup signed while its publisher's certificate was valid and time-stamped then by a
// trusted authority still starts after the certificate has expired; without such a
// stamp, or with one the check cannot believe, it does not.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "online/setup_verification_win.h"
#include "tests/support/test_paths.h"
#include "tests/win/online/upload_server_win.h"

namespace qv::test {
namespace {

using namespace std::chrono_literals;

constexpr char kPublisher[] = "CN=Quenvarlix Test Publisher, O=Quenvarlix Test, C=TR";

std::string SetupFile(const std::string& name) {
  return UnixToWine(std::string(std::getenv("QV_UPLOAD_SERVER_DIR")) + "/setup/" + name);
}

class SetupVerificationWin : public TUploadServerSuite {
 protected:
  // Before any chain is built: the system reads its root store once.
  static void SetUpTestSuite() {
    FStampRoot = std::make_unique<TTrustedRoot>(ReadText(SetupFile("stamp_ca.crt")));
    TUploadServerSuite::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    FStampRoot.reset();
    TUploadServerSuite::TearDownTestSuite();
  }
  static inline std::unique_ptr<TTrustedRoot> FStampRoot;  // of the stamped signatures
};

TEST_F(SetupVerificationWin, AnExpiredPublisherCountsAtItsTrustedTimeStamp) {
  ASSERT_TRUE(FStampRoot->Trusted());
  const TTempFolder folder;
  const struct {
    const char* File;
    TSetupCheck Expected;
  } cases[] = {
      {"stamped.exe", TSetupCheck::scStarted},  // stamped while the certificate was valid
      {"unstamped.exe", TSetupCheck::scNotTimeValid},
      {"stamped_late.exe", TSetupCheck::scNotTimeValid},       // stamped after it expired
      {"stamped_untrusted.exe", TSetupCheck::scNotTimeValid},  // by an authority nobody trusts
      // By the trusted authority's key, with a certificate that names no usage, which the
      // system would take as good for every use.
      {"stamped_no_usage.exe", TSetupCheck::scNotTimeValid},
      {"stamped_tampered.exe", TSetupCheck::scBadSignature},
  };
  for (const auto& c : cases) {
    const std::string copy = folder.File(c.File);
    std::filesystem::copy_file(PathFromUtf8(SetupFile(c.File)), PathFromUtf8(copy));
    const int64_t size = int64_t(std::filesystem::file_size(PathFromUtf8(copy)));
    EXPECT_EQ(VerifyAndStartSetup(copy, size, kPublisher, "/SILENT"), c.Expected) << c.File;
  }
  // The one accepted really starts; none of the others does.
  const std::string args = folder.File("stamped.exe") + ".args";
  for (int i = 0; i < 100 && !std::filesystem::exists(PathFromUtf8(args)); ++i)
    std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(args)));
  for (const auto& c : cases) {
    if (c.Expected == TSetupCheck::scStarted) continue;
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(folder.File(c.File) + ".args"))) << c.File;
  }
}

}  // namespace
}  // namespace qv::test
