/*
 * Checks that TCallThread runs calls from one or several callers on a single thread of its own,
 * one after the other. The tests change plain variables inside the calls without a lock or
 * atomics; that holds only because Run keeps the calls apart and returns after its call has ended.
 */
#include "platform/threading/call_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qv {
namespace {

TEST(CallThread, EveryCallRunsOnOneThreadOfItsOwnAndIsOverWhenRunReturns) {
  TCallThread calls;
  std::set<std::thread::id> ran;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i)
    calls.Run([&, i] {
      ran.insert(std::this_thread::get_id());
      order.push_back(i);
    });
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_NE(*ran.begin(), std::this_thread::get_id());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(CallThread, WhatACallThrowsReachesTheCallerAndTheThreadGoesOn) {
  TCallThread calls;
  EXPECT_THROW(calls.Run([] { throw std::runtime_error("refused"); }), std::runtime_error);
  bool ran = false;
  calls.Run([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(CallThread, CallersOnSeveralThreadsTakeTurns) {
  TCallThread calls;
  int inside = 0, most = 0, total = 0;
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([&] {
      for (int i = 0; i < 50; ++i)
        calls.Run([&] {
          // Two overlapping calls would raise inside to 2, and most would keep that value after
          // both had left.
          most = std::max(most, ++inside);
          ++total;
          --inside;
        });
    });
  for (std::thread& c : callers) c.join();
  EXPECT_EQ(most, 1);
  EXPECT_EQ(total, 200);
}

}  // namespace
}  // namespace qv
