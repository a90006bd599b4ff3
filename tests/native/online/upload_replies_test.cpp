#include "online/upload_replies.h"

#include <gtest/gtest.h>

#include <string>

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
    const char* message;
    int code;
  } cases[] = {
      {"<data status=\"500\"><error>Disk full</error></data>", "Disk full", 500},
      {"<data status=\"400\"><error>Bad image</error></data>", "Bad image", 400},
      {"<data status=\"abc\"></data>", "", 0},  // status not a number: 0, refused
      {"<data><error>x</error></data>", "Parse Error", 0},
      {"<data status=500>", "Parse Error", 0},  // no quotes
      {"status=\"200", "Parse Error", 0},       // one quote
      {"", "Parse Error", 0},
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

TEST(ParseResponseStatus, FirstStatusWordCounts) {
  // "status" inside another word still counts: the reply format is the service's.
  EXPECT_EQ(ParseResponseStatus("<x laststatus=\"404\" status=\"200\">"), 404);
  EXPECT_EQ(ParseResponseStatus("status: \"201\""), 201);
}

// Only the host's own "success": true is a deletion.
TEST(IsDeleteConfirmed, OnlyASuccessTrueConfirms) {
  const struct {
    const char* reply;
    bool confirmed;
  } cases[] = {
      {"{\"data\":true,\"success\":true,\"status\":200}", true},
      {"{\"success\":true}", true},
      {"{ \"success\" : true }", true},
      {"{\"success\":false,\"status\":404}", false},
      {"{\"data\":{\"error\":\"x\"},\"success\":false,\"status\":200}", false},
      {"{\"success\":trueish}", false},
      {"{\"success\":\"true\"}", false},
      {"<html>Welcome to the hotel network</html>", false},
      {"", false},
      {"\x01\xff\"success\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeleteConfirmed(c.reply), c.confirmed) << c.reply;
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
