/*
 * Splits the process's command line by the shell's quoting rules and returns the parameters as
 * strings.
 */
#include <windows.h>

#include <shellapi.h>

#include "app/command_line_win.h"

#include "platform/text/wide_win.h"

namespace qv {

std::vector<std::string> GetCommandLineParameters() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> result;
  if (args == nullptr) return result;
  for (int i = 1; i < count; ++i) result.push_back(FromWide(args[i]));
  // The array and its strings are one block, freed by a single LocalFree.
  LocalFree(args);
  return result;
}

std::string FirstCommandLineParameter() {
  std::vector<std::string> parameters = GetCommandLineParameters();
  return parameters.empty() ? std::string() : parameters.front();
}

}  // namespace qv
