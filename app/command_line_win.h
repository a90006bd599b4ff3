#pragma once
// The program's command line as parameters (without the program's own name).

#include <string>
#include <vector>

namespace qv {

std::vector<std::string> GetCommandLineParameters();
// The first parameter, or empty.
std::string FirstCommandLineParameter();

}  // namespace qv
