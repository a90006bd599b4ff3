#include "online/link_history.h"

#include <fstream>
#include <system_error>

#include "online/upload_replies.h"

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

std::string FormatLinkLine(const TLinkRecord& record) {
  // Values come from a server reply or the user: none may open or close a tag.
  auto value = [](std::string_view v) {
    std::string out = StripControlChars(v);
    std::erase_if(out, [](char c) { return c == '<' || c == '>'; });
    return out;
  };
  return "<link>" + value(record.Link) + "</link><deletehash>" + value(record.DeleteHash) +
         "</deletehash><linktitle>" + value(record.Title) + "</linktitle><linkdate>" +
         value(record.Date) + "</linkdate>";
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

}  // namespace qv
