#pragma once
// The rules behind the shell operations: command-line quoting, the guard of the
// recursive delete and where a notification window goes next to the taskbar.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/geometry.h"

namespace qv {

// One argument as CommandLineToArgvW and the C runtime read it back unchanged:
// in quotes, with backslashes doubled where they come before a quote.
std::string QuoteArgument(std::string_view argument);
// The quoted program path (argv[0]) followed by every argument quoted.
std::string BuildCommandLine(std::string_view program, std::span<const std::string> arguments);

// The WebP converter wrote its file: it ended with 0 and the file is not empty
// (outputSize -1: no file).
inline bool WebPConverted(bool started, uint32_t exitCode, int64_t outputSize) {
  return started && exitCode == 0 && outputSize > 0;
}

// Hands `bytes` to `write` piece by piece (at most 1 GiB each) until all are
// written. `write` says how many it took; a write that fails or takes nothing (a
// full disk) ends it. True only when every byte went.
using TWriteSome = std::function<bool(const uint8_t* data, uint32_t size, uint32_t& written)>;
bool WriteAll(std::span<const uint8_t> bytes, const TWriteSome& write);

// A name the program gives the file it writes beside a picture or GIF before that file
// replaces it: "~<name>.<n>.tmp", n from 1 and <name> ending in the extension of one of the
// formats it saves. Nobody else's file is taken for one.
bool IsOwnTempSiblingName(std::string_view fileName);

// A path the recursive permanent delete may touch: absolute (drive or UNC), no
// wildcard, no "." or ".." part, and strictly inside `tempFolder` (letters a to z
// compared without case). Forward slashes count as backslashes.
bool IsDeletablePath(std::string_view path, std::string_view tempFolder);

// The taskbar's edge values of APPBARDATA.
enum TTaskbarEdge : unsigned { tbeLeft = 0, tbeTop = 1, tbeRight = 2, tbeBottom = 3 };

struct TTaskbarInfo {
  unsigned Edge = tbeBottom;
  int Width = 0;  // of the taskbar's rectangle
  int Height = 0;
};

// The top-left corner for a window of `formWidth` x `formHeight` in the
// bottom-right corner of `primary`, 5 pixels from its edges and clear of a
// taskbar on the right or at the bottom. No taskbar found: no taskbar to avoid.
// An unknown edge value: nothing (the window stays where it is).
std::optional<TPoint> TaskbarPlacement(const std::optional<TTaskbarInfo>& taskbar,
                                       const TRect& primary, int formWidth, int formHeight);

}  // namespace qv
