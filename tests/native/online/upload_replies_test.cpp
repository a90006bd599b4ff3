#include "online/upload_replies.h"

#include <gtest/gtest.h>

#include <string>

#include "app/message_texts.h"

namespace qv {
namespace {

TEST(GetTagValue, Table) {
  struct {
    const char* tag;
    const char* text;
    const char* expected;
  } cases[] = {
      {"link", "<link>a</link><link>b</link>", "a"},  // the first element
      {"link", "<link>open only", ""},                // no closing tag
      {"link", "</link>x<link>y</link>", "y"},        // closing mark before the opening one
      {"link", "<Link>a</Link>", ""},                 // case-sensitive
      {"link", "<link></link>", ""},
      {"link", "  ", ""},
      {" ", "<link>a</link>", ""},
      {"link", "<link>a\r\nb</link>", "a\r\nb"},  // the value as it stands
      {"id", "<idx>1</idx><id>7</id>", "7"},
      {"linktitle", "<linktitle>a</linktitle>b</linktitle>", "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetTagValue(c.tag, c.text), c.expected) << c.tag << " in " << c.text;
}

TEST(StrToIntDef, Table) {
  EXPECT_EQ(StrToIntDef("200", 0), 200);
  EXPECT_EQ(StrToIntDef(" 42 ", 0), 42);
  EXPECT_EQ(StrToIntDef("-5", 0), -5);
  EXPECT_EQ(StrToIntDef("+5", 0), 5);
  EXPECT_EQ(StrToIntDef("12a", 0), 0);
  EXPECT_EQ(StrToIntDef("", 7), 7);
  EXPECT_EQ(StrToIntDef("99999999999", 0), 0);  // out of range
}

TEST(ParseUploadReply, SuccessFillsEveryField) {
  const std::string reply =
      "<data status=\"200\"><id>aB3dE5f</id><deletehash>Xy12Zz</deletehash>"
      "<link>https://i.example/aB3dE5f.png</link><size>1234</size><width>640</width>"
      "<height>x</height></data>";
  const TResponseUploadImage r = ParseUploadReply(reply);
  EXPECT_TRUE(r.Success);
  EXPECT_EQ(r.ResponseCode, 200);
  EXPECT_EQ(r.ResponseData, reply);
  EXPECT_EQ(r.Id, "aB3dE5f");
  EXPECT_EQ(r.DeleteHash, "Xy12Zz");
  EXPECT_EQ(r.ImageLink, "https://i.example/aB3dE5f.png");
  EXPECT_EQ(r.Size, 1234);
  EXPECT_EQ(r.Width, 640);
  EXPECT_EQ(r.Height, 0);  // not a number
}

TEST(ParseUploadReply, FailuresCarryMessageAndCode) {
  struct {
    const char* reply;
    std::string message;
    int code;
  } cases[] = {
      {"<data status=\"500\"><error>Disk full</error></data>", "Disk full", 500},
      {"<data status=\"400\"><error>Bad image</error></data>", "Bad image", 400},
      {"<data status=\"abc\"></data>", "", 0},  // status not a number: 0, refused
      {"<data><error>x</error></data>", NetInvalidReply, 0},
      {"<data status=500>", NetInvalidReply, 0},  // no quotes
      {"status=\"200", NetInvalidReply, 0},       // one quote
      {"", NetInvalidReply, 0},
  };
  for (const auto& c : cases) {
    try {
      ParseUploadReply(c.reply);
      ADD_FAILURE() << "no error for " << c.reply;
    } catch (const EUploadError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.reply;
      EXPECT_EQ(e.Code(), c.code) << c.reply;
    }
  }
}

// Only the root element's own status attribute: one in a nested element, in the text
// or inside another attribute's name says nothing about the reply.
TEST(ParseResponseStatus, OnlyTheRootElementsOwnStatusCounts) {
  const struct {
    const char* reply;
    int status;  // -1: no status
  } cases[] = {
      {"<data status=\"200\"><id>x</id></data>", 200},
      {"<?xml version=\"1.0\"?>\r\n<!-- a -->\n<data type='array' status='201'>", 201},
      {"<x laststatus=\"404\" status=\"200\">", 200},
      {"<data status=\"500\"><image status=\"200\"/></data>", 500},
      {"<data status=\"500\" status=\"200\">", 200},  // of duplicates the last
      {"<data><image status=\"200\"/></data>", -1},
      {"<data>status=\"200\"</data>", -1},
      {"<data laststatus=\"200\">", -1},
      {"noise <data status=\"200\">", -1},
      {"{\"data\":{\"status\":\"200\"}}", -1},
      {"status: \"201\"", -1},
      {"<data status=\"200\"", -1},  // the tag never ends
      {"<data status=\"200>", -1},
      // A document type, with an internal subset whose declarations hold ">".
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE data>\n<data status=\"200\">", 200},
      {"\xEF\xBB\xBF<!DOCTYPE data SYSTEM \"a>b.dtd\"><!-- c --><data status=\"403\">", 403},
      {"<!DOCTYPE data [<!ELEMENT data ANY><!ATTLIST data status CDATA \"1\">]>"
       "<data status=\"201\">",
       201},
      {"<!DOCTYPE data [<!ENTITY x \"]>\">]><data status=\"202\">", 202},
      {"<!DOCTYPE data [<data status=\"200\">", -1},  // the declaration never ends
      {"<!DOCTYPE data><!DOCTYPE data><data status=\"200\">", 200},
      {"<!DOCTYPEdata status=\"200\">", -1},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(ParseResponseStatus(c.reply), c.status) << c.reply;
    } catch (const EUploadError& e) {
      EXPECT_EQ(c.status, -1) << c.reply;
      EXPECT_EQ(e.Code(), 0);
    }
  }
}

// Only the host's own "success": true is a deletion: a member of a nested object, an
// array or a string, an earlier duplicate, or a text that is not one JSON object is not.
TEST(IsDeleteConfirmed, OnlyTheObjectsOwnSuccessTrueConfirms) {
  const struct {
    const char* reply;
    bool confirmed;
  } cases[] = {
      {"{\"data\":true,\"success\":true,\"status\":200}", true},
      {"{\"success\":true}", true},
      {"\xEF\xBB\xBF{\"data\":true,\"success\":true}", true},  // led by a byte-order mark
      {"\xEF\xBB{\"success\":true}", false},
      {" { \"success\" : true }\r\n", true},
      {"{\"data\":{\"success\":false,\"x\":[1,2.5e3,null]},\"success\":true}", true},
      {"{\"succ\\u0065ss\":true}", true},  // the same key, escaped
      {"{\"success\":false,\"status\":404}", false},
      {"{\"data\":{\"error\":\"x\"},\"success\":false,\"status\":200}", false},
      {"{\"data\":{\"success\":true},\"success\":false}", false},
      {"{\"data\":{\"success\":true}}", false},
      {"{\"data\":[{\"success\":true}]}", false},
      {"{\"note\":\"\\\"success\\\":true\"}", false},
      {"{\"success\":true,\"success\":false}", false},  // of duplicates the last
      {"{\"success\":true,\"succ\\u0065ss\":false}", false},
      {"{\"success\":trueish}", false},
      {"{\"success\":\"true\"}", false},
      {"{\"success\":true", false},
      {"{\"success\":true}<data status=\"200\">", false},
      {"[{\"success\":true}]", false},
      {"<html><script>var r = {\"success\": true};</script></html>", false},
      {"<html>Welcome to the hotel network</html>", false},
      {"", false},
      {"\x01\xff\"success\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeleteConfirmed(c.reply), c.confirmed) << c.reply;
  // Nesting deeper than any reply is no reply; the reader does not follow it down.
  const std::string deep = "{\"a\":" + std::string(100000, '[') + "}";
  EXPECT_FALSE(IsDeleteConfirmed(deep + ",\"success\":true}"));
}

TEST(HostErrorText, TheHostsOwnErrorStringOnly) {
  const struct {
    const char* reply;
    const char* text;
  } cases[] = {
      {"{\"data\":{\"error\":\"Permission denied\",\"method\":\"DELETE\"},\"success\":false,"
       "\"status\":403}",
       "Permission denied"},
      {"{\"error\":\" Too many requests \\u00e7\\n\",\"success\":false}", "Too many requests ??"},
      {"{\"data\":{\"error\":{\"code\":9}},\"success\":false}", ""},
      {"{\"data\":{\"deep\":{\"error\":\"no\"}}}", ""},
      {"{\"success\":false}", ""},
      {"\x8f\x01\xfe garbage", ""},
      {"<data><error>x</error></data>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HostErrorText(c.reply), c.text) << c.reply;
}

TEST(ReplyExcerpt, PrintableAndShort) {
  EXPECT_EQ(ReplyExcerpt("{\"success\":false}"), "{\"success\":false}");
  EXPECT_EQ(ReplyExcerpt(std::string("a\x00\r\n\xc3\xa7"
                                     "b",
                                     7)),
            "a?????b");
  EXPECT_EQ(ReplyExcerpt(std::string(500, 'x')), std::string(120, 'x') + "...");
}

}  // namespace
}  // namespace qv
