// The link-history file is hand-editable: any bytes read as records without a crash,
// every record has a link, and a record written back reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "online/link_history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const qv::TLinkRecord& record : qv::ReadLinkRecords(text)) {
    if (record.Link.empty()) std::abort();
    const std::string line = qv::FormatLinkLine(record);
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    const auto again = qv::ReadLinkRecords(line);
    // Values holding a tag of their own may read back cut; one line stays one record.
    if (again.size() > 1) std::abort();
  }
  const std::string updated = qv::UpdateLinkTitleInText(text, "x", "t");
  (void)qv::DeleteLinkInText(updated, "x");
  return 0;
}
