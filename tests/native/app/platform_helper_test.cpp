/*
 * Checks the questions about the Windows version that are answered from one stored record. A test
 * fills a TPlatformVersionInfo, hands it to Init and then asks the static methods, so Init must
 * come before the questions and its record stays in force for later ones. The fixture puts an
 * empty record back after each test.
 */
#include "app/platform_helper.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The defaults describe a 64-bit workstation. The build number is fixed, and BuildNumber is
// expected to return it unchanged.
TPlatformVersionInfo Version(uint32_t major, uint32_t minor, uint8_t productType = 1,
                             uint16_t arch = kArchitectureAmd64) {
  TPlatformVersionInfo v;
  v.MajorVersion = major;
  v.MinorVersion = minor;
  v.BuildNumber = 1234;
  v.ProductType = productType;
  v.ProcessorArchitecture = arch;
  return v;
}

class PlatformHelper : public ::testing::Test {
 protected:
  void TearDown() override { TPlatformHelper::Init({}); }
};

TEST_F(PlatformHelper, VersionAnswers) {
  // Client and server systems share version numbers, 6.1 for Windows 7 and Server 2008 R2 for
  // example, so the product type has to tell them apart.
  const uint8_t kServer = 3;
  const struct {
    const char* name;
    TPlatformVersionInfo info;
    bool win7, win7OrGreater, win8, win8OrGreater, win10, server2012, server2012R2;
    const char* osName;
  } cases[] = {
      {"Windows 7", Version(6, 1), true, true, false, false, false, false, false, "Windows 7"},
      {"Windows 8", Version(6, 2), false, true, true, true, false, false, false, "Windows 8"},
      {"Windows 8.1", Version(6, 3), false, true, false, true, false, false, false, "Windows 8.1"},
      {"Windows 10", Version(10, 0), false, true, false, true, true, false, false, "Windows 10"},
      {"Server 2008 R2", Version(6, 1, kServer), false, false, false, false, false, false, false,
       "Windows Server 2008 R2"},
      // 6.2 server is not "8 or greater": only the workstation counts at 6.2.
      {"Server 2012", Version(6, 2, kServer), false, true, false, false, false, true, false,
       "Windows Server 2012"},
      {"Server 2012 R2", Version(6, 3, kServer), false, true, false, true, false, false, true,
       "Windows Server 2012 R2"},
      {"Vista", Version(6, 0), false, false, false, false, false, false, false, "Windows Vista"},
      {"XP", Version(5, 1, 1, 0), false, false, false, false, false, false, false, "Windows XP"},
  };
  for (const auto& c : cases) {
    // Each call replaces the whole record, so nothing of the former row remains.
    TPlatformHelper::Init(c.info);
    EXPECT_EQ(TPlatformHelper::IsWindows7(), c.win7) << c.name;
    EXPECT_EQ(TPlatformHelper::IsWindows7OrGreater(), c.win7OrGreater) << c.name;
    EXPECT_EQ(TPlatformHelper::IsWindows8(), c.win8) << c.name;
    EXPECT_EQ(TPlatformHelper::IsWindows8OrGreater(), c.win8OrGreater) << c.name;
    EXPECT_EQ(TPlatformHelper::IsWindows10(), c.win10) << c.name;
    EXPECT_EQ(TPlatformHelper::IsWindowsServer2012(), c.server2012) << c.name;
    EXPECT_EQ(TPlatformHelper::IsWindowsServer2012R2(), c.server2012R2) << c.name;
    EXPECT_EQ(TPlatformHelper::OSName(), c.osName) << c.name;
  }
}

TEST_F(PlatformHelper, CheckGreaterComparesMajorThenMinor) {
  const struct {
    uint32_t major, minor;
    bool greaterThan62;
  } cases[] = {{6, 2, false}, {6, 3, true}, {10, 0, true}, {6, 1, false}, {5, 9, false}};
  for (const auto& c : cases) {
    TPlatformHelper::Init(Version(c.major, c.minor));
    EXPECT_EQ(TPlatformHelper::CheckGreater(6, 2), c.greaterThan62) << c.major << "." << c.minor;
  }
}

TEST_F(PlatformHelper, Server2003FamilyAndArchitecture) {
  TPlatformVersionInfo v = Version(5, 2, 1, kArchitectureAmd64);
  TPlatformHelper::Init(v);
  EXPECT_TRUE(TPlatformHelper::IsWindowsXP64());
  EXPECT_TRUE(TPlatformHelper::Is64Bit());
  // The answers do not exclude each other: the same 5.2 record counts as XP 64-bit and as Server
  // 2003.
  EXPECT_TRUE(TPlatformHelper::IsWindowsServer2003());
  // The version stays 5.2. Only the R2 flag, the suite mask and the architecture change, and these
  // alone turn the answers above around.
  v.ServerR2 = true;
  v.SuiteMask = kSuiteWhServer;
  v.ProcessorArchitecture = 0;
  TPlatformHelper::Init(v);
  EXPECT_FALSE(TPlatformHelper::IsWindowsXP64());
  EXPECT_FALSE(TPlatformHelper::Is64Bit());
  EXPECT_FALSE(TPlatformHelper::IsWindowsServer2003());
  EXPECT_TRUE(TPlatformHelper::IsWindowsServer2003R2());
  EXPECT_TRUE(TPlatformHelper::IsWindowsHomeServer2003());
  EXPECT_EQ(TPlatformHelper::BuildNumber(), 1234u);
  // The home server bit is set as well, yet the R2 name is the one returned.
  EXPECT_EQ(TPlatformHelper::OSName(), "Windows Server 2003 R2");
}

}  // namespace
}  // namespace qv
