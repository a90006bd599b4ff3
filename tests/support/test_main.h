#pragma once

namespace qv::test {

#ifdef _WIN32
// Under 32-bit Wine, a process that ends while one of its threads is still starting
// (GoogleTest's own thread-local watcher, begun by the first SCOPED_TRACE of a short test, is
// one) sometimes dies of a segmentation fault in Wine itself, after every test passed. So
// before main returns, it waits until each thread of the process has reached its code.
void WaitForStartingThreads();
#endif

}  // namespace qv::test
