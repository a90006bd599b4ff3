#include <windows.h>
#include <tlhelp32.h>

#include <atomic>

#include "tests/support/test_main.h"

namespace {

// The ids of the threads that have started, filled from the loader's thread-attach call;
// a fixed table, since that call may not allocate.
constexpr unsigned kMaxStarted = 4096;
std::atomic<DWORD> gStarted[kMaxStarted];
std::atomic<unsigned> gStartedCount{0};

void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_ATTACH) return;
  const unsigned i = gStartedCount.fetch_add(1);
  if (i < kMaxStarted) gStarted[i].store(GetCurrentThreadId());
}

bool HasStarted(DWORD id) {
  const unsigned n = gStartedCount.load();
  if (n >= kMaxStarted) return true;  // past the table: no longer told apart
  for (unsigned i = 0; i < n; ++i)
    if (gStarted[i].load() == id) return true;
  return false;
}

// Whether a thread of this process, other than this one, has not yet reached its code.
bool AThreadIsStarting() {
  const HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  const DWORD process = GetCurrentProcessId(), self = GetCurrentThreadId();
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  bool starting = false;
  for (BOOL ok = Thread32First(snap, &t); ok && !starting; ok = Thread32Next(snap, &t))
    starting = t.th32OwnerProcessID == process && t.th32ThreadID != self &&
               !HasStarted(t.th32ThreadID);
  CloseHandle(snap);
  return starting;
}

}  // namespace

// The loader calls the image's TLS callbacks for every thread that starts.
extern "C" __attribute__((section(".CRT$XLY"), used)) const PIMAGE_TLS_CALLBACK
    qv_test_thread_callback = OnThreadEvent;

namespace qv::test {

void WaitForStartingThreads() {
  // Bounded, for a thread that some test left suspended.
  const ULONGLONG deadline = GetTickCount64() + 10000;
  while (AThreadIsStarting() && GetTickCount64() < deadline) Sleep(1);
}

}  // namespace qv::test
