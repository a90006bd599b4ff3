#include <windows.h>

#include <shellapi.h>

#include "platform/text/wide_win.h"
#include "recording/gif/gif_image_win.h"
#include "tools/gifenc/platform_start.h"

namespace qv::gifenc {

std::vector<std::string> StartAndTakeArguments(int, char**) {
  GIFImageModuleStart();
  // argv is in the ANSI code page; the wide command line keeps every file name.
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; wide && i < count; ++i) arguments.push_back(FromWide(wide[i]));
  if (wide) LocalFree(wide);
  return arguments;
}

}  // namespace qv::gifenc
