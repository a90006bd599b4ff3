#pragma once
// The application's one message hook made into an ordered list of handlers
// (MessageHandlers), and class tests used by the control helpers.

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/message.h"

namespace qv {

class TMessageHandlerList {
 public:
  void Clear() { FEntries.clear(); }
  // Appends the handlers in the given order; duplicates are kept.
  void Add(const std::vector<TMessageEvent>& handlers);
  // Removes the first entry whose object is the handler's object.
  void Remove(const TMessageEvent& handler);
  size_t Count() const { return FEntries.size(); }

  // Calls every handler once, in list order, with the same message and Handled.
  // A handler may remove handlers: a removed one is not called afterwards; one
  // added meanwhile waits for the next message. A handler that throws is reported
  // to OnException and the later ones still see the message (a button release that
  // ends a drag must reach every sizer); without OnException the first exception is
  // thrown on once every handler has run.
  void Dispatch(TMsg& msg, bool& handled);

  std::function<void(std::exception_ptr)> OnException;

 private:
  struct TEntry {
    uint64_t Serial;  // rises along the list: appends only, removal keeps the order
    TMessageEvent Event;
  };
  std::vector<TEntry> FEntries;
  uint64_t FNextSerial = 1;
};

// The program's list, which the application's hook dispatches to.
extern TMessageHandlerList MessageHandlers;

void ClearMessageHandlers();
void AddMessageHandlers(const std::vector<TMessageEvent>& handlers);
void RemoveMessageHandler(const TMessageEvent& handler);
void DispatchApplicationMessage(TMsg& msg, bool& handled);

// True when the component is an instance of one of the classes (or derived).
bool IsInstanceOfAny(const TComponent* component, const std::vector<TClass>& classes);
// True when the component is one of the listed objects.
bool IsInControlList(const TComponent* component, const std::vector<const TComponent*>& list);

}  // namespace qv
