#pragma once
// The link-history file "sessionlinks.txt": one line a link with its delete hash,
// title and date in tags. Here the bytes (already in the file's code page); the
// path, code page and date text are the _win side's.

#include <cstdint>
#include <filesystem>
#include <functional>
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

// A value as the file can hold it: without control characters and without '<' and
// '>', which would open or close a tag of the line (values come from a server reply
// or the user).
std::string SanitizeLinkValue(std::string_view value);

// One line without its line end; values are sanitised, otherwise unescaped.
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
// already in the file are never rewritten. For a file of 8-bit text.
void AppendLinkLine(const std::filesystem::path& file, std::string_view line);
// Whole-file read and replace (through a temporary file, so a failure keeps the old one).
std::string ReadLinksFile(const std::filesystem::path& file);
void ReplaceLinksFile(const std::filesystem::path& file, std::string_view text);

// --- The file's encoding: a file keeps the one it has; a new file is UTF-8 with its mark.
enum class TLinksEncoding : uint8_t { leAnsi, leUtf8, leUtf16LE, leUtf16BE };

// By the byte-order mark; a file without one is in the ANSI code page.
TLinksEncoding LinksEncodingOf(std::string_view bytes);
std::string_view LinksMark(TLinksEncoding encoding);

// The conversions between the ANSI code page and UTF-8, which only the system knows.
struct TAnsiCodePage {
  std::function<std::string(std::string_view)> ToUtf8;
  std::function<std::string(std::string_view)> FromUtf8;
};

// The file's text in UTF-8, without its mark; empty when there is no file.
std::string ReadLinksText(const std::filesystem::path& file, const TAnsiCodePage& ansi);
// Appends one record line in the file's encoding (a missing or empty file becomes
// UTF-8 with its mark).
void AppendLinkRecord(const std::filesystem::path& file, std::string_view line,
                      const TAnsiCodePage& ansi);
// Replaces the file's text by `change` of it, keeping the encoding and the mark.
void RewriteLinksText(const std::filesystem::path& file, const TAnsiCodePage& ansi,
                      const std::function<std::string(std::string_view)>& change);

}  // namespace qv
