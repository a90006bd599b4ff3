#include "online/setup_verification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

using TBytes = std::vector<uint8_t>;

TBytes Tlv(uint8_t tag, const TBytes& contents) {
  TBytes out{tag};
  const size_t n = contents.size();
  if (n < 0x80) {
    out.push_back(uint8_t(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, uint8_t(n)});
  } else {
    out.insert(out.end(), {0x82, uint8_t(n >> 8), uint8_t(n)});
  }
  out.insert(out.end(), contents.begin(), contents.end());
  return out;
}

TBytes Join(std::initializer_list<TBytes> parts) {
  TBytes out;
  for (const TBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TBytes Text(const std::string& s) {
  return TBytes(s.begin(), s.end());
}

const TBytes kSha256 = {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
const TBytes kPolicy = {0x2A, 0x03, 0x04};

// A TSTInfo as an authority writes it, with the fields that vary given.
TBytes TstInfo(const std::string& time, uint8_t version = 1, const TBytes& tail = {}) {
  const TBytes imprint = Tlv(0x30, Join({Tlv(0x30, Join({Tlv(0x06, kSha256), Tlv(0x05, {})})),
                                         Tlv(0x04, TBytes(32, 0xAB))}));
  return Tlv(0x30, Join({Tlv(0x02, {version}), Tlv(0x06, kPolicy), imprint, Tlv(0x02, {0x12, 0x34}),
                         Tlv(0x18, Text(time)), tail}));
}

TEST(ReadTimeStampInfo, TheImprintAndTheTimeOfAWellFormedToken) {
  const std::optional<TTimeStampInfo> info =
      ReadTimeStampInfo(TstInfo("20261202152105Z", 1, Tlv(0x01, {0xFF})));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->HashAlgorithm, "2.16.840.1.101.3.4.2.1");
  EXPECT_EQ(info->HashedMessage, TBytes(32, 0xAB));
  EXPECT_EQ(info->UnixTime, 1796224865);  // 2 Dec 2026 15:21:05 UTC
  // The octet string a message decoder may leave around it.
  const TBytes plain = TstInfo("20261202152105Z");
  EXPECT_EQ(ReadTimeStampInfo(TimeStampContent(Tlv(0x04, plain)))->UnixTime, 1796224865);
  const std::span<const uint8_t> same = TimeStampContent(plain);
  EXPECT_EQ(TBytes(same.begin(), same.end()), plain);
}

TEST(ReadTimeStampInfo, Times) {
  const struct {
    const char* Time;
    int64_t Seconds;  // -1: refused
  } cases[] = {
      {"19700101000000Z", 0},
      {"20240229235959Z", 1709251199},      // a leap day
      {"20261202152105.123Z", 1796224865},  // a fraction of a second counts as none
      {"20230229000000Z", -1},
      {"21000229000000Z", -1},  // not a leap year
      {"20261302000000Z", -1},
      {"20261232000000Z", -1},
      {"20261202240000Z", -1},
      {"20261202152105", -1},  // not UTC
      {"20261202152105+0100", -1},
      {"20261202152105.Z", -1},
      {"2026120215210Z", -1},
      {"2026-12-02 15:21Z", -1},
  };
  for (const auto& c : cases) {
    const std::optional<TTimeStampInfo> info = ReadTimeStampInfo(TstInfo(c.Time));
    if (c.Seconds < 0) {
      EXPECT_FALSE(info) << c.Time;
    } else {
      ASSERT_TRUE(info) << c.Time;
      EXPECT_EQ(info->UnixTime, c.Seconds) << c.Time;
    }
  }
}

// Whatever is not one whole TSTInfo of version 1 tells no time.
TEST(ReadTimeStampInfo, MalformedTokensTellNothing) {
  const TBytes good = TstInfo("20261202152105Z");
  TBytes trailing = good;
  trailing.push_back(0);
  TBytes longLength = good;  // the outer length in a needless long form
  longLength.insert(longLength.begin() + 1, 0x81);
  TBytes tooLong = good;
  tooLong[1] = uint8_t(tooLong[1] + 1);
  const TBytes cases[] = {
      {},
      TstInfo("20261202152105Z", 2),
      trailing,
      longLength,
      tooLong,
      TBytes(good.begin(), good.end() - 1),
      Tlv(0x31, TBytes(good.begin() + 2, good.end())),  // a set, not a sequence
      {0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x30, 0x85, 0x01, 0x00, 0x00, 0x00, 0x00},
  };
  for (const TBytes& c : cases) EXPECT_FALSE(ReadTimeStampInfo(c)) << c.size();
}

}  // namespace
}  // namespace qv
