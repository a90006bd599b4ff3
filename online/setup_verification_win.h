#pragma once
// The downloaded setup program is started only when it is the file announced (its
// size), carries a valid Authenticode signature whose chain ends at a trusted root,
// and is signed by the configured publisher. The file stays open, shared for reading
// only, from the first check until the program has started, so nobody swaps it.

#include <cstdint>
#include <string>

namespace qv {

enum class TSetupCheck {
  scStarted,
  scCannotOpen,    // missing, or someone holds it open for writing
  scSizeMismatch,  // not the size the server announced
  scNoSignature,
  scBadSignature,    // changed after signing, or a signature the system refuses
  scUntrusted,       // the signer's chain does not end at a trusted root
  scNotTimeValid,    // a certificate of the chain has expired or is not valid yet
  scOtherPublisher,  // trusted, but not the configured publisher (or none is configured)
  scStartFailed,
};

// `expectedSize` is -1 when the server announced none. `publisher` names the signer
// certificate: its SHA-1 or SHA-256 thumbprint in
// hexadecimal, or its full subject as an X.500 name ("CN=…, O=…, C=…"); the common
// name alone never matches.
TSetupCheck VerifyAndStartSetup(const std::string& fileName, int64_t expectedSize,
                                const std::string& publisher, const std::string& parameters);

}  // namespace qv
