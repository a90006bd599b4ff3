#pragma once
// The folder of the shared test data (tests/fixtures), as an absolute UTF-8 path that the
// test programs can open natively and under Wine.

#include <string>

namespace qv::test {

std::string FixturesDir();  // ends with a separator

}  // namespace qv::test
