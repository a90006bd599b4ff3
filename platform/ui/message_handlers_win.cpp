/*
 * Connects the application's single message hook to the handler list, and switches a container's
 * controls on or off according to their class.
 */
#include "platform/ui/message_handlers_win.h"

#include "platform/ui/application_win.h"

namespace qv {

void InstallMessageMulticast() {
  Application().OnMessage = DispatchApplicationMessage;
  // Each failing handler gets its own report, as any other handler's exception does.
  MessageHandlers.OnException = [](std::exception_ptr error) {
    // HandleCallbackException takes no argument, so the stored error is thrown again to be the
    // current exception while it runs.
    try {
      std::rethrow_exception(error);
    } catch (...) {
      HandleCallbackException();
    }
  };
}

void SetControlsEnabledByClass(TWinControl* container, const std::vector<TClass>& classes,
                               bool enabled, TEnableScope scope,
                               const std::vector<TClass>& excludeClasses,
                               const std::vector<const TComponent*>& excludeControls) {
  if (!container) return;
  switch (scope) {
    case TEnableScope::esComponents:
      // This goes by ownership, not by parent, so an owned control is reached wherever it is
      // placed; owned components that are not controls are skipped.
      for (size_t i = 0; i < container->ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(container->Components(i));
        if (!control) continue;
        for (TClass c : classes)
          if (c(control)) control->SetEnabled(enabled);
      }
      break;
    case TEnableScope::esControls:
      for (size_t i = 0; i < container->ControlCount(); ++i) {
        TControl* control = container->Controls(i);
        // An exclusion beats a match, so a base class can be listed and one of its derived classes
        // left out.
        if (control->Parent() == container && IsInstanceOfAny(control, classes) &&
            !IsInstanceOfAny(control, excludeClasses) && !IsInControlList(control, excludeControls))
          control->SetEnabled(enabled);
      }
      break;
  }
}

}  // namespace qv
