/*
 * Checks the multipart body that an upload sends, against a stored file and piece by piece. The
 * form takes its boundary from a callback, which lets a test fix it or make it collide with the
 * data.
 */
#include "platform/http/multipart_form.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/support/fixtures_dir.h"

namespace qv {
namespace {

std::string ReadFixture(const std::string& name) {
  // Binary mode matters: on Windows, text mode would turn CR LF into LF and the comparison would
  // fail.
  std::ifstream in(test::FixturesDir() + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MultipartFormData, BodyByteForByte) {
  TMultipartFormData form([] { return std::string("BOUNDARY"); });
  // A full path: only the base name goes out. Binary data with CR LF and NUL is kept.
  form.AddFile("image", "C:\\Users\\Somebody\\AppData\\Local\\Temp\\Tmp_Qvarlix_1.png", "image/png",
               std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11));
  form.AddField("id", "aB3dE5f");
  form.AddField("user",
                "\xc3\xa7"
                "a\xc4\x9f"
                "r\xc4\xb1 =?q?=");  // plain UTF-8, no encoding
  EXPECT_EQ(form.Body(), ReadFixture("online/multipart_upload.golden"));
  EXPECT_EQ(form.ContentType(), "multipart/form-data; boundary=BOUNDARY");
}

TEST(MultipartFormData, BoundaryNeverOccursInThePayload) {
  const char* candidates[] = {"AAAA", "BBBB"};
  int next = 0;
  TMultipartFormData form([&] { return std::string(candidates[next++]); });
  form.AddFile("image", "", "image/gif", "xxAAAAxx");
  const std::string body = form.Body();
  // The first candidate occurs in the data and is dropped for the second; a third request would
  // read past the array.
  EXPECT_EQ(next, 2);
  // find gives the first hit, so the dropped boundary does not stand in any line before the data.
  EXPECT_EQ(body.find("AAAA"), body.find("xxAAAAxx") + 2);  // only inside the data
  // The closing line is 2 + 4 + 2 + 2 = 10 characters long, so nothing follows it.
  EXPECT_EQ(body.rfind("--BBBB--\r\n"), body.size() - 10);
  // A stream part has no file name.
  EXPECT_NE(body.find("name=\"image\"\r\nContent-Type: image/gif\r\n\r\nxxAAAAxx\r\n"),
            std::string::npos);
}

TEST(MultipartFormData, RandomBoundariesDiffer) {
  EXPECT_NE(TMultipartFormData::RandomBoundary(), TMultipartFormData::RandomBoundary());
}

TEST(MultipartFileName, BaseNameWithoutQuotesOrLineBreaks) {
  EXPECT_EQ(MultipartFileName("C:\\a\\b.png"), "b.png");
  EXPECT_EQ(MultipartFileName("/tmp/x/y.gif"), "y.gif");
  // The quote, CR and LF become one underscore each; left in, they could end the quoted name or
  // the header line.
  EXPECT_EQ(MultipartFileName("a\"b\r\n.png"), "a_b__.png");
  EXPECT_EQ(MultipartFileName("dir\\"), "");
}

}  // namespace
}  // namespace qv
