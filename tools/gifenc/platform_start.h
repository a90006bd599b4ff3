#pragma once
// What gifenc needs of the platform before it starts: the codec's module start, and the
// command line as UTF-8.

#include <string>
#include <vector>

namespace qv::gifenc {

std::vector<std::string> StartAndTakeArguments(int argc, char** argv);

}  // namespace qv::gifenc
