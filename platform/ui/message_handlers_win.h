#pragma once
// The multicast's hook-up to the application object and the helper that enables
// or disables groups of a container's children.

#include <vector>

#include "platform/ui/controls_win.h"
#include "platform/ui/message_handlers.h"

namespace qv {

// Points the application's message hook at DispatchApplicationMessage.
void InstallMessageMulticast();

enum class TEnableScope { esComponents, esControls };

// esComponents: the components the container owns that are instances of the
// classes (the exclusions are not consulted); esControls: its child controls that
// are instances of the classes, of none of ExcludeClasses and not in ExcludeControls.
void SetControlsEnabledByClass(TWinControl* container, const std::vector<TClass>& classes,
                               bool enabled, TEnableScope scope,
                               const std::vector<TClass>& excludeClasses = {},
                               const std::vector<const TComponent*>& excludeControls = {});

}  // namespace qv
