#pragma once
// The captures held in memory while silent mode is on. The list owns them: a record
// leaves it when its row is deleted, and the rest go at program end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/window_props.h"

namespace qv {

struct TSilentRec {
  std::vector<uint8_t> ScreenMem;        // the plain capture as PNG
  std::vector<uint8_t> UploadMem;        // the plain capture in the upload format
  std::vector<uint8_t> MatrixScreenMem;  // the dimmed capture as PNG
  bool IsGetLink = false;
  std::string LinkUrl;
  TWindowProps WindowProps;  // the windows listed at its capture
};
using PSilentRec = TSilentRec*;

extern std::vector<std::unique_ptr<TSilentRec>> SilentItems;
// The record of the latest silent capture, null before the first one.
extern TSilentRec* CurrentSilentRec;

// Program end: every record with its streams, then the list itself.
void FreeSilentItems();

}  // namespace qv
