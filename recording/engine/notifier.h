#pragma once
// The recorder's components tell each other about changes by notifications instead
// of holding references to each other: a carrier (a persistent or a component)
// owns a notifier, recipients register for the types they want, and Notify calls
// them in registration order on the notifying thread.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "recording/engine/recorder_misc.h"
#include "recording/engine/recorder_types.h"

namespace qv {

// A method to be called with (Sender, NotificationType). Two recipients are the same
// when they call the same code on the same object.
class TNotificationRecipient {
 public:
  using TCode = void (*)(void* object, TObject* sender, TNotificationType type);

  TNotificationRecipient() = default;
  TNotificationRecipient(TCode code, void* object) : FCode(code), FObject(object) {}

  // Binds `Method` of `object`: TNotificationRecipient::Of<&TFoo::Receive>(foo).
  template <auto Method, class T>
  static TNotificationRecipient Of(T* object) {
    return {[](void* o, TObject* sender, TNotificationType type) {
              (static_cast<T*>(o)->*Method)(sender, type);
            },
            object};
  }

  explicit operator bool() const { return FCode != nullptr; }
  void operator()(TObject* sender, TNotificationType type) const { FCode(FObject, sender, type); }
  TMethod AsMethod() const { return {reinterpret_cast<const void*>(FCode), FObject}; }

 private:
  TCode FCode = nullptr;
  void* FObject = nullptr;
};

class INotifierBase {
 public:
  virtual bool RegisterNotification(TNotificationType type, TNotificationRecipient recipient) = 0;
  virtual bool DeleteNotification(TNotificationType type, TNotificationRecipient recipient) = 0;
  virtual void Notify(TNotificationType type) = 0;

 protected:
  ~INotifierBase() = default;
};

// An object that receives notifications and can be registered by code that only
// knows this interface.
class INotifierRecipient {
 public:
  virtual void ReceiveNotification(TObject* sender, TNotificationType type) = 0;
  TNotificationRecipient AsRecipient() {
    return TNotificationRecipient::Of<&INotifierRecipient::ReceiveNotification>(this);
  }

 protected:
  ~INotifierRecipient() = default;
};

class ISyncLock {
 public:
  virtual void Lock() = 0;
  virtual void UnLock() = 0;

 protected:
  ~ISyncLock() = default;
};

class IOutputSize {
 public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;

 protected:
  ~IOutputSize() = default;
};

// The registrations of one carrier. Not locked: registrations change only while no
// notification can run (the recorder changes them on the main thread before a
// recording starts).
class TNotifierObject : public INotifierBase {
 public:
  // `owner` is the Sender every recipient receives.
  explicit TNotifierObject(TObject* owner);
  virtual ~TNotifierObject();
  TNotifierObject(const TNotifierObject&) = delete;
  TNotifierObject& operator=(const TNotifierObject&) = delete;

  // Throws when that recipient is already registered for that type.
  bool RegisterNotification(TNotificationType type, TNotificationRecipient recipient) override;
  bool DeleteNotification(TNotificationType type, TNotificationRecipient recipient) override;
  void Notify(TNotificationType type) override;

 private:
  struct TEntry {
    TNotificationType Type;
    TNotificationRecipient Recipient;
  };
  std::vector<TEntry>::iterator FindNotification(TNotificationType type,
                                                 const TNotificationRecipient& recipient);

  std::vector<TEntry> FNotificationList;
  TObject* FOwner;
};

// A value object that notifies (the output size, the client area).
class TNotifierPersistent : public TObject, public INotifierBase {
 public:
  TNotifierPersistent();
  ~TNotifierPersistent() override;
  TNotifierPersistent(const TNotifierPersistent&) = delete;
  TNotifierPersistent& operator=(const TNotifierPersistent&) = delete;

  virtual std::string ClassName() const { return "TNotifierPersistent"; }

  bool RegisterNotification(TNotificationType type, TNotificationRecipient recipient) override;
  bool DeleteNotification(TNotificationType type, TNotificationRecipient recipient) override;
  void Notify(TNotificationType type) override;

 protected:
  TNotifierObject Notifier;
};

// A component that notifies (grabbers, the optimizer, the encoder, the recorder).
class TNotifierComponent : public TComponent, public INotifierBase {
 public:
  explicit TNotifierComponent(TComponent* owner = nullptr);
  ~TNotifierComponent() override;

  std::string ClassName() const override { return "TNotifierComponent"; }

  bool RegisterNotification(TNotificationType type, TNotificationRecipient recipient) override;
  virtual bool RegisterNotification(std::initializer_list<TNotificationType> types,
                                    TNotificationRecipient recipient);
  bool DeleteNotification(TNotificationType type, TNotificationRecipient recipient) override;
  virtual bool DeleteNotification(std::initializer_list<TNotificationType> types,
                                  TNotificationRecipient recipient);
  void Notify(TNotificationType type) override;

 protected:
  TNotifierObject Notifier;
};

}  // namespace qv
