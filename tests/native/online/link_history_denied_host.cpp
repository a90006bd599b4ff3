// A history the user may not read, but whose folder lets it be replaced: what the system
// denies only shows under an account that the permissions bind, so the check runs in a child
// process under such an account when the tests run as root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "online/link_history.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string DeniedFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// 0: the append failed with the history's error; anything else: it did not.
int AppendAs(uid_t user, const fs::path& file) {
  const auto append = [&] {
    const TAnsiCodePage asIs{[](std::string_view t) { return std::string(t); },
                             [](std::string_view t) { return std::string(t); }};
    try {
      AppendLinkRecord(file, "<link>https://a.example/new</link>", asIs);
    } catch (const ELinkHistoryError& e) {
      return std::string(e.what()).find("Cannot read") == std::string::npos ? 3 : 0;
    } catch (...) {
      return 2;
    }
    return 1;
  };
  if (geteuid() != 0) return append();
  const pid_t child = fork();
  if (child == 0) _exit(setgid(user) == 0 && setuid(user) == 0 ? append() : 4);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 5;
}

TEST(LinkHistoryDenied, AHistoryThatCannotBeReadIsKept) {
  test::TTempFolder folder;
  const fs::path dir = folder.Path();
  const fs::path file = dir / std::string(kLinksFileName);
  const std::string before =
      "\xEF\xBB\xBF<link>https://a.example/1</link><deletehash>h1</deletehash>\r\n";
  std::ofstream(file, std::ios::binary) << before;
  const uid_t user = geteuid() == 0 ? kNobody : geteuid();
  ASSERT_EQ(chown(dir.c_str(), user, user), 0);
  ASSERT_EQ(chown(file.c_str(), user, user), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  ASSERT_EQ(chmod(file.c_str(), 0200), 0);  // the owner may write it, not read it

  EXPECT_EQ(AppendAs(user, file), 0);
  EXPECT_EQ(DeniedFileBytes(file), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
}

}  // namespace
}  // namespace qv
