// A setup's time stamp token comes with the downloaded file: reading its content either
// gives nothing or a time and an imprint taken from inside it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "online/setup_verification.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> input(data, size);
  const std::span<const uint8_t> content = qv::TimeStampContent(input);
  if (content.size() > size ||
      (size > 0 && (content.data() < data || content.data() + content.size() > data + size)))
    std::abort();
  if (const auto info = qv::ReadTimeStampInfo(content)) {
    if (info->HashedMessage.size() > size || info->HashAlgorithm.empty()) std::abort();
    if (!info->HashedMessage.empty() && std::search(data, data + size, info->HashedMessage.begin(),
                                                    info->HashedMessage.end()) == data + size)
      std::abort();
  }
  return 0;
}
