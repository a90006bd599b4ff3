#pragma once
// The version document of the update check: the announced version's four numbers and
// the setup program's address, and the one order in which versions compare.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

struct TVersionControlInfo {
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Build = 0;
  uint16_t ReBuild = 0;
  std::string Link;  // where the setup program is downloaded from
};

TVersionControlInfo MakeVersionInfo(uint16_t major, uint16_t minor, uint16_t build,
                                    uint16_t reBuild);

// The elements major, minor, build, rebuild and linkfile, wherever they stand in the
// text; nothing unless all four numbers are there, decimal and within 0..65535: a
// page that is no version document (a portal's, a cut one) announces no version.
std::optional<TVersionControlInfo> ParseVersionInfo(std::string_view text);

// Major, then Minor, then Build, then ReBuild: the first that differs decides.
bool IsNewerVersion(const TVersionControlInfo& current, const TVersionControlInfo& remote);

}  // namespace qv
