#pragma once
// Opening links: only web links (IsWebLink) ever reach the shell.

#include <string>

namespace qv {

// Opens `link` with `browser` (a program, started with the link as its one
// argument) when that file exists, else with the system's default handler.
// False, without starting anything, for a link that is not an http(s) link.
bool OpenWebLink(const std::string& link, const std::string& browser = {});

}  // namespace qv
