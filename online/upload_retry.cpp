#include "online/upload_retry.h"

namespace qv {

TRetryStep TUploadRetryPolicy::After(int status, int retryAfter) const {
  if (status == 429 || status == 503) {
    if (retryAfter < 0) return {true, Pause};
    const std::chrono::milliseconds asked = std::chrono::seconds(retryAfter);
    return asked <= LongestPause ? TRetryStep{true, asked} : TRetryStep{};
  }
  // A refusal is the same the next time; only a time-out of the host's own may pass.
  if (status >= 400 && status < 500 && status != 408) return {};
  return {true, std::chrono::milliseconds(0)};
}

}  // namespace qv
