/*
 * Fills THostDeleteTexts by position, so the order here must match its fields' order.
 */
#include "online/host_delete_win.h"

#include "app/message_texts.h"

namespace qv {

THostDeleteTexts HostDeleteTexts() {
  return {DeletedImage,          ImageNotOnHost, NotDeletedImage,
          DeleteConnectionError, DeleteFailed,   NetInvalidReply};
}

}  // namespace qv
