/*
 * Passes the arguments on unchanged, without the program name in argv[0].
 */
#include "tools/gifenc/platform_start.h"

namespace qv::gifenc {

std::vector<std::string> StartAndTakeArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace qv::gifenc
