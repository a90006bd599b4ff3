#pragma once
// The exceptions through which the recorder engine reports a failure that it caught:
// the module that reported it and where (task, thread, method, class).

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "recording/engine/recorder_types.h"

namespace qv {

struct TRecorderErrorDetail {
  int TaskID = 0;
  std::string TaskName;
  TRecorderErrorSection ErrorSection = resUnknown;
  std::string MethodName;
  const std::type_info* ClassType = nullptr;  // the reporter's class
};

class TCustomRecorderException;
// "A class of recorder exception": makes an exception of that class.
using TRecorderExceptionClass = std::unique_ptr<TCustomRecorderException> (*)(
    const std::string& msg, const TRecorderErrorDetail& detail);

class TCustomRecorderException : public std::runtime_error {
 public:
  TCustomRecorderException(const std::string& msg, const TRecorderErrorDetail& detail)
      : TCustomRecorderException(msg, detail, rmtUnknown) {}

  TRecorderModuleType ModuleType() const { return FErrorType; }
  TRecorderErrorDetail ErrorDetail() const { return FErrorDetail; }

  // An exception of `exceptionClass` with E's message.
  static std::unique_ptr<TCustomRecorderException> CreateException(
      const std::exception& e, TRecorderExceptionClass exceptionClass,
      const TRecorderErrorDetail& detail);
  // resUnknown becomes resMainThread or resThread after the calling thread.
  static TRecorderErrorDetail MakeErrorDetail(const std::string& methodName,
                                              const std::type_info* classType,
                                              TRecorderErrorSection errorSection);

 protected:
  TCustomRecorderException(const std::string& msg, const TRecorderErrorDetail& detail,
                           TRecorderModuleType moduleType)
      : std::runtime_error(msg), FErrorType(moduleType), FErrorDetail(detail) {}

 private:
  TRecorderModuleType FErrorType;
  TRecorderErrorDetail FErrorDetail;
};

class TRecorderException : public TCustomRecorderException {
 public:
  TRecorderException(const std::string& msg, const TRecorderErrorDetail& detail)
      : TCustomRecorderException(msg, detail, rmtRecorder) {}
  static std::unique_ptr<TCustomRecorderException> Create(const std::string& msg,
                                                          const TRecorderErrorDetail& detail) {
    return std::make_unique<TRecorderException>(msg, detail);
  }
};

class TOptimizerException : public TCustomRecorderException {
 public:
  TOptimizerException(const std::string& msg, const TRecorderErrorDetail& detail)
      : TCustomRecorderException(msg, detail, rmtOptimizer) {}
  static std::unique_ptr<TCustomRecorderException> Create(const std::string& msg,
                                                          const TRecorderErrorDetail& detail) {
    return std::make_unique<TOptimizerException>(msg, detail);
  }
};

}  // namespace qv
