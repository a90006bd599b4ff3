#pragma once
// The link-history file "sessionlinks.txt": one line a link with its delete hash,
// title and date in tags. Here the bytes (already in the file's code page); the
// path, code page and date text are the _win side's.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr std::string_view kLinksFileName = "sessionlinks.txt";

struct TLinkRecord {
  std::string Link;
  std::string DeleteHash;
  std::string Title;
  std::string Date;
};

class ELinkHistoryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Drops control characters (CR and LF above all: they would split the record).
std::string StripControlChars(std::string_view value);

// One line without its line end; values lose control and tag characters ('<', '>'),
// otherwise unescaped.
std::string FormatLinkLine(const TLinkRecord& record);
// The record of one line; false when the line holds no link.
bool ParseLinkLine(std::string_view line, TLinkRecord& record);
// Every readable record of the file's text, in file order; other lines are skipped.
std::vector<TLinkRecord> ReadLinkRecords(std::string_view text);

// The file's text with the record's title changed, or the record removed, on the
// first line whose link equals `link`; every other line is kept as it was.
std::string UpdateLinkTitleInText(std::string_view text, std::string_view link,
                                  std::string_view title);
std::string DeleteLinkInText(std::string_view text, std::string_view link);

// Appends one line (and first a line end when a torn file lacks one); the bytes
// already in the file are never rewritten.
void AppendLinkLine(const std::filesystem::path& file, std::string_view line);
// Whole-file read and replace (through a temporary file, so a failure keeps the old one).
std::string ReadLinksFile(const std::filesystem::path& file);
void ReplaceLinksFile(const std::filesystem::path& file, std::string_view text);

}  // namespace qv
