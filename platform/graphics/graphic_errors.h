#pragma once
// The exceptions that the platform's graphics raise where the memory, the system's resources
// or an operation on a picture fail, and the silent abort that a progress handler may raise to
// stop a long operation. Callers that report failures catch std::exception.

#include <stdexcept>

namespace qv {

class EOutOfMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No handle left for a GDI object.
class EOutOfResources : public EOutOfMemory {
 public:
  using EOutOfMemory::EOutOfMemory;
};

class EInvalidGraphicOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends an operation without an error to report.
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

}  // namespace qv
