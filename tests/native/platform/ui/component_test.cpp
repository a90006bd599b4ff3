/*
 * Checks how TComponent objects own and destroy each other, and how TReleaseQueue puts off a
 * destruction until it is drained from a low enough depth. Probes write their names to the shared
 * list destroyed as they go, so a test that reads the list clears it first. The queue is a single
 * shared instance, so each test has to leave it empty for the next.
 */
#include "platform/ui/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

std::vector<std::string> destroyed;

class TProbe : public TComponent {
 public:
  TProbe(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
  // Runs before the base destructor destroys the owned components, so an owner is listed ahead of
  // them.
  ~TProbe() override { destroyed.push_back(Name()); }
};

TEST(Component, AnOwnerDestroysItsComponentsLastFirstAndAComponentLeavesItsOwner) {
  destroyed.clear();
  auto* form = new TProbe(nullptr, "form");
  new TProbe(form, "a");
  auto* b = new TProbe(form, "b");
  new TProbe(b, "b1");
  new TProbe(form, "c");
  delete form->FindComponent("A");  // names compare without case
  EXPECT_EQ(form->ComponentCount(), 2u);
  delete form;
  // a was deleted alone. Then form goes, and its remaining components from the last: c, then b,
  // which takes b1 with it.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "form", "c", "b", "b1"}));
}

TEST(Component, NameIsAStringPropertyAndTagIsNot) {
  TComponent c;
  c.SetName("Btn");
  EXPECT_EQ(c.PropertyInfo("NAME").Kind, TPropertyKind::pkString);
  EXPECT_EQ(c.PropertyInfo("tag").Kind, TPropertyKind::pkOther);
  // pkNone means there is no such property, while pkOther is one that exists but is not a string.
  EXPECT_EQ(c.PropertyInfo("Caption").Kind, TPropertyKind::pkNone);
  EXPECT_EQ(c.GetStringProperty("name"), "Btn");
  EXPECT_THROW(c.GetStringProperty("Tag"), std::invalid_argument);
}

// The release queue, driven as the window procedures and loops drive it.
TEST(ReleaseQueue, AComponentGoesOnlyWhenTheLoopIsAboveTheHandlerThatReleasedIt) {
  destroyed.clear();
  auto& queue = TReleaseQueue::Instance();
  auto* form = new TProbe(nullptr, "form");
  {
    TReleaseQueue::TDepthGuard handler;  // inside a window procedure (depth 1)
    form->Release();
    form->Release();  // twice is once
    EXPECT_TRUE(form->ReleasePending());
    {
      TReleaseQueue::TDepthGuard nested;                       // a modal loop run by that handler
      EXPECT_EQ(queue.Drain(TReleaseQueue::Depth() - 1), 0u);  // its loop is at depth 1
    }
    // The depth is 1, the same as at the release, which is not low enough; the drain at depth 0
    // destroys the form.
    EXPECT_EQ(queue.Drain(TReleaseQueue::Depth()), 0u);
  }
  EXPECT_EQ(queue.Drain(TReleaseQueue::Depth()), 1u);  // the top loop
  EXPECT_EQ(destroyed, (std::vector<std::string>{"form"}));
  EXPECT_TRUE(queue.Empty());
}

TEST(ReleaseQueue, AReleasedComponentDestroyedOtherwiseIsForgotten) {
  destroyed.clear();
  auto& queue = TReleaseQueue::Instance();
  auto* form = new TProbe(nullptr, "form");
  auto* child = new TProbe(form, "child");
  child->Release();
  delete form;  // takes the child with it
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Drain(0), 0u);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"form", "child"}));
}

TEST(ReleaseQueue, ReleaseWakesTheLoop) {
  auto& queue = TReleaseQueue::Instance();
  int wakes = 0;
  queue.SetWakeHandler([&] { ++wakes; });
  auto* c = new TProbe(nullptr, "c");
  c->Release();
  // The handler refers to the local wakes, and the queue outlives this test.
  queue.SetWakeHandler({});
  EXPECT_EQ(wakes, 1);
  queue.Drain(0);
}

}  // namespace
}  // namespace qv
