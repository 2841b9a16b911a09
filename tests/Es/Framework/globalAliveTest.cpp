// The keep-alive list: registered functions run in order and can be removed.
#include "Es/Framework/globalAlive.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GlobalAliveTest, FunctionsRunInOrderAndCanBeRemoved) {
  // A static needs no capture, so the lambdas can still convert to plain function pointers. It
  // outlives the test and is cleared for repeated runs.
  static std::string calls;
  calls.clear();
  GlobalAliveImplementation alive;
  auto a = [] { calls += 'a'; };
  auto b = [] { calls += 'b'; };
  alive.Add(a);
  alive.Add(b);
  alive.Alive();
  alive.Remove(a);
  alive.Alive();
  // The first pass adds "ab", the second only "b".
  EXPECT_EQ(calls, "abb");
}

TEST(GlobalAliveTest, AFunctionIsListedOnceAndRemovingAnAbsentOneChangesNothing) {
  static std::string calls;
  calls.clear();
  GlobalAliveImplementation alive;
  auto a = [] { calls += 'a'; };
  auto b = [] { calls += 'b'; };
  alive.Add(a);
  alive.Add(b);
  // The repeated add neither duplicates the function nor moves it behind b.
  alive.Add(a);
  EXPECT_EQ(alive.Count(), 2);
  alive.Remove([] {});
  EXPECT_EQ(alive.Count(), 2);
  alive.Alive();
  EXPECT_EQ(calls, "ab");
}

TEST(GlobalAliveTest, TheBaseInterfaceDoesNothing) {
  GlobalAliveInterface base;
  GlobalAliveInterface *previous = InstallGlobalAlive(&base);
  // Fails the test if the base ever runs what it was given.
  base.Add([] { FAIL(); });
  GlobalAlive();
  base.Remove([] {});
  InstallGlobalAlive(previous);
}

} // namespace
