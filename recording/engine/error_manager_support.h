#pragma once
// The base of the recorder's components (grabbers, optimizer, encoder, recorder):
// notifications plus the way to report a caught failure to the error manager.

#include <atomic>
#include <exception>
#include <string>
#include <typeinfo>

#include "recording/engine/error_manager.h"
#include "recording/engine/notifier.h"
#include "recording/engine/recorder_exception.h"

namespace qv {

class TErrorManagerSupportBase : public TNotifierComponent {
 public:
  explicit TErrorManagerSupportBase(TComponent* owner = nullptr) : TNotifierComponent(owner) {}

  std::string ClassName() const override { return "TErrorManagerSupportBase"; }

  // Not owned.
  TErrorManager* ErrorManager() const { return FErrorManager.load(); }
  void SetErrorManager(TErrorManager* value);

  // Components are made in code, never designed or streamed in: always at run time.
  virtual bool IsRunTime() const { return true; }

  // Reports E as an exception of `exceptionClass` to the error manager; without a
  // manager the report is lost. Nothing is raised.
  void BroadcastError(const std::exception& e, TRecorderExceptionClass exceptionClass,
                      const std::string& methodName, const std::type_info& classType,
                      TRecorderErrorSection errorSection);

 protected:
  virtual void ErrorManagerChanged(TErrorManager* /*manager*/) {}

 private:
  // Set on the main thread, read by the worker threads that report.
  std::atomic<TErrorManager*> FErrorManager{nullptr};
};

}  // namespace qv
