#include "online/upload_replies.h"

#include <charconv>

#include "platform/text/ascii.h"

namespace qv {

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
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return def;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return def;
  return value;
}

int ParseResponseStatus(std::string_view reply) {
  const size_t at = reply.find("status");
  if (at == std::string_view::npos) throw EUploadError("Parse Error", 0);
  const size_t first = reply.find('"', at);
  if (first == std::string_view::npos) throw EUploadError("Parse Error", 0);
  const size_t second = reply.find('"', first + 1);
  if (second == std::string_view::npos) throw EUploadError("Parse Error", 0);
  return StrToIntDef(reply.substr(first + 1, second - first - 1), 0);
}

bool IsDeleteConfirmed(std::string_view reply) {
  constexpr std::string_view kKey = "\"success\"";
  const size_t at = reply.find(kKey);
  if (at == std::string_view::npos) return false;
  std::string_view rest = TrimBlank(reply.substr(at + kKey.size()));
  if (rest.empty() || rest[0] != ':') return false;
  rest = TrimBlank(rest.substr(1));
  if (rest.substr(0, 4) != "true") return false;
  rest.remove_prefix(4);
  return rest.empty() || rest[0] == ',' || rest[0] == '}' || IsBlank(rest.substr(0, 1));
}

std::string ReplyExcerpt(std::string_view reply, size_t limit) {
  std::string text;
  for (char c : reply) {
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
  if (!r.Success) throw EUploadError(GetTagValue("error", reply), status);
  r.ImageLink = GetTagValue("link", reply);
  r.DeleteHash = GetTagValue("deletehash", reply);
  r.Size = StrToIntDef(GetTagValue("size", reply), 0);
  r.Width = StrToIntDef(GetTagValue("width", reply), 0);
  r.Height = StrToIntDef(GetTagValue("height", reply), 0);
  r.Id = GetTagValue("id", reply);
  return r;
}

}  // namespace qv
