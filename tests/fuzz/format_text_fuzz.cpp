// Language-file texts are formats: whatever they hold, formatting stays in bounds
// and adds each argument at most once.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view format(reinterpret_cast<const char*>(data), size);
  const std::string out = qv::FormatText(format, {"arg", -12345, 7u});
  if (out.size() > size + 3 + 6 + 1) __builtin_trap();
  return 0;
}
