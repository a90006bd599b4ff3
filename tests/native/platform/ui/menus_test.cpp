/*
 * Checks what a translator sees of a menu, how menu items are destroyed and when a click reaches
 * its handler. An item can hang on two sides, the component that owns it and the parent item it
 * was added to. Whichever goes first destroys it, and the item then leaves the other side's list.
 */
#include "platform/ui/menus.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(Menu, TheTranslatorSeesTheTopLevelItemsWithCaptionAndHint) {
  TComponent form;
  TMenu menu(&form);
  auto* open = new TMenuItem(&form);
  open->SetName("OpenLink");
  auto* sub = new TMenuItem(&form);
  menu.Items().Add(open);
  open->Add(sub);
  EXPECT_EQ(menu.ContainerKind(), TContainerKind::ckMenu);
  // form owns both items, but sub hangs under open and is not a child of the menu.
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
  // Only parent is left.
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
