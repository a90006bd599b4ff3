// The one test object that knows where the checkout is: every other test object is then the
// same in any checkout, and the compiler cache shares it between them.
#include "tests/support/fixtures_dir.h"

namespace qv::test {

std::string FixturesDir() {
  std::string dir = QV_TEST_FIXTURES_DIR "/";
#ifdef _WIN32
  if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;  // the build machine's root under Wine
#endif
  return dir;
}

}  // namespace qv::test
