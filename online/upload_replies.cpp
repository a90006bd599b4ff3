/*
 * Reads the hosts' replies with two small scanners, one for XML and one for JSON, neither of which
 * builds a tree. The scanners share a convention: `at` is the reading position, moved past what
 * was accepted, and a failure anywhere gives up the whole read. Upload replies go through
 * ParseUploadReply, which takes the root's status first and the tags only on success. Delete
 * replies and host errors go through JsonMember, whose results are views into the reply and must
 * not outlive it.
 */
#include "online/upload_replies.h"

#include <cctype>
#include <charconv>

#include "app/message_texts.h"
#include "platform/text/ascii.h"
#include "platform/text/utf.h"

namespace qv {

// A plain text search: the first exact "<tag>" counts, so a tag with attributes is not found, and
// entities stay as written. For "link" in "<data><link>x</link></data>" the value starts at 12 and
// ends at 13. An absent tag and an empty one both give an empty text.
std::string GetTagValue(std::string_view tag, std::string_view text) {
  if (IsBlank(tag) || IsBlank(text)) return {};
  const std::string open = "<" + std::string(tag) + ">";
  const std::string close = "</" + std::string(tag) + ">";
  const size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  const size_t valueStart = start + open.size();
  const size_t end = text.find(close, valueStart);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(valueStart, end - valueStart));
}

int32_t StrToIntDef(std::string_view text, int32_t def) {
  text = TrimBlank(text);
  // from_chars takes a minus sign but no plus.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return def;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12px" gives the default, and so does 2147483648, which is
  // out of range.
  if (error != std::errc() || end != text.data() + text.size()) return def;
  return value;
}

namespace {

// Replies nest far less; deeper is no reply of theirs, and the stack stays small.
constexpr int kMaxJsonDepth = 32;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// XML counts the same four characters as white space, so RootAttribute uses this too.
bool IsJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void SkipJsonSpace(std::string_view t, size_t& at) {
  while (at < t.size() && IsJsonSpace(t[at])) ++at;
}

bool ReadHex4(std::string_view t, size_t at, char16_t& unit) {
  if (at + 4 > t.size()) return false;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(t.data() + at, t.data() + at + 4, value, 16);
  // Four digits or nothing: "12G4" stops after two and fails. `at` is a copy here, so the caller
  // moves on by itself.
  if (error != std::errc() || end != t.data() + at + 4) return false;
  unit = char16_t(value);
  return true;
}

// A string from its opening quote; its decoded text goes to `out` when given.
bool ReadJsonString(std::string_view t, size_t& at, std::string* out) {
  if (at >= t.size() || t[at] != '"') return false;
  for (++at; at < t.size();) {
    const char c = t[at++];
    if (c == '"') return true;
    // JSON allows control characters in a string only as escapes. Bytes from 0x80 up are copied
    // unchecked.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      if (out) *out += c;
      continue;
    }
    if (at >= t.size()) return false;
    const char e = t[at++];
    // The two texts run in parallel: 'n' is found at 5, and kMeanings[5] is the line feed.
    static constexpr std::string_view kEscapes = "\"\\/bfnrt";
    static constexpr std::string_view kMeanings = "\"\\/\b\f\n\r\t";
    if (const size_t i = kEscapes.find(e); i != std::string_view::npos) {
      if (out) *out += kMeanings[i];
      continue;
    }
    if (e != 'u') return false;
    std::u16string units(1, u'\0');
    if (!ReadHex4(t, at, units[0])) return false;
    at += 4;
    // A pair's second half follows as its own escape.
    if (units[0] >= 0xD800 && units[0] < 0xDC00 && t.substr(at, 2) == "\\u") {
      char16_t low = 0;
      if (ReadHex4(t, at + 2, low) && low >= 0xDC00 && low < 0xE000) {
        units += low;
        at += 6;
      }
    }
    if (out) *out += Utf16ToUtf8(units);
  }
  return false;
}

bool SkipJsonNumber(std::string_view t, size_t& at) {
  const auto digits = [&] {
    const size_t start = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    return at > start;
  };
  if (at < t.size() && t[at] == '-') ++at;
  // A leading zero stands alone: in "012" the reading stops after the 0, and the caller fails on
  // the 1 where it expects a comma or an end.
  if (at < t.size() && t[at] == '0') {
    ++at;
  } else if (!digits()) {
    return false;
  }
  // The comma operator steps over the point before digits are asked for, so "1." fails.
  if (at < t.size() && t[at] == '.' && (++at, !digits())) return false;
  if (at < t.size() && (t[at] == 'e' || t[at] == 'E')) {
    ++at;
    if (at < t.size() && (t[at] == '+' || t[at] == '-')) ++at;
    if (!digits()) return false;
  }
  return true;
}

bool SkipJsonValue(std::string_view t, size_t& at, int depth);

// An object from its opening brace; `member` sees each of its own members' key and
// the raw text of its value.
template <typename TMember>
bool ReadJsonObject(std::string_view t, size_t& at, int depth, TMember&& member) {
  ++at;
  SkipJsonSpace(t, at);
  // The empty object is settled here because the loop demands a key each time round, which also
  // refuses a comma before the closing brace.
  if (at < t.size() && t[at] == '}') return ++at, true;
  for (;;) {
    std::string key;
    SkipJsonSpace(t, at);
    if (!ReadJsonString(t, at, &key)) return false;
    SkipJsonSpace(t, at);
    if (at >= t.size() || t[at] != ':') return false;
    ++at;
    SkipJsonSpace(t, at);
    const size_t start = at;
    if (!SkipJsonValue(t, at, depth + 1)) return false;
    // Called before the rest of the object has been read, so what it collects counts only if the
    // function then returns true. The view has no space around it, which lets callers compare it
    // directly.
    member(key, t.substr(start, at - start));
    SkipJsonSpace(t, at);
    if (at >= t.size()) return false;
    if (t[at] == '}') return ++at, true;
    if (t[at++] != ',') return false;
  }
}

bool SkipJsonValue(std::string_view t, size_t& at, int depth) {
  // The outermost object is at depth 0 and its values at 1, so a value at 33 fails the whole text.
  if (depth > kMaxJsonDepth || at >= t.size()) return false;
  switch (t[at]) {
    case '{':
      // Members of nested objects are read but not reported: an "error" inside "data" is not taken
      // for one at the top.
      return ReadJsonObject(t, at, depth, [](const std::string&, std::string_view) {});
    case '[':
      ++at;
      SkipJsonSpace(t, at);
      if (at < t.size() && t[at] == ']') return ++at, true;
      for (;;) {
        SkipJsonSpace(t, at);
        if (!SkipJsonValue(t, at, depth + 1)) return false;
        SkipJsonSpace(t, at);
        if (at >= t.size()) return false;
        if (t[at] == ']') return ++at, true;
        if (t[at++] != ',') return false;
      }
    case '"':
      return ReadJsonString(t, at, nullptr);
    case 't':
    case 'f':
    case 'n':
      for (std::string_view word : {"true", "false", "null"}) {
        // Only the word's length is taken; for "truex" the caller then fails on the x.
        if (t.substr(at, word.size()) == word) return at += word.size(), true;
      }
      return false;
    default:
      return SkipJsonNumber(t, at);
  }
}

// Past a document type declaration at `at` ("<!DOCTYPE"): its end is the first ">"
// outside quotes and outside its internal subset, whose own declarations hold ">".
bool SkipDoctype(std::string_view t, size_t& at) {
  char quote = 0;
  bool subset = false;
  // Starts behind the nine characters of "<!DOCTYPE". In <!DOCTYPE a [<!ENTITY b "c">]> the first
  // ">" lies inside the brackets and is passed over; the last one ends the declaration.
  for (size_t i = at + 9; i < t.size(); ++i) {
    const char c = t[i];
    if (quote) {
      // Only the quote that opened the text closes it, so the other kind may stand inside.
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      subset = true;
    } else if (c == ']') {
      subset = false;
    } else if (c == '>' && !subset) {
      at = i + 1;
      return true;
    }
  }
  return false;
}

// A root element's own attribute: after the prolog (declaration, comments, document
// type), the first start tag's attributes, of duplicates the last.
std::optional<std::string_view> RootAttribute(std::string_view t, std::string_view name) {
  size_t at = 0;
  if (t.substr(0, 3) == kUtf8Bom) at = 3;
  for (;;) {
    SkipJsonSpace(t, at);
    const std::string_view rest = t.substr(at);
    if (rest.substr(0, 9) == "<!DOCTYPE") {
      if (!SkipDoctype(t, at)) return std::nullopt;
      continue;
    }
    const std::string_view close = rest.substr(0, 2) == "<?"     ? "?>"
                                   : rest.substr(0, 4) == "<!--" ? "-->"
                                                                 : "";
    // Neither a declaration nor a comment: the prolog is over and the root must start here.
    if (close.empty()) break;
    const size_t end = rest.find(close);
    if (end == std::string_view::npos) return std::nullopt;
    at += end + close.size();
  }
  const auto isNameChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
           c == ':' || static_cast<unsigned char>(c) >= 0x80;
  };
  const auto skipName = [&] {
    const size_t start = at;
    while (at < t.size() && isNameChar(t[at])) ++at;
    return t.substr(start, at - start);
  };
  // A name must follow "<" directly, so a closing tag or plain text is no root.
  if (at >= t.size() || t[at++] != '<' || skipName().empty()) return std::nullopt;
  std::optional<std::string_view> value;
  for (;;) {
    const size_t before = at;
    SkipJsonSpace(t, at);
    if (at >= t.size()) return std::nullopt;
    // The value is given out only once the start tag is seen to end; a tag that breaks off later
    // yields nothing, even if the name was found. What follows the tag is not looked at.
    if (t[at] == '>' || t.substr(at, 2) == "/>") return value;
    if (at == before) return std::nullopt;  // attributes stand apart
    const std::string_view attribute = skipName();
    SkipJsonSpace(t, at);
    if (attribute.empty() || at >= t.size() || t[at++] != '=') return std::nullopt;
    SkipJsonSpace(t, at);
    if (at >= t.size() || (t[at] != '"' && t[at] != '\'')) return std::nullopt;
    // The value runs to the next quote of the same kind and is returned as written, entities
    // included.
    const size_t end = t.find(t[at], at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    if (attribute == name) value = t.substr(at + 1, end - at - 1);
    at = end + 1;
  }
}

}  // namespace

std::optional<std::string_view> JsonMember(std::string_view json, std::string_view key) {
  // A byte-order mark is no part of the text (as JSON readers may take it).
  size_t at = json.substr(0, 3) == kUtf8Bom ? 3 : 0;
  SkipJsonSpace(json, at);
  if (at >= json.size() || json[at] != '{') return std::nullopt;
  std::optional<std::string_view> found;
  // Keys are compared after decoding, so one written with escapes matches too. Of duplicates the
  // last one wins.
  if (!ReadJsonObject(json, at, 0, [&](const std::string& k, std::string_view value) {
        if (k == key) found = value;
      }))
    return std::nullopt;
  SkipJsonSpace(json, at);
  // Text after the closing brace voids the result. Callers cannot tell a broken reply from a
  // missing member: both give nullopt.
  return at == json.size() ? found : std::nullopt;
}

std::optional<std::string> JsonStringValue(std::string_view value) {
  std::string text;
  size_t at = 0;
  // Takes the raw value with its quotes, as JsonMember returns it; a number, an object or anything
  // behind the closing quote is refused.
  if (!ReadJsonString(value, at, &text) || at != value.size()) return std::nullopt;
  return text;
}

// A reply without the attribute throws, but one whose status is no number gives 0, which
// ParseUploadReply treats as a failure.
int ParseResponseStatus(std::string_view reply) {
  const std::optional<std::string_view> status = RootAttribute(reply, "status");
  if (!status) throw EUploadError(NetInvalidReply, 0);
  return StrToIntDef(*status, 0);
}

bool IsDeleteConfirmed(std::string_view reply) {
  // Only the bare word true counts: "true" in quotes keeps its quotes in the view and differs, as
  // does 1.
  return JsonMember(reply, "success") == "true";
}

std::string HostErrorText(std::string_view reply) {
  std::optional<std::string_view> error = JsonMember(reply, "error");
  // An "error" at the top counts only as a string; if it is an object, a number or absent, the one
  // inside "data" is tried.
  if (!error || error->empty() || error->front() != '"') {
    const std::optional<std::string_view> data = JsonMember(reply, "data");
    error = data ? JsonMember(*data, "error") : std::nullopt;
  }
  const std::optional<std::string> text = error ? JsonStringValue(*error) : std::nullopt;
  return text ? ReplyExcerpt(TrimBlank(*text)) : std::string();
}

std::string ReplyExcerpt(std::string_view reply, size_t limit) {
  std::string text;
  for (char c : reply) {
    // Tested before a character is added, so a text of exactly the limit gets no dots: with 3,
    // "abc" stays and "abcd" becomes "abc...".
    if (text.size() == limit) return text + "...";
    text += c >= ' ' && c < 0x7F ? c : '?';
  }
  return text;
}

TResponseUploadImage ParseUploadReply(std::string_view reply) {
  const int status = ParseResponseStatus(reply);
  TResponseUploadImage r;
  r.Success = status == 200;
  r.ResponseData = std::string(reply);
  r.ResponseCode = status;
  // Thrown before any link is read, so a returned result has Success set. The message is empty
  // when the reply has no error tag.
  if (!r.Success) throw EUploadError(GetTagValue("error", reply), status);
  r.ImageLink = GetTagValue("link", reply);
  r.DeleteHash = GetTagValue("deletehash", reply);
  // Missing or malformed numbers become 0, and missing texts stay empty; neither fails the upload.
  r.Size = StrToIntDef(GetTagValue("size", reply), 0);
  r.Width = StrToIntDef(GetTagValue("width", reply), 0);
  r.Height = StrToIntDef(GetTagValue("height", reply), 0);
  r.Id = GetTagValue("id", reply);
  return r;
}

}  // namespace qv
