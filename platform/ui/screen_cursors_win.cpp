/*
 * Keeps one map from index to cursor handle, shared by the setter and the lookup.
 */
#include "platform/ui/screen_cursors_win.h"

#include <map>

namespace qv {

namespace {

std::map<int, HCURSOR>& Cursors() {
  static std::map<int, HCURSOR> cursors;
  return cursors;
}

}  // namespace

void SetScreenCursor(int index, HCURSOR cursor) {
  if (cursor) {
    Cursors()[index] = cursor;
  } else {
    Cursors().erase(index);
  }
}

HCURSOR ScreenCursor(int index) {
  // Unlike operator[], find adds no null entry for an unknown index.
  const auto found = Cursors().find(index);
  return found == Cursors().end() ? nullptr : found->second;
}

}  // namespace qv
