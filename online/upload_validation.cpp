/*
 * Accepts values by explicit ASCII ranges, so the locale plays no part and accented letters fail.
 */
#include "online/upload_validation.h"

#include <algorithm>

namespace qv {

namespace {

bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool AlnumOfLength(std::string_view text, size_t maxLength) {
  // The empty test is needed because all_of is true for an empty range.
  return !text.empty() && text.size() <= maxLength &&
         std::all_of(text.begin(), text.end(), IsAlnum);
}

}  // namespace

bool IsValidDeleteHash(std::string_view hash) {
  return AlnumOfLength(hash, 64);
}

bool IsValidImageId(std::string_view id) {
  return AlnumOfLength(id, 32);
}

bool IsValidClientID(std::string_view clientId) {
  // Uppercase A to F fails here.
  return clientId.size() == 15 && std::all_of(clientId.begin(), clientId.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace qv
