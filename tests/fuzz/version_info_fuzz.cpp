// The version document comes from the network: any bytes give a record or none, its
// link is a piece of the text, and a version never compares newer than itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "online/version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = qv::ParseVersionInfo(text);
  if (!parsed) return 0;
  const qv::TVersionControlInfo& v = *parsed;
  if (!v.Link.empty() && text.find(v.Link) == std::string_view::npos) std::abort();
  if (qv::IsNewerVersion(v, v)) std::abort();
  const qv::TVersionControlInfo current = qv::MakeVersionInfo(2, 0, 1, 1);
  if (qv::IsNewerVersion(current, v) && qv::IsNewerVersion(v, current)) std::abort();
  return 0;
}
