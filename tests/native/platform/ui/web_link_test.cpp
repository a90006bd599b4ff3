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
      {"http://user@host:8080/path", true},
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
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebLink(c.link), c.web) << c.link;
}

}  // namespace
}  // namespace qv
