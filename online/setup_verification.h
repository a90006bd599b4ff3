#pragma once
// The portable part of the setup's signature check: what a signature's RFC 3161 time
// stamp token says it stamped and when. Its own signature is checked by the system
// (setup_verification_win); this reads only the signed content.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv {

// The content of a time stamp token (TSTInfo): the stamped hash and the time.
struct TTimeStampInfo {
  std::string HashAlgorithm;  // the imprint's hash, as a dotted object identifier
  std::vector<uint8_t> HashedMessage;
  int64_t UnixTime = 0;  // genTime, whole seconds, UTC
};

// The TSTInfo of a token's content as a message decoder gives it: itself, or wrapped
// in the octet string that carries it.
std::span<const uint8_t> TimeStampContent(std::span<const uint8_t> content);

// Nothing unless `der` is one whole TSTInfo of version 1 with a well-formed time.
std::optional<TTimeStampInfo> ReadTimeStampInfo(std::span<const uint8_t> der);

}  // namespace qv
