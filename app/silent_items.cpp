#include "app/silent_items.h"

namespace qv {

std::vector<std::unique_ptr<TSilentRec>> SilentItems;
TSilentRec* CurrentSilentRec = nullptr;

void FreeSilentItems() {
  for (std::unique_ptr<TSilentRec>& rec : SilentItems) {
    // The captures can be large: give the memory back before the next record.
    std::vector<uint8_t>().swap(rec->ScreenMem);
    std::vector<uint8_t>().swap(rec->MatrixScreenMem);
    std::vector<uint8_t>().swap(rec->UploadMem);
    rec.reset();
  }
  SilentItems.clear();
  CurrentSilentRec = nullptr;
}

}  // namespace qv
