// gifenc: numbered BMP frames to an animated GIF (a developer tool; see the README).
#include <cstdio>
#include <exception>

#include "tools/gifenc/frames_to_gif.h"
#include "tools/gifenc/platform_start.h"

int main(int argc, char** argv) {
  using namespace qv::gifenc;
  TOptions Options;
  try {
    Options = ParseArguments(StartAndTakeArguments(argc, argv));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "gifenc: %s\n%s", E.what(), Usage);
    return 2;
  }
  if (Options.Help) {
    std::fputs(Usage, stdout);
    return 0;
  }
  try {
    const TSummary S = EncodeFrames(Options);
    std::printf("%s: %d frames, %dx%d, %lld bytes\n", Options.Output.c_str(), S.Frames, S.Width,
                S.Height, static_cast<long long>(S.Bytes));
  } catch (const std::exception& E) {
    std::fprintf(stderr, "gifenc: %s\n", E.what());
    return 1;
  }
  return 0;
}
