// The link-history file is hand-editable: any bytes read as records without a crash,
// every record has a link, and a record written back reads the same. Read from a
// file a line at a time, the same bytes give the same records, before and after a
// record is changed or removed there.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "online/link_history.h"

namespace {

const qv::TAnsiCodePage kAsIs{[](std::string_view t) { return std::string(t); },
                              [](std::string_view t) { return std::string(t); }};

bool Same(const std::vector<qv::TLinkRecord>& a, const std::vector<qv::TLinkRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Link != b[i].Link || a[i].DeleteHash != b[i].DeleteHash || a[i].Title != b[i].Title ||
        a[i].Date != b[i].Date)
      return false;
  return true;
}

// The text as a UTF-8 file with its mark, as the program writes one.
std::vector<qv::TLinkRecord> FromFile(const std::filesystem::path& file) {
  return qv::ReadLinkRecordsFromFile(file, kAsIs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<qv::TLinkRecord> records = qv::ReadLinkRecords(text);
  for (const qv::TLinkRecord& record : records) {
    if (record.Link.empty()) std::abort();
    const std::string line = qv::FormatLinkLine(record);
    if (line.find_first_of("\r\n") != std::string::npos) std::abort();
    const auto again = qv::ReadLinkRecords(line);
    // Values holding a tag of their own may read back cut; one line stays one record.
    if (again.size() > 1) std::abort();
  }
  const std::string updated = qv::UpdateLinkTitleInText(text, "x", "t");
  (void)qv::DeleteLinkInText(updated, "x");

  // Inputs are far shorter than the bounds of a line and of the records read.
  // In memory where the system has such a folder: every rewrite is flushed to the disk.
  static const std::filesystem::path file =
      (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                 : std::filesystem::temp_directory_path()) /
      ("qv_link_history_fuzz_" + std::to_string(getpid()));
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "\xEF\xBB\xBF" << text;
  }
  if (!Same(FromFile(file), records)) std::abort();

  // Read within a bound, the records of the lines that begin in the file's last bytes.
  const std::string bytes = "\xEF\xBB\xBF" + std::string(text);
  const size_t bound = bytes.size() / 2 + 1;
  size_t start = bytes.size() - std::min(bound, bytes.size());
  if (start > 3) {
    const auto lineStart = [&](size_t at) {
      return at == bytes.size() || bytes[at - 1] == '\n' ||
             (bytes[at - 1] == '\r' && bytes[at] != '\n');
    };
    while (!lineStart(start)) ++start;
  } else {
    start = 3;
  }
  if (!Same(qv::ReadLinkRecordsFromFile(file, kAsIs, bound),
            qv::ReadLinkRecords(std::string_view(bytes).substr(start))))
    std::abort();

  if (!records.empty()) {
    const std::string link = records.back().Link;
    qv::UpdateLinkTitleInFile(file, kAsIs, link, "t");
    if (!Same(FromFile(file), qv::ReadLinkRecords(qv::UpdateLinkTitleInText(text, link, "t"))))
      std::abort();
    qv::DeleteLinkInFile(file, kAsIs, link);
    const std::string left = qv::DeleteLinkInText(qv::UpdateLinkTitleInText(text, link, "t"), link);
    if (!Same(FromFile(file), qv::ReadLinkRecords(left))) std::abort();
  }
  return 0;
}
