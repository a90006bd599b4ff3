/*
 * Exercises ownership, delayed destruction and menu items in the component tree. Probes append
 * their names to a shared list as they are destroyed, and the tests that compare this list clear
 * it first. The release queue is a single instance shared by the tests, so those that release
 * something leave it empty for the next one.
 */
#include "platform/ui/component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/menus.h"

namespace qv {
namespace {

std::vector<std::string> destroyed;

class TProbe : public TComponent {
 public:
  TProbe(TComponent* owner, std::string name) : TComponent(owner) { SetName(std::move(name)); }
  // This body runs before the base destructor, so an owner's name is recorded ahead of the names
  // of the components it takes with it.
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
  // b1 belongs to b, so the form counts only b and c.
  EXPECT_EQ(form->ComponentCount(), 2u);
  delete form;
  // After a, deleted by hand, the form records itself, then destroys c before the older b, which
  // in turn takes b1.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "form", "c", "b", "b1"}));
}

TEST(Component, NameIsAStringPropertyAndTagIsNot) {
  TComponent c;
  c.SetName("Btn");
  // Lookup ignores case, and an unknown name gives pkNone instead of an exception.
  EXPECT_EQ(c.PropertyInfo("NAME").Kind, TPropertyKind::pkString);
  EXPECT_EQ(c.PropertyInfo("tag").Kind, TPropertyKind::pkOther);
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
      // Depth is 2 here, so this drains for level 1, the level of the release itself; only a lower
      // level may destroy the form.
      EXPECT_EQ(queue.Drain(TReleaseQueue::Depth() - 1), 0u);  // its loop is at depth 1
    }
    EXPECT_EQ(queue.Drain(TReleaseQueue::Depth()), 0u);
  }
  // Both guards have ended, so the level is 0, below the 1 of the release, and the two calls count
  // as one entry.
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
  // The child's destruction must remove its entry, or the next drain would delete it a second
  // time.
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
  // The handler refers to a local variable and the queue outlives this test, so it is taken out
  // before that variable goes.
  queue.SetWakeHandler({});
  EXPECT_EQ(wakes, 1);
  queue.Drain(0);
}

TEST(Menu, TheTranslatorSeesTheTopLevelItemsWithCaptionAndHint) {
  TComponent form;
  // Declared after the form, the menu is destroyed first and leaves its owner before the form
  // destroys the rest.
  TMenu menu(&form);
  auto* open = new TMenuItem(&form);
  open->SetName("OpenLink");
  auto* sub = new TMenuItem(&form);
  menu.Items().Add(open);
  open->Add(sub);
  EXPECT_EQ(menu.ContainerKind(), TContainerKind::ckMenu);
  // The form owns both items, but sub hangs below open, so the menu shows only one child.
  ASSERT_EQ(menu.ChildCount(), 1u);
  ITranslatable* item = menu.Child(0);
  EXPECT_EQ(item->Name(), "OpenLink");
  item->SetStringProperty("caption", "Aç");
  item->SetStringProperty("Hint", "Linki aç");
  EXPECT_EQ(open->Caption, "Aç");
  EXPECT_EQ(open->Hint, "Linki aç");
  EXPECT_EQ(item->PropertyInfo("Checked").Kind, TPropertyKind::pkOther);
}

TEST(Menu, AnItemGoesWithItsParentItemOrItsOwnerWhicheverIsFirst) {
  auto* form = new TComponent;
  auto* parent = new TMenuItem(form);
  auto* a = new TMenuItem(form);
  auto* b = new TMenuItem(form);
  parent->Add(a);
  parent->Add(b);
  delete b;  // through its owner's side
  EXPECT_EQ(parent->Count(), 1u);
  parent->Clear();  // destroys a, which leaves the form
  EXPECT_EQ(parent->Count(), 0u);
  // Only parent remains: a and b each left the form as well as their parent item.
  EXPECT_EQ(form->ComponentCount(), 1u);
  delete form;
}

TEST(Menu, AnItemClicksOnlyWhenEnabled) {
  TMenuItem item;
  int clicks = 0;
  item.OnClick = [&](TObject*) { ++clicks; };
  item.Click();
  item.Enabled = false;
  item.Click();
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace qv
