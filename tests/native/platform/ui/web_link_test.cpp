#include "platform/ui/web_link.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WebLink, OnlyHttpAndHttpsLinksWithAHostPass) {
  const struct {
    const char* link;
    bool web;
  } cases[] = {
      {"https://example.com/a?b=c#d", true},
      {"HTTP://Example.com", true},
      {"http://host:8080/path@x", true},             // an @ in the path is no user info
      {"https://d\xC3\xBC.example/\xC3\xA7", true},  // UTF-8 in an IRI
      {"", false},
      {"example.com", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"C:\\Windows\\notepad.exe", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {"http://", false},
      {"https:///path", false},
      {"http://user@/x", false},
      {"http://:80/x", false},
      {"http://a.com/\" --new-window \"file:///c:/x", false},  // breaks out of the quotes
      {"http://a.com/ b", false},
      {"http://a.com/\tb", false},
      {"http://a.com\\..\\x", false},
      {"http://a.com/<script>", false},
      // Links that read as another: user info, and text turned around by a
      // bidirectional control (U+202A..U+202E, U+2066..U+2069).
      {"http://user@host:8080/path", false},
      {"https://user:pw@host/x", false},
      {"https://bank.example@evil.example/", false},
      {"https://a.com/\xE2\x80\xAEgnp.exe", false},  // U+202E
      {"https://a.com/\xE2\x80\xAAx", false},        // U+202A
      {"https://a.com/x\xE2\x81\xA6", false},        // U+2066
      {"https://a.com/\xE2\x81\xA9x", false},        // U+2069
      {"https://a.com/\xE2\x80\xA9x", true},         // U+2029 is no such control
      {"https://a.com/\xE2\x81\xAAx", true},         // nor U+206A
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebLink(c.link), c.web) << c.link;
}

}  // namespace
}  // namespace qv
