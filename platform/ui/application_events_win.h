#pragma once
// A component that receives the application's events beside other such
// components: every instance's OnIdle runs at each idle, in creation order.

#include <functional>

#include "platform/ui/component.h"

namespace qv {

class TApplicationEvents : public TComponent {
 public:
  // Joins the application object of the moment (none: it stays silent).
  explicit TApplicationEvents(TComponent* owner);
  ~TApplicationEvents() override;
  std::string ClassName() const override { return "TApplicationEvents"; }

  // `done` starts true and is shared by all handlers of one idle: any handler
  // that leaves it false makes the loop look again before it waits.
  std::function<void(TObject* sender, bool& done)> OnIdle;
};

}  // namespace qv
