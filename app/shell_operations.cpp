#include "app/shell_operations.h"

#include <algorithm>
#include <vector>

#include "app/image_encoding.h"
#include "platform/text/ascii.h"

namespace qv {

bool IsOwnTempSiblingName(std::string_view fileName) {
  if (fileName.size() < 2 || fileName.front() != '~' || !fileName.ends_with(".tmp")) return false;
  std::string_view inner = fileName.substr(1, fileName.size() - 5);
  const size_t dot = inner.find_last_of('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view counter = inner.substr(dot + 1);
  if (counter.empty() || counter.front() == '0' ||
      !std::all_of(counter.begin(), counter.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  inner = inner.substr(0, dot);
  return inner.find_first_of("\\/") == std::string_view::npos && SaveIndexOfName(inner) != 0;
}

std::string QuoteArgument(std::string_view argument) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: then each one is doubled and
    // the quote escaped.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Those before the closing quote are doubled too.
  quoted.append(2 * backslashes, '\\');
  quoted += '"';
  return quoted;
}

std::string BuildCommandLine(std::string_view program, std::span<const std::string> arguments) {
  // argv[0] is read up to the next quote without escapes; a path holds no quote.
  std::string line = "\"" + std::string(program) + "\"";
  for (const std::string& a : arguments) line += " " + QuoteArgument(a);
  return line;
}

namespace {

// Backslashes only, runs of them collapsed (the leading pair of a UNC path kept);
// nothing when the path is not absolute or has a wildcard or a dots-only part.
std::optional<std::vector<std::string>> AbsoluteParts(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '/') c = '\\';
  if (p.find_first_of("*?") != std::string::npos) return std::nullopt;
  const bool drive = p.size() >= 3 && ((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') &&
                     p[1] == ':' && p[2] == '\\';
  const bool unc = p.size() >= 3 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\';
  if (!drive && !unc) return std::nullopt;
  std::vector<std::string> parts;
  parts.push_back(drive ? p.substr(0, 2) : "\\");
  size_t i = 2;
  while (i < p.size()) {
    const size_t end = std::min(p.find('\\', i), p.size());
    if (end > i) {
      std::string part = p.substr(i, end - i);
      // ".", ".." and the like ("...", ". .") step out of a folder after Windows
      // strips trailing dots and blanks.
      if (part.find_first_not_of(". ") == std::string::npos) return std::nullopt;
      parts.push_back(std::move(part));
    }
    i = end + 1;
  }
  return parts;
}

}  // namespace

bool WriteAll(std::span<const uint8_t> bytes, const TWriteSome& write) {
  size_t done = 0;
  while (done < bytes.size()) {
    const auto piece = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 30));
    uint32_t written = 0;
    if (!write(bytes.data() + done, piece, written) || written == 0 || written > piece)
      return false;
    done += written;
  }
  return true;
}

bool IsDeletablePath(std::string_view path, std::string_view tempFolder) {
  const auto target = AbsoluteParts(path);
  const auto root = AbsoluteParts(tempFolder);
  if (!target || !root) return false;
  // The root of a drive or of a share is never the temporary folder.
  if (root->size() < ((*root)[0] == "\\" ? 4u : 2u)) return false;
  if (target->size() <= root->size()) return false;
  for (size_t i = 0; i < root->size(); ++i)
    if (!SameTextAscii((*target)[i], (*root)[i])) return false;
  return true;
}

std::optional<TPoint> TaskbarPlacement(const std::optional<TTaskbarInfo>& taskbar,
                                       const TRect& primary, int formWidth, int formHeight) {
  const int l = primary.Left, t = primary.Top;
  const int pw = primary.Width(), ph = primary.Height();
  const int right = l + pw - formWidth - 5;
  if (!taskbar) return TPoint{right, t + ph - formHeight - 5};
  switch (taskbar->Edge) {
    case tbeLeft:
      return TPoint{right, ph - formHeight - 5};
    case tbeTop:
      return TPoint{right, t + ph - formHeight - 5};
    case tbeRight:
      return TPoint{right - taskbar->Width, t + ph - formHeight - 5};
    case tbeBottom:
      return TPoint{right, t + ph - formHeight - taskbar->Height - 5};
    default:
      return std::nullopt;
  }
}

}  // namespace qv
