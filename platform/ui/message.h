#pragma once
// A queued message as the application's message hook sees it (the fields of the
// Win32 MSG, kept portable so that the multicast is tested natively), and the
// hook's handler type with the object it belongs to.

#include <cstdint>
#include <functional>

namespace qv {

struct TMsg {
  uintptr_t Hwnd = 0;
  uint32_t Message = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  uint32_t Time = 0;
  int32_t PtX = 0;
  int32_t PtY = 0;
};

// Handled = true: the loop neither translates nor dispatches the message.
using TMessageHandler = std::function<void(TMsg& msg, bool& handled)>;

// A handler with its object part: the object is what RemoveMessageHandler compares.
struct TMessageEvent {
  const void* Object = nullptr;
  TMessageHandler Code;
};

template <class T>
TMessageEvent MessageEventOf(T* object, void (T::*method)(TMsg&, bool&)) {
  return {object, [object, method](TMsg& msg, bool& handled) { (object->*method)(msg, handled); }};
}

}  // namespace qv
