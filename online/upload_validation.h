#pragma once
// Checks on the values that go into a request's path, header or form: what a server
// reply or the hand-edited link history supplies must not change the request.

#include <string_view>

namespace qv {

// 1 to 64 ASCII letters and digits.
bool IsValidDeleteHash(std::string_view hash);
// 1 to 32 ASCII letters and digits.
bool IsValidImageId(std::string_view id);
// Exactly 15 lowercase hexadecimal digits.
bool IsValidClientID(std::string_view clientId);

}  // namespace qv
