/*
 * Checks what TPlatformHelper says about the Windows version it runs on. InitPlatformHelper reads
 * the system's data into static state, from which the questions are answered. To see several
 * versions, the test program copies itself, sets a version for the copy in Wine's registry
 * settings and runs it with the Print test alone. The parent then compares the line that the child
 * printed with the expected one.
 */
#include "app/platform_helper_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "app/shell_operations_win.h"
#include "platform/text/wide_win.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

TEST(PlatformHelperInfo, ReadsTheSystemsVersionAndArchitecture) {
  const TPlatformVersionInfo info = ReadPlatformVersionInfo();
  EXPECT_GE(info.MajorVersion, 5u);
  EXPECT_GT(info.BuildNumber, 0u);
  EXPECT_EQ(info.ProcessorArchitecture, kArchitectureAmd64);
  InitPlatformHelper();
  EXPECT_TRUE(TPlatformHelper::Is64Bit());
  // The helper's state is static, so it is emptied again for the tests that follow in this
  // process.
  TPlatformHelper::Init({});
}

// Run as a child under a chosen Windows version: prints what it sees.
TEST(PlatformHelperProbe, Print) {
  if (!std::getenv("QV_VERSION_PROBE")) GTEST_SKIP() << "only as the version probe";
  InitPlatformHelper();
  using H = TPlatformHelper;
  // The six digits follow the order of the calls below. In "6.1 1 100001 Windows 7", the first 1
  // of the group answers IsWindows7 and the last one IsWindows7OrGreater.
  printf("probe=%u.%u %u %d%d%d%d%d%d %s\n", H::Info().MajorVersion, H::Info().MinorVersion,
         H::Info().ProductType, H::IsWindows7(), H::IsWindows8(), H::IsWindows8OrGreater(),
         H::IsWindows10(), H::IsWindowsServer2008R2(), H::IsWindows7OrGreater(),
         H::OSName().c_str());
}

// Wine looks up these settings by the program's file name, so the name here must match that of the
// copy, and the running test program keeps its own version.
const wchar_t* const kProbeKey = L"Software\\Wine\\AppDefaults\\qv_version_probe.exe";

// Wine reports the version its prefix is set to; the next process sees a change.
TEST(PlatformHelperVersions, AnswersFollowTheReportedWindowsVersion) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const test::TTempFolder folder;
  const std::wstring probe = ToWide(folder.File("qv_version_probe.exe"));
  ASSERT_TRUE(CopyFileW(self, probe.c_str(), FALSE));
  // Windows 7 is the prefix's default. (Wine 8.0 swaps its own "win7" and
  // "win2008r2" names: "win7" reports 6.1 server.)
  const struct {
    // Null removes the setting, so the prefix's default applies. The last case uses this to show
    // that the default comes back after other versions were set.
    const wchar_t* wine;
    const char* expected;  // version, product type, the six answers, name
  } cases[] = {
      {nullptr, "6.1 1 100001 Windows 7"},
      {L"win8", "6.2 1 011001 Windows 8"},
      {L"win81", "6.3 1 001001 Windows 8.1"},
      {L"win10", "10.0 1 001101 Windows 10"},
      {L"win2008", "6.0 3 000000 Windows Server 2008"},
      {nullptr, "6.1 1 100001 Windows 7"},
  };
  // The child inherits this variable; without it the Print test would skip itself.
  SetEnvironmentVariableW(L"QV_VERSION_PROBE", L"1");
  for (const auto& c : cases) {
    if (c.wine) {
      ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kProbeKey, L"Version", REG_SZ, c.wine,
                                static_cast<DWORD>((wcslen(c.wine) + 1) * sizeof(wchar_t))),
                ERROR_SUCCESS);
    } else {
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kProbeKey, L"Version");
    }
    const TConsoleResult run = RunConsoleCommand(
        FromWide(probe), std::vector<std::string>{"--gtest_filter=PlatformHelperProbe.Print"}, "");
    ASSERT_TRUE(run.Started);
    std::istringstream out(run.Output);
    std::string line, seen;
    // The test framework prints its own lines around the probe's, so just the line with the prefix
    // is kept, without its six characters "probe=".
    while (std::getline(out, line))
      if (line.rfind("probe=", 0) == 0) seen = line.substr(6);
    // Splitting at the line feed leaves the carriage return of a Windows line end in place.
    if (!seen.empty() && seen.back() == '\r') seen.pop_back();
    EXPECT_EQ(seen, c.expected) << (c.wine ? FromWide(c.wine) : "default") << "\n" << run.Output;
  }
  SetEnvironmentVariableW(L"QV_VERSION_PROBE", nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, kProbeKey);
  RegDeleteKeyW(HKEY_CURRENT_USER, kProbeKey);
}

}  // namespace
}  // namespace qv
