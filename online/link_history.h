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
// Replaces the whole file (through a temporary file, so a failure keeps the old one).
void ReplaceLinksFile(const std::filesystem::path& file, std::string_view text);
// How a replacement, already on the disk, takes the file's place: true once the move is on
// the disk too. The Windows side moves with write-through; by default a rename whose
// folder is then flushed. Null restores the default.
using TLinksFileMove = bool (*)(const std::filesystem::path& from, const std::filesystem::path& to);
void SetLinksFileMove(TLinksFileMove move);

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

// Appends one record line in the file's encoding (a missing or empty file becomes
// UTF-8 with its mark).
void AppendLinkRecord(const std::filesystem::path& file, std::string_view line,
                      const TAnsiCodePage& ansi);

// --- The file as the Links page reads and changes it, a line at a time: a long or
// hand-made history costs what its records cost, not what its bytes do.
// A record line is some hundred bytes; a longer line than this is no record of ours.
inline constexpr size_t kMaxLinkLineBytes = 64 * 1024;
// What is read of the file: its last this many bytes (some 250,000 records), where
// uploads are appended; older records are not shown.
inline constexpr uint64_t kMaxLinksReadBytes = 32 * 1024 * 1024;

// The records of the file in UTF-8, in file order: those of the lines that begin within
// its last `maxRead` bytes (all of a smaller file); lines longer than kMaxLinkLineBytes
// are skipped. The file is only read.
std::vector<TLinkRecord> ReadLinkRecordsFromFile(const std::filesystem::path& file,
                                                 const TAnsiCodePage& ansi,
                                                 uint64_t maxRead = kMaxLinksReadBytes);
// The title changed, or the record removed with its line end, on the first line whose
// link equals `link`; every other byte of the file stays as it was. Nothing is
// written when no line matches.
void UpdateLinkTitleInFile(const std::filesystem::path& file, const TAnsiCodePage& ansi,
                           std::string_view link, std::string_view title);
void DeleteLinkInFile(const std::filesystem::path& file, const TAnsiCodePage& ansi,
                      std::string_view link);

// --- The date of a line as the history writes it: the user's short date, and after
// a blank the long time (left out at midnight), by the system's format pictures
// ("dd.MM.yyyy", "HH:mm:ss", "h:mm:ss tt").
struct TLinkDateFormat {
  std::string ShortDate;
  std::string LongTime;
  std::string AM;  // the time's designators
  std::string PM;
};

// True when the text is a valid date (and time) in exactly these pictures. False says
// only that it is not in them (or that they name days, months or eras): the system's
// more lenient reading may still take it.
bool IsLinkDateInFormat(std::string_view text, const TLinkDateFormat& format);

}  // namespace qv
