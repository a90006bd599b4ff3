/*
 * Checks the list of message handlers: the order of calls, the handled flag, exceptions, and
 * changes made to the list by a handler that is running. An entry pairs an object with a function,
 * and removal goes by the object alone. The closing tests cover the program-wide list and the
 * helpers that test a component's class or look it up in a list.
 */
#include "platform/ui/message_handlers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

// Gives each test a new list and an empty log of calls. The elements of objects are used only for
// their addresses, as the identities of up to four handlers.
struct MessageHandlerList : ::testing::Test {
  TMessageHandlerList list;
  std::vector<std::string> calls;
  int objects[4] = {};

  // Builds an entry that logs its index and then runs extra, if there is one. Two calls with the
  // same index give entries with the same object, so a newly built entry can be handed to Remove
  // to take out an older one. The function holds copies of index and extra, because it outlives
  // this call.
  TMessageEvent Handler(int index, std::function<void(TMsg&, bool&)> extra = {}) {
    return {&objects[index], [this, index, extra](TMsg& m, bool& h) {
              calls.push_back(std::to_string(index));
              if (extra) extra(m, h);
            }};
  }
  // Sends one message through the list and returns the flag as the handlers left it; it starts as
  // false.
  bool Dispatch() {
    TMsg msg{};
    msg.Message = 514;
    bool handled = false;
    list.Dispatch(msg, handled);
    return handled;
  }
};

TEST_F(MessageHandlerList, EveryHandlerRunsInOrderAndTheLastHandledValueWins) {
  list.Add({Handler(0, [](TMsg&, bool& h) { h = true; }), Handler(1)});
  list.Add({Handler(2, [](TMsg&, bool& h) { h = false; })});
  // 0 sets the flag, 1 leaves it alone and 2 clears it. Handler 3, added below, sets it again.
  EXPECT_FALSE(Dispatch());
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "1", "2"}));
  calls.clear();
  list.Add({Handler(3, [](TMsg&, bool& h) { h = true; })});
  EXPECT_TRUE(Dispatch());
}

TEST_F(MessageHandlerList, AThrowingHandlerIsReportedAndTheLaterOnesStillRun) {
  auto fail = [](const char* what) {
    return [what](TMsg&, bool&) { throw std::runtime_error(what); };
  };
  list.Add({Handler(0, fail("first")), Handler(1), Handler(2, fail("second")), Handler(3)});
  std::vector<std::string> reported;
  list.OnException = [&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& error) {
      reported.push_back(error.what());
    }
  };
  Dispatch();
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(reported, (std::vector<std::string>{"first", "second"}));

  // Nobody to report to: the first one leaves the dispatch, after the others ran.
  calls.clear();
  list.OnException = nullptr;
  try {
    Dispatch();
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "first");
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST_F(MessageHandlerList, RemoveTakesOnlyTheFirstEntryOfTheObjectAndKeepsTheOrder) {
  list.Add({Handler(0), Handler(1), Handler(0), Handler(2)});
  // Two entries share object 0; the one in front goes and the one between 1 and 2 stays.
  list.Remove(Handler(0));
  list.Remove(Handler(3));  // no entry: nothing happens
  Dispatch();
  EXPECT_EQ(calls, (std::vector<std::string>{"1", "0", "2"}));
}

TEST_F(MessageHandlerList, HandlersRemovedDuringADispatchAreNotCalledAndNoneTwice) {
  // A handler that already ran stays in the log, and one removed before its turn never enters it.
  // In the third row handler 2 removes 0 and itself: 3 moves from position 3 to 1 and must still
  // be called, exactly once.
  const struct {
    const char* what;
    int removerIndex;
    std::vector<int> removes;
    std::vector<std::string> expected;
  } cases[] = {
      {"itself", 1, {1}, {"0", "1", "2", "3"}},
      {"a later one", 1, {2}, {"0", "1", "3"}},
      {"an earlier one and itself", 2, {0, 2}, {"0", "1", "2", "3"}},
      {"everything", 0, {0, 1, 2, 3}, {"0"}},
  };
  for (const auto& c : cases) {
    list.Clear();
    calls.clear();
    for (int i = 0; i < 4; ++i)
      list.Add(
          {Handler(i, i == c.removerIndex ? std::function<void(TMsg&, bool&)>([&](TMsg&, bool&) {
                     for (int r : c.removes) list.Remove(Handler(r));
                   })
                                          : nullptr)});
    Dispatch();
    EXPECT_EQ(calls, c.expected) << c.what;
  }
}

TEST_F(MessageHandlerList, AHandlerAddedDuringADispatchWaitsForTheNextMessage) {
  list.Add({Handler(0, [&](TMsg&, bool&) {
    // The condition limits this to one addition: at the second message the list already holds two
    // entries.
    if (list.Count() == 1) list.Add({Handler(1)});
  })});
  Dispatch();
  EXPECT_EQ(calls, (std::vector<std::string>{"0"}));
  Dispatch();
  EXPECT_EQ(calls, (std::vector<std::string>{"0", "0", "1"}));
}

TEST_F(MessageHandlerList, AHandlerSeesTheMessageAndMayChangeItForTheNext) {
  std::vector<uint32_t> seen;
  list.Add({{&objects[0],
             [&](TMsg& m, bool&) {
               seen.push_back(m.Message);
               m.Message = 522;
             }},
            {&objects[1], [&](TMsg& m, bool&) { seen.push_back(m.Message); }}});
  Dispatch();
  EXPECT_EQ(seen, (std::vector<uint32_t>{514, 522}));
}

TEST(MessageHandlers, TheProgramListIsTheOneTheHookDispatches) {
  // The list belongs to the whole program, so it is emptied before the test and again after it, as
  // the entry refers to local variables.
  ClearMessageHandlers();
  int calls = 0, owner = 0;
  AddMessageHandlers({{&owner, [&](TMsg&, bool&) { ++calls; }}});
  TMsg msg{};
  bool handled = false;
  DispatchApplicationMessage(msg, handled);
  // The entry needs no function here, since the object is what identifies it.
  RemoveMessageHandler({&owner, nullptr});
  DispatchApplicationMessage(msg, handled);
  EXPECT_EQ(calls, 1);
  ClearMessageHandlers();
}

struct TBase : TComponent {};
struct TDerived : TBase {};
struct TOther : TComponent {};

TEST(ControlHelpers, ClassTestsAcceptDerivedClassesAndListsCompareIdentity) {
  TDerived derived;
  TOther other;
  // derived is not a TOther, but it is a TBase through its base class, and one match in the list
  // is enough.
  EXPECT_TRUE(IsInstanceOfAny(&derived, {&InstanceOf<TOther>, &InstanceOf<TBase>}));
  EXPECT_FALSE(IsInstanceOfAny(&other, {&InstanceOf<TBase>}));
  EXPECT_FALSE(IsInstanceOfAny(&derived, {}));
  EXPECT_FALSE(IsInstanceOfAny(nullptr, {&InstanceOf<TComponent>}));
  // Same class and same state as derived, but another object, so the list lookup must not find it.
  TDerived twin;
  EXPECT_TRUE(IsInControlList(&derived, {&other, &derived}));
  EXPECT_FALSE(IsInControlList(&twin, {&other, &derived}));
}

}  // namespace
}  // namespace qv
