/*
 * Reads a four-part version and its link from tagged text, and orders two versions. Parsing is all
 * or nothing for the numbers, while a missing link just stays empty.
 */
#include "online/version_info.h"

#include <tuple>

#include "online/upload_replies.h"

namespace qv {

namespace {

std::optional<uint16_t> VersionNumber(std::string_view tag, std::string_view text) {
  // The default of -1 sends a missing tag or non-numeric text into the same rejection as a
  // negative number.
  const int32_t value = StrToIntDef(GetTagValue(tag, text), -1);
  // A wrapped negative or oversized number would read as a very new version.
  if (value < 0 || value > 0xFFFF) return std::nullopt;
  return uint16_t(value);
}

auto Key(const TVersionControlInfo& v) {
  return std::tie(v.Major, v.Minor, v.Build, v.ReBuild);
}

}  // namespace

TVersionControlInfo MakeVersionInfo(uint16_t major, uint16_t minor, uint16_t build,
                                    uint16_t reBuild) {
  return {major, minor, build, reBuild, {}};
}

std::optional<TVersionControlInfo> ParseVersionInfo(std::string_view text) {
  const auto major = VersionNumber("major", text);
  const auto minor = VersionNumber("minor", text);
  const auto build = VersionNumber("build", text);
  const auto reBuild = VersionNumber("rebuild", text);
  if (!major || !minor || !build || !reBuild) return std::nullopt;
  TVersionControlInfo info = MakeVersionInfo(*major, *minor, *build, *reBuild);
  info.Link = GetTagValue("linkfile", text);
  return info;
}

bool IsNewerVersion(const TVersionControlInfo& current, const TVersionControlInfo& remote) {
  // Equal versions give false.
  return Key(current) < Key(remote);
}

}  // namespace qv
