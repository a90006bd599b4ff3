/*
 * Wraps a caught exception in a recorder exception through a factory pointer, and builds the
 * detail that says where it was caught.
 */
#include "recording/engine/recorder_exception.h"

#include "platform/threading/dispatcher.h"

namespace qv {

std::unique_ptr<TCustomRecorderException> TCustomRecorderException::CreateException(
    const std::exception& e, TRecorderExceptionClass exceptionClass,
    const TRecorderErrorDetail& detail) {
  return exceptionClass(e.what(), detail);
}

TRecorderErrorDetail TCustomRecorderException::MakeErrorDetail(const std::string& methodName,
                                                               const std::type_info* classType,
                                                               TRecorderErrorSection errorSection) {
  TRecorderErrorDetail d;
  d.ErrorSection = errorSection;
  // Only resUnknown is resolved here; a section named by the caller is kept. TaskID and TaskName
  // stay at their defaults.
  if (errorSection == resUnknown)
    d.ErrorSection = MainThread().IsMainThread() ? resMainThread : resThread;
  d.MethodName = methodName;
  d.ClassType = classType;
  return d;
}

}  // namespace qv
