#include <windows.h>

#include <shellapi.h>

#include "platform/text/wide_win.h"
#include "recording/gif/gif_image_win.h"
#include "tools/gifenc/platform_start.h"

namespace qv::gifenc {

std::vector<std::string> StartAndTakeArguments(int, char**) {
  GIFImageModuleStart();
  // argv is in the ANSI code page; the wide command line keeps every file name.
  int Count = 0;
  LPWSTR* Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
  std::vector<std::string> Arguments;
  for (int i = 1; Wide && i < Count; ++i) Arguments.push_back(FromWide(Wide[i]));
  if (Wide) LocalFree(Wide);
  return Arguments;
}

}  // namespace qv::gifenc
