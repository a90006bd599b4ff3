/*
 * Keeps the error manager in an atomic pointer and wraps a caught exception, with its origin, in a
 * recorder exception before passing it on.
 */
#include "recording/engine/error_manager_support.h"

namespace qv {

void TErrorManagerSupportBase::SetErrorManager(TErrorManager* value) {
  // Setting the same manager again does not run the hook.
  if (FErrorManager.exchange(value) == value) return;
  ErrorManagerChanged(value);
}

void TErrorManagerSupportBase::BroadcastError(const std::exception& e,
                                              TRecorderExceptionClass exceptionClass,
                                              const std::string& methodName,
                                              const std::type_info& classType,
                                              TRecorderErrorSection errorSection) {
  // Read once, so the null test and the call see the same pointer.
  TErrorManager* manager = ErrorManager();
  if (!manager) return;
  const TRecorderErrorDetail detail =
      TCustomRecorderException::MakeErrorDetail(methodName, &classType, errorSection);
  const auto x = TCustomRecorderException::CreateException(e, exceptionClass, detail);
  manager->Broadcast(*x);
}

}  // namespace qv
