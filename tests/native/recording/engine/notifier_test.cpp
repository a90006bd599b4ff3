/*
 * Checks how notifications travel from a carrier to its recipients: registration is kept per type,
 * and a recipient is identified by object and method together. TOutputSize then serves as a real
 * carrier, which notifies on the thread that changes it and holds its lock until the recipients
 * return. Recipients must therefore not wait for another thread that needs the same lock.
 */
#include "recording/engine/notifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "recording/engine/output_size.h"
#include "tests/native/recording/engine/engine_test_support.h"

namespace qv {
namespace {

// Records what it receives. Other does the same as Receive, but gives one object a second method
// and thereby a second recipient.
struct TListener {
  std::vector<std::pair<TObject*, TNotificationType>> Calls;
  void Receive(TObject* sender, TNotificationType type) { Calls.push_back({sender, type}); }
  void Other(TObject* sender, TNotificationType type) { Calls.push_back({sender, type}); }
  // Builds a new value on every call; deleting with it still works because recipients are compared
  // by what they point to.
  TNotificationRecipient Recipient() {
    return TNotificationRecipient::Of<&TListener::Receive>(this);
  }
};

TEST(Notifier, CallsTheRecipientsOfATypeInRegistrationOrderWithTheCarrierAsSender) {
  TNotifierComponent carrier;
  std::vector<int> order;
  struct TOrdered {
    std::vector<int>* Order;
    int Id;
    void Receive(TObject*, TNotificationType) { Order->push_back(Id); }
  } first{&order, 1}, second{&order, 2};
  TListener listener;
  carrier.RegisterNotification(ntOutputSizeChanged,
                               TNotificationRecipient::Of<&TOrdered::Receive>(&first));
  // One call registers the listener under both types, and each of them can be deleted on its own
  // later.
  carrier.RegisterNotification({ntOutputSizeChanged, ntClientAreaChanged}, listener.Recipient());
  carrier.RegisterNotification(ntOutputSizeChanged,
                               TNotificationRecipient::Of<&TOrdered::Receive>(&second));

  carrier.Notify(ntOutputSizeChanged);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  ASSERT_EQ(listener.Calls.size(), 1u) << "registered for two types, notified of one";
  EXPECT_EQ(listener.Calls[0].first, &carrier);
  EXPECT_EQ(listener.Calls[0].second, ntOutputSizeChanged);

  // Deleting one type keeps the other.
  EXPECT_TRUE(carrier.DeleteNotification(ntOutputSizeChanged, listener.Recipient()));
  carrier.Notify(ntOutputSizeChanged);
  carrier.Notify(ntClientAreaChanged);
  ASSERT_EQ(listener.Calls.size(), 2u);
  EXPECT_EQ(listener.Calls[1].second, ntClientAreaChanged);
  EXPECT_FALSE(carrier.DeleteNotification(ntOutputSizeChanged, listener.Recipient()))
      << "no longer registered";
  // Nobody registered for this type, so the call must pass without effect.
  carrier.Notify(ntComponentLoaded);
  EXPECT_EQ(listener.Calls.size(), 2u);
}

TEST(Notifier, RefusesTheSameRecipientTwiceForOneType) {
  TNotifierComponent carrier;
  TListener a, b;
  ASSERT_TRUE(carrier.RegisterNotification(ntOutputSizeChanged, a.Recipient()));
  // Another object or another method is another recipient.
  EXPECT_TRUE(carrier.RegisterNotification(ntOutputSizeChanged, b.Recipient()));
  EXPECT_TRUE(carrier.RegisterNotification(ntOutputSizeChanged,
                                           TNotificationRecipient::Of<&TListener::Other>(&a)));
  try {
    carrier.RegisterNotification(ntOutputSizeChanged, a.Recipient());
    ADD_FAILURE() << "second registration accepted";
  } catch (const std::runtime_error& e) {
    const std::string m = e.what();
    // rfind from position 0 can only match at the start, which makes this a prefix check.
    EXPECT_EQ(m.rfind("Code: ", 0), 0u) << m;
    EXPECT_NE(m.find(" function and 2 notification type already exists"), std::string::npos) << m;
  }
  carrier.Notify(ntOutputSizeChanged);
  // Had the refused registration been added before the exception, this count would be 3.
  EXPECT_EQ(a.Calls.size(), 2u) << "list unchanged: Receive and Other once each";
}

TEST(Notifier, ReachesObjectsKnownOnlyByTheirInterface) {
  struct TRecipient : INotifierRecipient {
    int Count = 0;
    void ReceiveNotification(TObject*, TNotificationType) override { ++Count; }
  } r;
  TOutputSize size;
  INotifierRecipient& asInterface = r;
  // The recipient is made from the interface alone; the call still arrives in the derived class's
  // override.
  size.RegisterNotification(ntOutputSizeChanged, asInterface.AsRecipient());
  size.SetWidth(10);
  EXPECT_EQ(r.Count, 1);
  EXPECT_TRUE(size.DeleteNotification(ntOutputSizeChanged, asInterface.AsRecipient()));
}

TEST(OutputSize, NotifiesOnlyRealChangesWithItsLockHeld) {
  test::TDeadlockGuard guard;
  TOutputSize size;
  struct TProbe {
    TOutputSize* Size = nullptr;
    int Calls = 0;
    bool OtherThreadGotTheLock = false;
    std::thread Other;
    void Receive(TObject* sender, TNotificationType) {
      ++Calls;
      EXPECT_EQ(sender, Size);
      // The helper thread tries to take the lock while the notification is running. Joining it in
      // here would deadlock, since the lock is released only after this method returns.
      Other = std::thread([this] {
        Size->Lock();
        Got = true;
        Size->UnLock();
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      // If the lock were free, the helper would normally have it within the 30 ms; false means it
      // is still waiting.
      OtherThreadGotTheLock = Got.load();
    }
    std::atomic<bool> Got{false};
  };
  size.SetSize(640, 360);
  TProbe probe;
  probe.Size = &size;
  const auto recipient = TNotificationRecipient::Of<&TProbe::Receive>(&probe);
  size.RegisterNotification(ntOutputSizeChanged, recipient);
  size.SetSize(640, 360);
  EXPECT_EQ(probe.Calls, 0) << "same size";
  std::thread change([&] { size.SetWidth(641); });
  change.join();
  // The join is also needed before the next notification: assigning to a std::thread that is still
  // joinable ends the program.
  probe.Other.join();  // it got the lock once the notification had returned
  EXPECT_TRUE(probe.Got);
  EXPECT_EQ(probe.Calls, 1);
  EXPECT_FALSE(probe.OtherThreadGotTheLock) << "the lock is held while recipients run";
  probe.Got = false;
  size.SetHeight(360);
  EXPECT_EQ(probe.Calls, 1) << "height unchanged";
  // Width and height both change, yet recipients are called once, taking Calls from 1 to 2.
  size.SetSize(100, 100);
  probe.Other.join();
  EXPECT_EQ(probe.Calls, 2);
  EXPECT_TRUE(size.Equal(100, 100));
  // The probe is declared after the size and is destroyed first, so its registration is removed
  // before that.
  size.DeleteNotification(ntOutputSizeChanged, recipient);
}

TEST(OutputSize, AssignsOnlyFromAnOutputSize) {
  TOutputSize a, b;
  b.SetSize(320, 200);
  a.Assign(b);
  EXPECT_TRUE(a.Equal(320, 200));

  // Only the reported class name resembles a client area; it ends up in the error message.
  struct TClientAreaLike : TNotifierPersistent {
    std::string ClassName() const override { return "TClientArea"; }
  } area;
  try {
    a.Assign(area);
    ADD_FAILURE() << "assigned from another class";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "TClientArea is not TOutputSize");
  }
  // The refused assignment must leave the earlier size in place.
  EXPECT_TRUE(a.Equal(320, 200));
}

}  // namespace
}  // namespace qv
