/*
 * Keeps the link history, a text file with one tagged line per link, and checks dates against a
 * given date format. Some functions work on text in memory; the readers and editors of the file
 * learn its encoding from its mark in ReadHead and then walk it with ScanLines, chunk by chunk, by
 * byte offset. An edit copies the bytes around one line unchanged into a temporary file, which
 * then takes the old one's place. Records are UTF-8 in memory and are converted only in DecodeBody
 * and Encode. The one shared state is Move, the step that swaps the files.
 */
#include "online/link_history.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "online/upload_replies.h"
#include "platform/text/utf.h"

namespace qv {

namespace {

// Lines as stored, line ends (CR LF, LF or a lone CR) excluded.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into `text`, so it must outlive them. Blank lines between others are kept, but
  // a break at the very end adds none.
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
    // CR LF is one end: for a, CR, LF, b the break is found at 1 and start goes to 2, then 3.
    // Without this step an empty line would appear between a and b.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

// Later duplicates of `link` and lines that do not parse are copied as they are. When `change`
// returns false, the line goes together with its end. Every line written ends in CR LF, whatever
// ended it before.
template <typename Change>
std::string RewriteFirstMatch(std::string_view text, std::string_view link, Change change) {
  std::string out;
  bool done = false;
  for (std::string_view line : SplitLines(text)) {
    TLinkRecord record;
    if (!done && ParseLinkLine(line, record) && record.Link == link) {
      done = true;
      if (!change(record)) continue;
      out += FormatLinkLine(record);
    } else {
      out += line;
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace

// Read as unsigned, the bytes of a non-ASCII UTF-8 character are 0x80 and up and stay; a signed
// char would put them below 0x20. CR and LF go, so a value cannot split its record into two lines.
std::string StripControlChars(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value)
    if (c >= 0x20 && c != 0x7F) out += char(c);
  return out;
}

// Without angle brackets a value can neither close its own tag nor open another. They are dropped,
// not escaped, so they do not come back on reading.
std::string SanitizeLinkValue(std::string_view value) {
  std::string out = StripControlChars(value);
  std::erase_if(out, [](char c) { return c == '<' || c == '>'; });
  return out;
}

std::string FormatLinkLine(const TLinkRecord& record) {
  return "<link>" + SanitizeLinkValue(record.Link) + "</link><deletehash>" +
         SanitizeLinkValue(record.DeleteHash) + "</deletehash><linktitle>" +
         SanitizeLinkValue(record.Title) + "</linktitle><linkdate>" +
         SanitizeLinkValue(record.Date) + "</linkdate>";
}

// Only the link is required. On false the other fields still hold what `record` had before, so a
// caller that reuses one record may look at it only after true.
bool ParseLinkLine(std::string_view line, TLinkRecord& record) {
  record.Link = GetTagValue("link", line);
  if (record.Link.empty()) return false;
  record.DeleteHash = GetTagValue("deletehash", line);
  record.Title = GetTagValue("linktitle", line);
  record.Date = GetTagValue("linkdate", line);
  return true;
}

std::vector<TLinkRecord> ReadLinkRecords(std::string_view text) {
  std::vector<TLinkRecord> records;
  for (std::string_view line : SplitLines(text)) {
    TLinkRecord record;
    if (ParseLinkLine(line, record)) records.push_back(std::move(record));
  }
  return records;
}

std::string UpdateLinkTitleInText(std::string_view text, std::string_view link,
                                  std::string_view title) {
  return RewriteFirstMatch(text, link, [&](TLinkRecord& record) {
    record.Title = std::string(title);
    return true;
  });
}

std::string DeleteLinkInText(std::string_view text, std::string_view link) {
  return RewriteFirstMatch(text, link, [](TLinkRecord&) { return false; });
}

// Appends the bytes as given, without looking at the file's encoding. For a file not there yet the
// size cannot be read: no break is added, and app mode creates the file.
void AppendLinkLine(const std::filesystem::path& file, std::string_view line) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  bool needsBreak = false;
  if (!error && size > 0) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(-1, std::ios::end);
    char last = 0;
    needsBreak = !in.get(last) || (last != '\n' && last != '\r');
  }
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) throw ELinkHistoryError("Cannot open the link history file");
  if (needsBreak) out << "\r\n";
  out << line << "\r\n";
  out.flush();
  if (!out) throw ELinkHistoryError("Cannot write the link history file");
}

namespace {

std::FILE* OpenForUpdate(const std::filesystem::path& file) {
#ifdef _WIN32
  return _wfopen(file.c_str(), L"r+b");
#else
  return std::fopen(file.c_str(), "r+b");
#endif
}

// The file's data on the disk, not only in the system's cache.
bool FlushToDisk(const std::filesystem::path& file) {
  // Opened anew by name, since std::ofstream gives no descriptor to flush; r+b allows writing,
  // which _commit needs, yet keeps the contents.
  std::FILE* f = OpenForUpdate(file);
  if (!f) return false;
#ifdef _WIN32
  const bool flushed = _commit(_fileno(f)) == 0;
#else
  const bool flushed = fsync(fileno(f)) == 0;
#endif
  return std::fclose(f) == 0 && flushed;
}

bool RenameOnDisk(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) return false;
#ifndef _WIN32
  // The new name is on the disk once its folder is.
  const int folder = open(to.parent_path().empty() ? "." : to.parent_path().c_str(), O_RDONLY);
  // A failure here is passed over: the rename is already done, and false would make ReplaceFileBy
  // report an error with the new file in place.
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
#endif
  return true;
}

std::atomic<TLinksFileMove> Move{&RenameOnDisk};

// Writes the new file beside the old one and puts it in its place once it is on the disk,
// so that neither a failure nor a power cut leaves less than the old file; the temporary
// file goes on every failure.
void ReplaceFileBy(const std::filesystem::path& file,
                   const std::function<void(std::ofstream&)>& write) {
  // The suffix goes on the whole name, links.txt giving links.txt.tmp, so both files share a
  // folder and the move is a plain rename.
  std::filesystem::path temp = file;
  temp += ".tmp";
  try {
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      write(out);
      // Closing before the test pushes out the last buffered bytes and records a failure to write
      // them; FlushToDisk opens the file by name and could not reach bytes still held here.
      out.close();
      if (!out || !FlushToDisk(temp)) throw ELinkHistoryError("Cannot write the link history file");
    }
    if (!Move.load()(temp, file)) throw ELinkHistoryError("Cannot replace the link history file");
  } catch (...) {
    // The stream is closed by now, as its scope has ended. The error code keeps a failed removal
    // from throwing in place of the failure being reported.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace

// Null brings back the plain rename, so ReplaceFileBy has a function to call.
void SetLinksFileMove(TLinksFileMove move) {
  Move = move ? move : &RenameOnDisk;
}

void ReplaceLinksFile(const std::filesystem::path& file, std::string_view text) {
  ReplaceFileBy(file, [&](std::ofstream& out) { out << text; });
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

bool IsUtf16(TLinksEncoding encoding) {
  return encoding == TLinksEncoding::leUtf16LE || encoding == TLinksEncoding::leUtf16BE;
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; });
}

// Text without a mark; a torn last half of a UTF-16 unit is dropped.
std::string DecodeBody(std::string_view bytes, TLinksEncoding encoding, const TAnsiCodePage& ansi) {
  switch (encoding) {
    case TLinksEncoding::leAnsi:
      // Most lines are links and digits, the same in every code page.
      return IsAscii(bytes) ? std::string(bytes) : ansi.ToUtf8(bytes);
    case TLinksEncoding::leUtf8:
      return std::string(bytes);
    case TLinksEncoding::leUtf16LE:
    case TLinksEncoding::leUtf16BE: {
      const bool little = encoding == TLinksEncoding::leUtf16LE;
      std::u16string units(bytes.size() / 2, u'\0');
      for (size_t i = 0; i < units.size(); ++i) {
        // In little endian the bytes 16 04 give lo 0x16 and hi 0x04, so the unit 0x0416; big
        // endian holds the same unit as 04 16.
        const auto lo = uint8_t(bytes[2 * i + (little ? 0 : 1)]);
        const auto hi = uint8_t(bytes[2 * i + (little ? 1 : 0)]);
        units[i] = char16_t(lo | hi << 8);
      }
      return Utf16ToUtf8(units);
    }
  }
  return {};
}

// Without the mark.
std::string Encode(std::string_view text, TLinksEncoding encoding, const TAnsiCodePage& ansi) {
  switch (encoding) {
    case TLinksEncoding::leAnsi:
      return ansi.FromUtf8(text);
    case TLinksEncoding::leUtf8:
      return std::string(text);
    case TLinksEncoding::leUtf16LE:
    case TLinksEncoding::leUtf16BE: {
      const bool little = encoding == TLinksEncoding::leUtf16LE;
      std::string bytes;
      for (char16_t unit : Utf8ToUtf16(text)) {
        const char lo = char(unit & 0xFF), hi = char(unit >> 8);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
      }
      return bytes;
    }
  }
  return {};
}

void AppendBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  if (!out) throw ELinkHistoryError("Cannot open the link history file");
  out << bytes;
  out.flush();
  if (!out) throw ELinkHistoryError("Cannot write the link history file");
}

}  // namespace

// Only the mark decides: text without one is taken as ANSI even if it is valid UTF-8, so a new
// file needs the UTF-8 mark that AppendLinkRecord writes.
TLinksEncoding LinksEncodingOf(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return TLinksEncoding::leUtf8;
  if (bytes.starts_with(kUtf16LEMark)) return TLinksEncoding::leUtf16LE;
  if (bytes.starts_with(kUtf16BEMark)) return TLinksEncoding::leUtf16BE;
  return TLinksEncoding::leAnsi;
}

std::string_view LinksMark(TLinksEncoding encoding) {
  switch (encoding) {
    case TLinksEncoding::leUtf8:
      return kUtf8Mark;
    case TLinksEncoding::leUtf16LE:
      return kUtf16LEMark;
    case TLinksEncoding::leUtf16BE:
      return kUtf16BEMark;
    case TLinksEncoding::leAnsi:
      break;
  }
  return {};
}

namespace {

constexpr size_t kChunkBytes = 1 << 20;

struct TFileHead {
  uint64_t Size = 0;
  TLinksEncoding Encoding = TLinksEncoding::leAnsi;
};

TFileHead ReadHead(std::ifstream& in) {
  TFileHead head;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  head.Size = size > 0 ? uint64_t(size) : 0;
  in.seekg(0);
  char mark[3] = {};
  in.read(mark, sizeof mark);
  head.Encoding = LinksEncodingOf(std::string_view(mark, size_t(in.gcount())));
  // A file shorter than `mark` has set the end and fail bits, and with them later reads would
  // fail.
  in.clear();
  return head;
}

// The bytes [from, from + count) of `in` (to its end at most) go to `out`.
void CopyBytes(std::ifstream& in, std::ofstream& out, uint64_t from, uint64_t count) {
  in.clear();
  in.seekg(std::streamoff(from));
  std::vector<char> buffer(size_t(std::min<uint64_t>(count, kChunkBytes)));
  while (count > 0 && in) {
    in.read(buffer.data(), std::streamsize(std::min<uint64_t>(count, buffer.size())));
    const auto got = uint64_t(in.gcount());
    // The file ended before `count` bytes: what was there is copied, and only a real read error
    // throws below.
    if (got == 0) break;
    out.write(buffer.data(), std::streamsize(got));
    count -= got;
  }
  if (in.bad()) throw ELinkHistoryError("Cannot read the link history file");
}

constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();

// One line of the file as it lies there, in its own encoding.
struct TRawLine {
  uint64_t Offset = 0;     // of its first byte
  uint64_t Length = 0;     // without its end
  uint64_t EndLength = 0;  // CR LF, LF or CR: 0 for a last line without one
  bool TooLong = false;    // longer than the bound: Bytes is then empty
  std::string Bytes;
};

// Each line that begins at or after byte `from` (after the mark), in order, until
// `visit` returns false; a line that ends past `maxRead` bytes of the file is not
// visited, and reading stops there. Line ends are CR LF, LF or a lone CR, in units of
// the encoding.
void ScanLines(std::ifstream& in, const TFileHead& head, uint64_t from, uint64_t maxRead,
               size_t maxLine, const std::function<bool(const TRawLine&)>& visit) {
  const size_t unit = IsUtf16(head.Encoding) ? 2 : 1;
  const bool bigEndian = head.Encoding == TLinksEncoding::leUtf16BE;
  const uint64_t mark = LinksMark(head.Encoding).size();
  TRawLine line;
  line.Offset = mark;
  // From a whole unit before `from`: the first line then ends just before it (passed
  // over, maybe empty) when `from` begins a line, or else is the torn rest of one.
  const uint64_t start = from > mark ? from - (from - mark) % unit : mark;
  // With a mark of 2, two-byte units and `from` 101, start is 100 and reading begins at 98. If
  // that unit is an LF, an empty line is skipped and the line at 100 is visited.
  bool skip = start > mark;
  line.Offset = skip ? start - unit : mark;
  in.clear();
  in.seekg(std::streamoff(line.Offset));
  // A CR whose line is not yet reported: the next unit, perhaps in the next chunk, decides between
  // CR LF and a lone CR.
  bool afterCR = false;
  // False when scanning ends.
  const auto emit = [&](uint64_t endLength) {
    line.EndLength = endLength;
    if (line.Offset + line.Length + endLength > maxRead) return false;
    // exchange clears `skip` on its first use, so just that first line is passed over without a
    // visit.
    const bool go = std::exchange(skip, false) || visit(line);
    line.Offset += line.Length + endLength;
    line.Length = 0;
    line.TooLong = false;
    line.Bytes.clear();
    return go;
  };
  // At least a whole unit; a small file (the usual one) needs no more than its size.
  std::vector<char> buffer(size_t(std::clamp<uint64_t>(head.Size, 2, kChunkBytes)));
  size_t carried = 0;  // a half unit from the last chunk
  while (in) {
    in.read(buffer.data() + carried, std::streamsize(buffer.size() - carried));
    const size_t size = carried + size_t(in.gcount());
    // Only whole units are looked at: 7 bytes of UTF-16 give 6 here, and the seventh moves to
    // buffer[0] below, in front of the next read.
    const size_t whole = size - size % unit;
    // Line ends are compared as whole units: the UTF-16 unit 0x010A contains the byte 0A but is no
    // LF.
    const auto at = [&](size_t i) -> char16_t {
      if (unit == 1) return char16_t(uint8_t(buffer[i]));
      const auto first = uint8_t(buffer[i]), second = uint8_t(buffer[i + 1]);
      return bigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first);
    };
    size_t i = 0;
    while (i < whole) {
      const char16_t c = at(i);
      if (afterCR) {
        afterCR = false;
        if (c == u'\n') {
          if (!emit(2 * unit)) return;
          i += unit;
          continue;
        }
        // A lone CR ended the line; `c` belongs to the next one and is handled below.
        if (!emit(unit)) return;
      }
      if (c == u'\r') {
        afterCR = true;
        i += unit;
        continue;
      }
      if (c == u'\n') {
        if (!emit(unit)) return;
        i += unit;
        continue;
      }
      size_t end = i;
      while (end < whole && at(end) != u'\r' && at(end) != u'\n') end += unit;
      // Counted for a line that is too long as well, because the next line's Offset is computed
      // from it.
      line.Length += end - i;
      if (!line.TooLong) {
        // The bound is in bytes. Past it the text is freed and the rest of the line only counted,
        // so one huge line cannot fill the memory.
        if (line.Bytes.size() + (end - i) > maxLine) {
          line.TooLong = true;
          std::string().swap(line.Bytes);
        } else {
          line.Bytes.append(buffer.data() + i, end - i);
        }
      }
      if (line.Offset + line.Length > maxRead) return;
      i = end;
    }
    carried = size - whole;
    if (carried) buffer[0] = buffer[whole];
  }
  // Thrown before the last line is reported, so that a line cut short by a read error is not taken
  // for a whole one. A file that ends in a break gives no further empty line.
  if (in.bad()) throw ELinkHistoryError("Cannot read the link history file");
  if (afterCR)
    emit(unit);
  else if (line.Length > 0)
    emit(0);
}

struct TFoundLine {
  TRawLine Line;
  TLinkRecord Record;
};

std::optional<TFoundLine> FindLinkLine(std::ifstream& in, const TFileHead& head,
                                       const TAnsiCodePage& ansi, std::string_view link) {
  std::optional<TFoundLine> found;
  TLinkRecord record;
  ScanLines(in, head, 0, kToTheEnd, kMaxLinkLineBytes, [&](const TRawLine& line) {
    if (line.TooLong || !ParseLinkLine(DecodeBody(line.Bytes, head.Encoding, ansi), record) ||
        record.Link != link)
      return true;
    // The line is copied because ScanLines clears it after the visit; false ends the scan at the
    // first match.
    found = TFoundLine{line, std::move(record)};
    return false;
  });
  return found;
}

// The first line of `link` replaced by the record `change` makes of it, or removed
// with its end when it returns false.
void RewriteLinkLine(const std::filesystem::path& file, const TAnsiCodePage& ansi,
                     std::string_view link, const std::function<bool(TLinkRecord&)>& change) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ELinkHistoryError("Cannot read the link history file");
  const TFileHead head = ReadHead(in);
  std::optional<TFoundLine> found = FindLinkLine(in, head, ansi, link);
  // An unknown link leaves the file untouched.
  if (!found) return;
  const TRawLine& line = found->Line;
  const bool keep = change(found->Record);
  ReplaceFileBy(file, [&](std::ofstream& out) {
    CopyBytes(in, out, 0, line.Offset);
    // For a line at 40 with 30 bytes and a CR LF, copying goes on at 72 after a deletion, but at
    // 70 for a kept line, whose old CR LF then follows the new text.
    uint64_t rest = line.Offset + line.Length + line.EndLength;
    if (keep) {
      out << Encode(FormatLinkLine(found->Record), head.Encoding, ansi);
      rest = line.Offset + line.Length;  // its own line end
    }
    CopyBytes(in, out, rest, head.Size - std::min(rest, head.Size));
    in.close();  // the new file takes its place
  });
}

}  // namespace

void AppendLinkRecord(const std::filesystem::path& file, std::string_view line,
                      const TAnsiCodePage& ansi) {
  // Only a history that is not there may be made anew: one that cannot be read now (locked,
  // denied) still holds every link of the user.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(file, error);
  TFileHead head;
  std::ifstream in;
  // The type is looked at before `error`, because a file that is not there can set the error too.
  if (status.type() != std::filesystem::file_type::not_found) {
    if (error) throw ELinkHistoryError("Cannot read the link history file: " + error.message());
    // Cleared so that an older value is not given as the reason when the open sets none.
    errno = 0;
    in.open(file, std::ios::binary);
    if (!in) {
      const int reason = errno;
      throw ELinkHistoryError(
          "Cannot read the link history file" +
          (reason ? ": " + std::generic_category().message(reason) : std::string()));
    }
    head = ReadHead(in);
  }
  // A missing file and an empty one are alike here, as `head` starts with Size 0. Closing a stream
  // that was not opened only sets its fail bit.
  if (head.Size == 0) {
    in.close();
    ReplaceLinksFile(file, std::string(kUtf8Mark) + std::string(line) + "\r\n");
    return;
  }
  const uint64_t body = head.Size - std::min<uint64_t>(head.Size, LinksMark(head.Encoding).size());
  const size_t unit = IsUtf16(head.Encoding) ? 2 : 1;
  // A half unit at the end would shift every unit after it: it goes.
  const uint64_t half = body % unit;
  std::string last;  // the last whole unit
  if (body - half >= unit) {
    last.resize(unit);
    // In a UTF-16 file of 11 bytes, body is 9 and half is 1, so the last whole unit begins at 11 -
    // 1 - 2 = 8.
    in.seekg(std::streamoff(head.Size - half - unit));
    in.read(last.data(), std::streamsize(unit));
  }
  const std::string lastText = DecodeBody(last, head.Encoding, ansi);
  // An unfinished last line gets its end first, or the new record would run on in it. With only a
  // mark in the file there is no line to end.
  const bool torn = !lastText.empty() && lastText.back() != '\n' && lastText.back() != '\r';
  const std::string added =
      Encode((torn ? "\r\n" : "") + std::string(line) + "\r\n", head.Encoding, ansi);
  // Appending cannot take a byte away, so dropping the half unit means writing the whole file
  // anew.
  if (half) {
    ReplaceFileBy(file, [&](std::ofstream& out) {
      CopyBytes(in, out, 0, head.Size - half);
      in.close();  // the new file takes its place
      out << added;
    });
    return;
  }
  in.close();
  AppendBytes(file, added);
}

std::vector<TLinkRecord> ReadLinkRecordsFromFile(const std::filesystem::path& file,
                                                 const TAnsiCodePage& ansi, uint64_t maxRead) {
  std::vector<TLinkRecord> records;
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives no records; an error while reading it throws from
  // ScanLines.
  if (!in) return records;
  const TFileHead head = ReadHead(in);
  TLinkRecord record;
  // Uploads are appended: the newest records are the file's last bytes.
  const uint64_t from = head.Size > maxRead ? head.Size - maxRead : 0;
  // With 1000 bytes and a maxRead of 300, scanning starts at 700 and a line torn there is passed
  // over. The records keep the file's order.
  ScanLines(in, head, from, kToTheEnd, kMaxLinkLineBytes, [&](const TRawLine& line) {
    if (line.TooLong) return true;
    // Most lines need no decoding: UTF-8, or ASCII in the ANSI code page.
    const bool asIs = head.Encoding == TLinksEncoding::leUtf8 ||
                      (head.Encoding == TLinksEncoding::leAnsi && IsAscii(line.Bytes));
    if (asIs ? ParseLinkLine(line.Bytes, record)
             : ParseLinkLine(DecodeBody(line.Bytes, head.Encoding, ansi), record))
      records.push_back(std::move(record));
    return true;
  });
  return records;
}

void UpdateLinkTitleInFile(const std::filesystem::path& file, const TAnsiCodePage& ansi,
                           std::string_view link, std::string_view title) {
  RewriteLinkLine(file, ansi, link, [&](TLinkRecord& record) {
    record.Title = std::string(title);
    return true;
  });
}

void DeleteLinkInFile(const std::filesystem::path& file, const TAnsiCodePage& ansi,
                      std::string_view link) {
  RewriteLinkLine(file, ansi, link, [](TLinkRecord&) { return false; });
}

namespace {

// -1 marks a part the picture did not supply. Minute and Second begin at 0 instead, so a time
// picture without them still passes.
struct TDateParts {
  int Day = -1, Month = -1, Year = -1, YearDigits = 0;
  int Hour = -1, Minute = 0, Second = 0;
  bool TwelveHour = false;
  int Designator = -1;  // 0 AM, 1 PM
};

// Takes as many digits as it can: with limits 1 and 2, 7/4 gives 7 and leaves /4; with 2 and 2 it
// fails and `text` stays as it was. Callers ask for four digits at most, so int cannot overflow.
bool ReadNumber(std::string_view& text, int minDigits, int maxDigits, int& value) {
  int digits = 0;
  value = 0;
  while (digits < maxDigits && digits < int(text.size()) && text[size_t(digits)] >= '0' &&
         text[size_t(digits)] <= '9')
    value = value * 10 + (text[size_t(digits++)] - '0');
  if (digits < minDigits) return false;
  text.remove_prefix(size_t(digits));
  return true;
}

bool ReadLiteral(std::string_view& text, std::string_view literal) {
  if (!text.starts_with(literal)) return false;
  text.remove_prefix(literal.size());
  return true;
}

// The text read by the picture, from its start; false when it does not fit.
bool ReadPicture(std::string_view picture, std::string_view& text, const TLinkDateFormat& format,
                 TDateParts& parts) {
  // The picture is walked in runs of one character: dd, a dot, MM, a dot, yyyy. On success `text`
  // may have a rest, which the caller judges; on failure it may be partly used up.
  size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == '\'') {  // quoted text; '' is a quote
      size_t j = i + 1;
      std::string literal;
      while (j < picture.size()) {
        if (picture[j] == '\'') {
          if (j + 1 < picture.size() && picture[j + 1] == '\'') {
            literal += '\'';
            j += 2;
            continue;
          }
          break;
        }
        literal += picture[j++];
      }
      if (!ReadLiteral(text, literal)) return false;
      // Past the closing quote; a quote left open puts i beyond the picture, which ends the loop.
      i = j + 1;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    const int minDigits = run >= 2 ? 2 : 1;
    int value = 0;
    switch (c) {
      case 'd':
      case 'M':
        if (run > 2 || !ReadNumber(text, minDigits, 2, value)) return false;  // names: not here
        (c == 'd' ? parts.Day : parts.Month) = value;
        break;
      case 'y': {
        // One or two y read at most two digits, three or more exactly four; YearDigits tells the
        // caller whether to add the century.
        const int digits = run >= 3 ? 4 : 2;
        if (!ReadNumber(text, run >= 3 ? 4 : minDigits, digits, value)) return false;
        parts.Year = value;
        parts.YearDigits = digits;
        break;
      }
      case 'h':
      case 'H':
        if (!ReadNumber(text, minDigits, 2, parts.Hour)) return false;
        parts.TwelveHour = c == 'h';
        break;
      case 'm':
        if (!ReadNumber(text, minDigits, 2, parts.Minute)) return false;
        break;
      case 's':
        if (!ReadNumber(text, minDigits, 2, parts.Second)) return false;
        break;
      case 't': {
        // t stands for the designator's first byte, tt for all of it. When both designators are
        // empty, nothing is read and the picture goes on.
        const auto mark = [&](const std::string& designator) {
          return run == 1 ? std::string_view(designator).substr(0, designator.empty() ? 0 : 1)
                          : std::string_view(designator);
        };
        if (!mark(format.AM).empty() && ReadLiteral(text, mark(format.AM)))
          parts.Designator = 0;
        else if (!mark(format.PM).empty() && ReadLiteral(text, mark(format.PM)))
          parts.Designator = 1;
        else if (!mark(format.AM).empty() || !mark(format.PM).empty())
          return false;
        break;
      }
      case 'g':
        return false;  // eras: the system's reading
      default:
        // What is no picture letter is a separator and must match byte for byte, as often as the
        // picture repeats it.
        for (size_t k = 0; k < run; ++k)
          if (!ReadLiteral(text, std::string_view(&c, 1))) return false;
        break;
    }
    i += run;
  }
  return true;
}

int DaysInMonth(int year, int month) {
  // `month` must be 1 to 12, as it indexes the table; IsLinkDateInFormat tests that first. 2000
  // and 2024 are leap years, 1900 is not.
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// False means only that the text is not in this format; LoadLinkHistory then asks the system. With
// dd.MM.yyyy and H:mm:ss, 05.03.2024 9:07:00 passes: the date picture stops before the space, the
// space is taken, and the time picture uses up the rest.
bool IsLinkDateInFormat(std::string_view text, const TLinkDateFormat& format) {
  if (format.ShortDate.empty()) return false;
  TDateParts parts;
  if (!ReadPicture(format.ShortDate, text, format, parts)) return false;
  if (parts.Day < 0 || parts.Month < 1 || parts.Month > 12 || parts.Year < 0) return false;
  // The century matters only for 29 February: 24 becomes 2024 and the day is accepted, 23 becomes
  // 2023 and it is refused.
  const int year = parts.YearDigits == 2 ? 2000 + parts.Year : parts.Year;
  if (parts.Day < 1 || parts.Day > DaysInMonth(year, parts.Month)) return false;
  if (text.empty()) return true;  // midnight
  if (format.LongTime.empty() || !ReadLiteral(text, " ")) return false;
  if (!ReadPicture(format.LongTime, text, format, parts) || !text.empty()) return false;
  if (parts.Hour < 0 || parts.Minute > 59 || parts.Second > 59) return false;
  // With h, 0:30 is refused and 12:30 accepted; with H, hours 0 to 23 pass.
  return parts.TwelveHour ? parts.Hour >= 1 && parts.Hour <= 12 : parts.Hour <= 23;
}

}  // namespace qv
