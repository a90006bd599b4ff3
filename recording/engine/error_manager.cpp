/*
 * Passes a reported exception straight to the handler, if one is assigned.
 */
#include "recording/engine/error_manager.h"

namespace qv {

void TErrorManager::Broadcast(const std::exception& e) {
  if (OnException) OnException(this, e);
}

}  // namespace qv
