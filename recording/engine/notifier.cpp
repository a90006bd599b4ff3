/*
 * Keeps pairs of type and recipient for a carrier and calls the matching recipients with that
 * carrier as sender. TNotifierObject holds the list and does the work; TNotifierPersistent and
 * TNotifierComponent each own one and forward their calls to it. Recipients are held as plain
 * pointers, so a recipient must delete its registrations before it is destroyed, or Notify would
 * call into a dead object.
 */
#include "recording/engine/notifier.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "platform/text/format.h"

namespace qv {

namespace {

// Every type is tried, also after one fails; true when all succeeded.
template <class F>
bool ForEachType(std::initializer_list<TNotificationType> types, F&& f) {
  bool result = true;
  // f(t) stands before the && so that it also runs once result is false. An exception, as for a
  // duplicate registration, ends the loop and leaves the earlier types registered.
  for (TNotificationType t : types) result = f(t) && result;
  return result;
}

// Takes digits from the low end and puts each in front, then pads to 8: 0x1A2B becomes 00001A2B.
// The loop runs at least once, so null gives 00000000, and longer addresses are kept whole.
std::string AddressHex(const void* p) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  std::string s;
  do {
    s.insert(s.begin(), kDigits[v & 0xF]);
    v >>= 4;
  } while (v);
  if (s.size() < 8) s.insert(0, 8 - s.size(), '0');
  return s;
}

}  // namespace

// The owner is only stored, so a carrier can pass itself while it is still being constructed.
TNotifierObject::TNotifierObject(TObject* owner) : FOwner(owner) {}

TNotifierObject::~TNotifierObject() = default;

std::vector<TNotifierObject::TEntry>::iterator TNotifierObject::FindNotification(
    TNotificationType type, const TNotificationRecipient& recipient) {
  return std::find_if(FNotificationList.begin(), FNotificationList.end(), [&](const TEntry& e) {
    return e.Type == type && SameMethod(e.Recipient.AsMethod(), recipient.AsMethod());
  });
}

// Returns true or throws. The check keeps at most one entry for each pair, which is why
// DeleteNotification can stop at the first match.
bool TNotifierObject::RegisterNotification(TNotificationType type,
                                           TNotificationRecipient recipient) {
  if (FindNotification(type, recipient) != FNotificationList.end()) {
    const TMethod m = recipient.AsMethod();
    throw std::runtime_error(
        FormatText("Code: %s Data: %s function and %d notification type already exists",
                   {AddressHex(m.Code), AddressHex(m.Data), static_cast<int>(type)}));
  }
  FNotificationList.push_back({type, recipient});
  return true;
}

bool TNotifierObject::DeleteNotification(TNotificationType type, TNotificationRecipient recipient) {
  const auto found = FindNotification(type, recipient);
  // A missing registration is no error here, unlike a duplicate one above.
  if (found == FNotificationList.end()) return false;
  FNotificationList.erase(found);
  return true;
}

void TNotifierObject::Notify(TNotificationType type) {
  // By index: a recipient that deletes a registration must not break the walk.
  for (size_t i = 0; i < FNotificationList.size(); ++i) {
    // A copy, because the recipient may register or delete during the call and so move the list's
    // storage. A matching recipient added meanwhile is still reached by this walk.
    const TEntry e = FNotificationList[i];
    if (e.Type == type && e.Recipient) e.Recipient(FOwner, type);
  }
}

TNotifierPersistent::TNotifierPersistent() : Notifier(this) {}

TNotifierPersistent::~TNotifierPersistent() = default;

bool TNotifierPersistent::RegisterNotification(TNotificationType type,
                                               TNotificationRecipient recipient) {
  return Notifier.RegisterNotification(type, recipient);
}

bool TNotifierPersistent::DeleteNotification(TNotificationType type,
                                             TNotificationRecipient recipient) {
  return Notifier.DeleteNotification(type, recipient);
}

void TNotifierPersistent::Notify(TNotificationType type) {
  Notifier.Notify(type);
}

TNotifierComponent::TNotifierComponent(TComponent* owner) : TComponent(owner), Notifier(this) {}

TNotifierComponent::~TNotifierComponent() = default;

bool TNotifierComponent::RegisterNotification(TNotificationType type,
                                              TNotificationRecipient recipient) {
  return Notifier.RegisterNotification(type, recipient);
}

bool TNotifierComponent::RegisterNotification(std::initializer_list<TNotificationType> types,
                                              TNotificationRecipient recipient) {
  // Goes through the virtual single form, so a derived class that overrides it sees each type.
  return ForEachType(types,
                     [&](TNotificationType t) { return RegisterNotification(t, recipient); });
}

bool TNotifierComponent::DeleteNotification(TNotificationType type,
                                            TNotificationRecipient recipient) {
  return Notifier.DeleteNotification(type, recipient);
}

bool TNotifierComponent::DeleteNotification(std::initializer_list<TNotificationType> types,
                                            TNotificationRecipient recipient) {
  return ForEachType(types, [&](TNotificationType t) { return DeleteNotification(t, recipient); });
}

void TNotifierComponent::Notify(TNotificationType type) {
  Notifier.Notify(type);
}

}  // namespace qv
