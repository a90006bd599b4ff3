/*
 * Enters each component in the application's listener list on creation and takes it out on
 * destruction, if an application object exists then.
 */
#include "platform/ui/application_events_win.h"

#include "platform/ui/application_win.h"

namespace qv {

TApplicationEvents::TApplicationEvents(TComponent* owner) : TComponent(owner) {
  if (TApplication* app = TApplication::Instance()) app->FEvents.push_back(this);
}

TApplicationEvents::~TApplicationEvents() {
  if (TApplication* app = TApplication::Instance()) std::erase(app->FEvents, this);
}

}  // namespace qv
