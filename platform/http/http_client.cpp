#include "platform/http/http_client.h"

#include <algorithm>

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
  const std::string port = host.substr(colon + 1);
  if (port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int value = std::stoi(port);
  return value >= 1 && value <= 65535;
}

}  // namespace qv
