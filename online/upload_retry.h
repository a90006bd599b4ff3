#pragma once
// Whether a failed upload attempt is tried again, and after how long: a refusal is
// final, a host that asks for patience is given it when it asks for little.

#include <chrono>

namespace qv {

struct TRetryStep {
  bool Retry = false;
  std::chrono::milliseconds Pause{0};
};

struct TUploadRetryPolicy {
  // Before retrying a 429 or 503 that names no time.
  std::chrono::milliseconds Pause{3000};
  // A host that asks for longer ends the upload with its answer.
  std::chrono::milliseconds LongestPause{15000};

  // `status` is the failed request's (0 when none answered); `retryAfter` the seconds
  // it asked to wait, -1 when it named none.
  TRetryStep After(int status, int retryAfter) const;
};

}  // namespace qv
