// gifenc: numbered BMP frames to an animated GIF (a developer tool; see the README).
#include <cstdio>
#include <exception>

#include "tools/gifenc/frames_to_gif.h"
#include "tools/gifenc/platform_start.h"

// Exit codes are 0 for success or help, 1 when encoding fails and 2 for a wrong command line,
// which alone also prints the usage to stderr.
int main(int argc, char** argv) {
  using namespace qv::gifenc;
  TOptions options;
  try {
    options = ParseArguments(StartAndTakeArguments(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gifenc: %s\n%s", e.what(), Usage);
    return 2;
  }
  // Tested before encoding, because a help request may leave the folder and output empty.
  if (options.Help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  try {
    const TSummary s = EncodeFrames(options);
    std::printf("%s: %d frames, %dx%d, %lld bytes (%d identical frames merged)\n",
                options.Output.c_str(), s.Frames, s.Width, s.Height,
                static_cast<long long>(s.Bytes), s.Dropped);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gifenc: %s\n", e.what());
    return 1;
  }
  return 0;
}
