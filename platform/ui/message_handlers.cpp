/*
 * Passes one message through an ordered list of handlers that may change the list while they are
 * being called. Each entry gets a rising serial in Add, and Dispatch uses it to find its place
 * again after every call. The free functions forward to the one global list.
 */
#include "platform/ui/message_handlers.h"

#include <algorithm>

namespace qv {

TMessageHandlerList MessageHandlers;

void TMessageHandlerList::Add(const std::vector<TMessageEvent>& handlers) {
  for (const TMessageEvent& h : handlers) FEntries.push_back({FNextSerial++, h});
}

// Handler functions cannot be compared, so the object alone decides; an object added twice needs
// two calls.
void TMessageHandlerList::Remove(const TMessageEvent& handler) {
  auto it = std::find_if(FEntries.begin(), FEntries.end(),
                         [&](const TEntry& e) { return e.Event.Object == handler.Object; });
  if (it != FEntries.end()) FEntries.erase(it);
}

void TMessageHandlerList::Dispatch(TMsg& msg, bool& handled) {
  // Walk by serial, not by index, so that removals during a call neither skip an
  // entry nor call one twice.
  const uint64_t last = FNextSerial - 1;
  uint64_t done = 0;
  std::exception_ptr first;
  for (;;) {
    // With serials 1, 2, 3, if handler 1 removes itself and 2, the search for the first serial
    // above 1 lands on 3. An entry added meanwhile gets 4, which is past last and ends the walk.
    auto it = std::upper_bound(FEntries.begin(), FEntries.end(), done,
                               [](uint64_t s, const TEntry& e) { return s < e.Serial; });
    if (it == FEntries.end() || it->Serial > last) break;
    done = it->Serial;
    // A copy: the call may remove its own entry and so destroy the stored function.
    const TMessageHandler code = it->Event.Code;
    if (!code) continue;
    try {
      // A handler that sets handled does not stop the walk; later ones see the value and may
      // change it.
      code(msg, handled);
    } catch (...) {
      if (OnException) {
        OnException(std::current_exception());
      } else if (!first) {
        first = std::current_exception();
      }
    }
  }
  if (first) std::rethrow_exception(first);
}

void ClearMessageHandlers() {
  MessageHandlers.Clear();
}
void AddMessageHandlers(const std::vector<TMessageEvent>& handlers) {
  MessageHandlers.Add(handlers);
}
void RemoveMessageHandler(const TMessageEvent& handler) {
  MessageHandlers.Remove(handler);
}
void DispatchApplicationMessage(TMsg& msg, bool& handled) {
  MessageHandlers.Dispatch(msg, handled);
}

bool IsInstanceOfAny(const TComponent* component, const std::vector<TClass>& classes) {
  if (!component) return false;
  return std::any_of(classes.begin(), classes.end(), [&](TClass c) { return c(component); });
}

bool IsInControlList(const TComponent* component, const std::vector<const TComponent*>& list) {
  return std::find(list.begin(), list.end(), component) != list.end();
}

}  // namespace qv
