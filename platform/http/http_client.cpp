/*
 * Checks host settings and splits https URLs by plain character rules, without resolving or
 * decoding anything. The splitter relies on the host check, so both accept the same hosts.
 */
#include "platform/http/http_client.h"

#include <algorithm>

#include "platform/text/ascii.h"

namespace qv {

bool IsValidHostSetting(const std::string& host) {
  const size_t colon = host.find(':');
  const std::string name = host.substr(0, colon);
  if (name.empty() || name.size() > 253 || name.front() == '.' || name.front() == '-') return false;
  const bool nameOk = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-';
  });
  if (!nameOk) return false;
  if (colon == std::string::npos) return true;
  // A second colon lands in the port text and fails the digit test, so "a:1:2" is refused.
  const std::string port = host.substr(colon + 1);
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // Five digits at most keep stoi within int; 99999 still converts and then fails the range.
  const int value = std::stoi(port);
  return value >= 1 && value <= 65535;
}

bool SplitHttpsURL(std::string_view url, std::string& host, std::string& path) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size() || !SameTextAscii(url.substr(0, kScheme.size()), kScheme))
    return false;
  url.remove_prefix(kScheme.size());
  const size_t slash = url.find('/');
  std::string name(url.substr(0, slash));
  if (!IsValidHostSetting(name)) return false;
  std::string rest(slash == std::string_view::npos ? "/" : url.substr(slash));
  // The path goes out as it is: nothing that would end the request line or a header.
  for (char c : rest)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || c == '#') return false;
  // The outputs are assigned only after every check, so false leaves them untouched.
  host = std::move(name);
  path = std::move(rest);
  return true;
}

}  // namespace qv
