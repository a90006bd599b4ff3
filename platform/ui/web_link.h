#pragma once
// The only links the program hands to a browser or the shell: http and https.

#include <string_view>

namespace qv {

// An http:// or https:// link with a host and nothing that a link cannot hold
// unescaped (blanks, control characters, quotes, angle brackets, backslashes...),
// so that it can be neither a local file nor more than one command-line argument;
// and nothing that makes it read as another link: no user info before the host, no
// bidirectional control characters.
bool IsWebLink(std::string_view link);

}  // namespace qv
