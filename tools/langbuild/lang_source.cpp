/*
 * Parses language source text into rows, one for each key line, and collects errors with file and
 * line instead of stopping at the first. A key line opens an entry and adds a row; the indented
 * lines after it fill that row's texts by language. CloseEntry runs before the next section or key
 * and at the end of the text, and reports the languages left without a text. Open entries rely on
 * their row being the last in FRows.
 */
#include "tools/langbuild/lang_source.h"

#include <cstdint>

namespace qv {
namespace {

bool IsIdentStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsIdentChar(char c) {
  return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsIdentifier(std::string_view text) {
  // The first character may not be a digit: "_2nd" passes and "2nd" does not.
  if (text.empty() || !IsIdentStart(text[0])) return false;
  for (char c : text) {
    if (!IsIdentChar(c)) return false;
  }
  return true;
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only ASCII letters change, so the result does not depend on the locale and UTF-8 bytes stay
    // intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    const size_t len = b0 < 0x80             ? 1
                       : (b0 & 0xE0) == 0xC0 ? 2
                       : (b0 & 0xF0) == 0xE0 ? 3
                       : (b0 & 0xF8) == 0xF0 ? 4
                                             : 0;
    // A stray continuation byte has length 0, and a sequence cut off by the end of the text is
    // refused before its bytes are read.
    if (len == 0 || i + len > text.size()) return false;
    uint32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t k = 1; k < len; ++k) {
      const auto b = static_cast<uint8_t>(text[i + k]);
      if ((b & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 BC starts as 3 and becomes 3 * 64 + 0x3C = 0xFC.
      cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values above the Unicode range. C0 80 decodes to 0,
    // which is below the 0x80 that two bytes must reach.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// The text between the quotes with its escapes resolved; an error message otherwise.
bool ParseQuoted(std::string_view in, std::string& out, std::string& error) {
  // The size test matters for a lone quote, which is both front and back.
  if (in.size() < 2 || in.front() != '"' || in.back() != '"') {
    error = "the text must be written in double quotes";
    return false;
  }
  in = in.substr(1, in.size() - 2);
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    // Without the cast, UTF-8 bytes from 0x80 up could be negative as char and count as control
    // characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      error = "control character in the text (write \\t, \\r or \\n)";
      return false;
    }
    if (c == '"') {
      error = "a double quote inside the text must be written \\\"";
      return false;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps onto the character after the backslash. The source "abc\" gets here, since its last
    // quote was removed as the closing one.
    if (++i == in.size()) {
      error = "the text ends with a lone backslash";
      return false;
    }
    switch (in[i]) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case 'r':
        out += '\r';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      default:
        error = std::string("unknown escape \\") + in[i];
        return false;
    }
  }
  if (!IsValidUtf8(out)) {
    error = "the text is not valid UTF-8";
    return false;
  }
  return true;
}

}  // namespace

void TLangSource::Error(std::string_view file, int line, const std::string& message) {
  FErrors.push_back(std::string(file) + ":" + std::to_string(line) + ": error: " + message);
}

// Must run before another row is added, because the messages name the key from FRows.back().
// Resetting the entry makes a second call do nothing.
void TLangSource::CloseEntry(std::string_view file, TOpenEntry& entry) {
  if (!entry.Open) return;
  for (size_t i = 0; i < LangList.size(); ++i) {
    if (!entry.Seen[i]) {
      Error(file, entry.Line,
            "\"" + FRows.back().CN + (FRows.back().PN.empty() ? "" : "." + FRows.back().PN) +
                "\" has no " + std::string(LangList[i].FLangCode) + " text");
    }
  }
  entry = {};
}

void TLangSource::Parse(std::string_view fileName, std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string section;
  TOpenEntry entry;
  int lineNo = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed leaves the text empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNo;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view content = TrimSpaces(line);
    if (content.empty() || content.front() == '#') continue;

    // Looks at line and not content, whose indentation is already trimmed away.
    if (line.front() == ' ' || line.front() == '\t') {  // a language line
      const size_t space = content.find_first_of(" \t");
      const std::string_view code = content.substr(0, space);
      const std::string_view value =
          space == std::string_view::npos ? std::string_view() : TrimSpaces(content.substr(space));
      // The list's size stands for a code that was not found.
      size_t lang = LangList.size();
      for (size_t i = 0; i < LangList.size(); ++i) {
        if (LangList[i].FLangCode == code) lang = i;
      }
      std::string parsed, problem;
      if (!entry.Open) {
        Error(fileName, lineNo, "a text line must follow a key line");
      } else if (lang == LangList.size()) {
        Error(fileName, lineNo, "unknown language code \"" + std::string(code) + "\"");
      } else if (entry.Seen[lang]) {
        Error(fileName, lineNo, "second " + std::string(code) + " text for this key");
      } else if (!ParseQuoted(value, parsed, problem)) {
        // Marked as seen although the text is bad, so that CloseEntry does not also report it as
        // missing.
        entry.Seen[lang] = true;
        Error(fileName, lineNo, problem);
      } else {
        entry.Seen[lang] = true;
        FRows.back().TT[lang] = std::move(parsed);
      }
      continue;
    }

    CloseEntry(fileName, entry);
    if (content.front() == '[') {
      // A lone "[" ends in "[" and not "]", so it gives an empty name and fails the identifier
      // test.
      const std::string_view name =
          content.back() == ']' ? content.substr(1, content.size() - 2) : std::string_view();
      const bool valid = IsIdentifier(name);
      if (!valid) Error(fileName, lineNo, "a section line must be [Name]");
      // Even a wrong one is kept, so that its keys report no further errors.
      section = valid ? name : content;
      continue;
    }

    // After an error the entry is still read, so that its text lines add no errors;
    // a source with errors builds nothing.
    const size_t dot = content.find('.');
    const std::string_view cn = content.substr(0, dot);
    const std::string_view pn =
        dot == std::string_view::npos ? std::string_view() : content.substr(dot + 1);
    // "Form." is refused because its dot promises a property. "A.B.C" splits into "A" and "B.C",
    // and the second dot makes that no identifier.
    if (!IsIdentifier(cn) || (dot != std::string_view::npos && !IsIdentifier(pn))) {
      Error(fileName, lineNo, "a key line must be Key or Control.Property");
    } else if (section.empty()) {
      Error(fileName, lineNo, "key \"" + std::string(content) + "\" outside a section");
    } else {
      // Keys are compared without regard to ASCII case, while the rows keep the spelling as
      // written. try_emplace leaves an existing entry alone, so the message points to the first
      // place.
      const auto [it, added] = FKeys.try_emplace({Lower(section), Lower(content)},
                                                 TLocation{std::string(fileName), lineNo});
      if (!added) {
        Error(fileName, lineNo,
              "key \"" + std::string(content) + "\" already given in section [" + section +
                  "] at " + it->second.File + ":" + std::to_string(it->second.Line));
      }
    }
    // Added even after an error, so that the following text lines fill this row and not the one
    // before.
    FRows.push_back({section, std::string(cn), std::string(pn), {}});
    entry.Open = true;
    entry.Line = lineNo;
  }
  // No further line follows the last entry, so it is closed here.
  CloseEntry(fileName, entry);
}

}  // namespace qv
