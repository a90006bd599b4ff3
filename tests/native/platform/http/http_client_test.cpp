#include "platform/http/http_client.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(IsValidHostSetting, NameOrAddressWithOptionalPort) {
  for (const char* good : {"127.0.0.1", "127.0.0.1:8443", "api.example.com", "a-b.c:1"})
    EXPECT_TRUE(IsValidHostSetting(good)) << good;
  // Nothing that could carry a path, credentials, a second host or a header.
  for (const char* bad : {"", ":443", "host:", "host:0", "host:65536", "host:12a", "user@host",
                          "host/path", "host?x", "host\r\nX: y", "host host", "-host", ".host",
                          "host:443:1", "[::1]"})
    EXPECT_FALSE(IsValidHostSetting(bad)) << bad;
}

}  // namespace
}  // namespace qv
