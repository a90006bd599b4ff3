#include "online/version_info.h"

#include <tuple>

#include "online/upload_replies.h"

namespace qv {

namespace {

uint16_t VersionNumber(std::string_view tag, std::string_view text) {
  const int32_t value = StrToIntDef(GetTagValue(tag, text), 0);
  // A wrapped negative or oversized number would read as a very new version.
  return value < 0 || value > 0xFFFF ? 0 : uint16_t(value);
}

auto Key(const TVersionControlInfo& v) {
  return std::tie(v.Major, v.Minor, v.Build, v.ReBuild);
}

}  // namespace

TVersionControlInfo MakeVersionInfo(uint16_t major, uint16_t minor, uint16_t build,
                                    uint16_t reBuild) {
  return {major, minor, build, reBuild, {}};
}

TVersionControlInfo ParseVersionInfo(std::string_view text) {
  TVersionControlInfo info;
  info.Major = VersionNumber("major", text);
  info.Minor = VersionNumber("minor", text);
  info.Build = VersionNumber("build", text);
  info.ReBuild = VersionNumber("rebuild", text);
  info.Link = GetTagValue("linkfile", text);
  return info;
}

bool IsNewerVersion(const TVersionControlInfo& current, const TVersionControlInfo& remote) {
  return Key(current) < Key(remote);
}

}  // namespace qv
