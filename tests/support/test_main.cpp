// The main of every test program.
#include <gtest/gtest.h>

#include "tests/support/test_main.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
#ifdef _WIN32
  qv::test::WaitForStartingThreads();
#endif
  return result;
}
