#pragma once
// The end point of the recorder engine's error reports: the recorder makes one and
// hands it to its grabber, optimizer and encoder.

#include <exception>
#include <functional>

#include "platform/ui/component.h"

namespace qv {

using TEMExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

class TErrorManager : public TObject {
 public:
  TErrorManager() = default;

  // Calls OnException(Self, E) when assigned, on the calling thread.
  void Broadcast(const std::exception& e);

  TEMExceptionEvent OnException;
};

}  // namespace qv
