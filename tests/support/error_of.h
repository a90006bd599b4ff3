#pragma once
// The message of the exception an action throws, for tables of failure cases.

#include <exception>
#include <functional>
#include <string>

namespace qv::test {

// The what() of the `E` that `action` throws; "" when it throws nothing. An exception
// of another type goes on and fails the test.
template <class E = std::exception>
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

}  // namespace qv::test
