#include "online/link_history.h"

#include <fstream>
#include <system_error>

#include "online/upload_replies.h"
#include "platform/text/utf.h"

namespace qv {

namespace {

// Lines as stored, line ends (CR LF, LF or a lone CR) excluded.
std::vector<std::string_view> SplitLines(std::string_view text) {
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
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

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

std::string StripControlChars(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value)
    if (c >= 0x20 && c != 0x7F) out += char(c);
  return out;
}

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

std::string ReadLinksFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ReplaceLinksFile(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) throw ELinkHistoryError("Cannot write the link history file");
  }
  std::error_code error;
  std::filesystem::rename(temp, file, error);
  if (error) {
    std::filesystem::remove(temp, error);
    throw ELinkHistoryError("Cannot replace the link history file");
  }
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

bool IsUtf16(TLinksEncoding encoding) {
  return encoding == TLinksEncoding::leUtf16LE || encoding == TLinksEncoding::leUtf16BE;
}

// The text after the mark; a torn last half of a UTF-16 unit is dropped.
std::string Decode(std::string_view bytes, TLinksEncoding encoding, const TAnsiCodePage& ansi) {
  bytes.remove_prefix(LinksMark(encoding).size());
  switch (encoding) {
    case TLinksEncoding::leAnsi:
      return ansi.ToUtf8(bytes);
    case TLinksEncoding::leUtf8:
      return std::string(bytes);
    case TLinksEncoding::leUtf16LE:
    case TLinksEncoding::leUtf16BE: {
      const bool little = encoding == TLinksEncoding::leUtf16LE;
      std::u16string units(bytes.size() / 2, u'\0');
      for (size_t i = 0; i < units.size(); ++i) {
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

std::string ReadLinksText(const std::filesystem::path& file, const TAnsiCodePage& ansi) {
  const std::string bytes = ReadLinksFile(file);
  return Decode(bytes, LinksEncodingOf(bytes), ansi);
}

void AppendLinkRecord(const std::filesystem::path& file, std::string_view line,
                      const TAnsiCodePage& ansi) {
  const std::string bytes = ReadLinksFile(file);
  if (bytes.empty()) {
    ReplaceLinksFile(file, std::string(kUtf8Mark) + std::string(line) + "\r\n");
    return;
  }
  const TLinksEncoding encoding = LinksEncodingOf(bytes);
  const std::string text = Decode(bytes, encoding, ansi);
  const bool torn = !text.empty() && text.back() != '\n' && text.back() != '\r';
  const std::string added = (torn ? "\r\n" : "") + std::string(line) + "\r\n";
  // A half unit at the end would shift every unit after it: the whole file is written anew.
  if (IsUtf16(encoding) && (bytes.size() - LinksMark(encoding).size()) % 2 != 0) {
    ReplaceLinksFile(file, std::string(LinksMark(encoding)) + Encode(text + added, encoding, ansi));
    return;
  }
  AppendBytes(file, Encode(added, encoding, ansi));
}

void RewriteLinksText(const std::filesystem::path& file, const TAnsiCodePage& ansi,
                      const std::function<std::string(std::string_view)>& change) {
  const std::string bytes = ReadLinksFile(file);
  const TLinksEncoding encoding = LinksEncodingOf(bytes);
  ReplaceLinksFile(file, std::string(LinksMark(encoding)) +
                             Encode(change(Decode(bytes, encoding, ansi)), encoding, ansi));
}

}  // namespace qv
