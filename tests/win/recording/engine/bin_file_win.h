#pragma once
// A file in the folder of the capture library, where the build puts the test libraries.

#include <string>

#include "recording/engine/dxgcapture_loader_win.h"

namespace qv::test {

inline std::wstring BinFile(const wchar_t* name) {
  return DXGCaptureFileName().substr(0, DXGCaptureFileName().find_last_of(L'\\') + 1) + name;
}

}  // namespace qv::test
