/*
 * Picks a display name for the version held in TPlatformHelper by scanning a table of exact major
 * and minor pairs, so Init has to run first.
 */
#include "app/platform_helper.h"

namespace qv {

std::string TPlatformHelper::OSName() {
  struct TName {
    uint32_t Major, Minor;
    const char* Workstation;
    const char* Server;
  };
  static constexpr TName kNames[] = {
      {5, 0, "Windows 2000", "Windows 2000"},
      {5, 1, "Windows XP", "Windows XP"},
      {5, 2, "Windows XP", "Windows Server 2003"},
      {6, 0, "Windows Vista", "Windows Server 2008"},
      {6, 1, "Windows 7", "Windows Server 2008 R2"},
      {6, 2, "Windows 8", "Windows Server 2012"},
      {6, 3, "Windows 8.1", "Windows Server 2012 R2"},
      {10, 0, "Windows 10", "Windows Server 2016"},
  };
  for (const TName& n : kNames) {
    if (Check(n.Major, n.Minor)) {
      // Server 2003 and its R2 share version 5.2, so only the captured flag separates them.
      if (Check(5, 2) && FInfo.ServerR2) return "Windows Server 2003 R2";
      return Workstation() ? n.Workstation : n.Server;
    }
  }
  // A version without a row, such as 6.4, gets the bare name.
  return "Windows";
}

}  // namespace qv
