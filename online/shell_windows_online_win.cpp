#include "online/shell_windows_online_win.h"

#include "online/link_history_win.h"

namespace qv {

void TOnlineShellWindows::OpenLink(const std::string& link) {
  qv::OpenLink(link);  // a refused link is dropped without a word, as a failed open is
}

}  // namespace qv
