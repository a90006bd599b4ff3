// A test program whose one test ends while the threads it started may still be starting.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

DWORD WINAPI Park(void*) {
  Sleep(INFINITE);
  return 0;
}

TEST(TestMain, LetsTheThreadsThatTheLastTestStartedBeginBeforeTheProcessEnds) {
  for (int i = 0; i < 4; ++i) {
    const HANDLE thread = CreateThread(nullptr, 0, Park, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    CloseHandle(thread);
  }
}

}  // namespace
