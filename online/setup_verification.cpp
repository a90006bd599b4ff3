/*
 * Reads the facts out of a DER-encoded time-stamp token: the hash algorithm's dotted identifier,
 * the hashed value and the time in seconds since 1970. TimeStampContent strips an octet-string
 * wrapper if there is one, and ReadTimeStampInfo walks the fields in their fixed order with
 * TDerReader. The readers are views into the caller's bytes, which must outlive them. A malformed
 * part that is read gives an empty optional; comparing the hash or checking a signature is not
 * done here.
 */
#include "online/setup_verification.h"

namespace qv {

namespace {

constexpr uint8_t kInteger = 0x02;
constexpr uint8_t kOctetString = 0x04;
constexpr uint8_t kObjectId = 0x06;
constexpr uint8_t kGeneralizedTime = 0x18;
constexpr uint8_t kSequence = 0x30;

// One DER element after another; every length is checked against what is left.
class TDerReader {
 public:
  explicit TDerReader(std::span<const uint8_t> data) : FData(data) {}
  bool AtEnd() const { return FData.empty(); }

  // The next element's contents when its tag is `tag`.
  std::optional<std::span<const uint8_t>> Take(uint8_t tag) {
    if (FData.size() < 2 || FData[0] != tag) return std::nullopt;
    size_t length = FData[1];
    size_t header = 2;
    // With the high bit set, the low seven bits count the length bytes that follow: 82 01 00 means
    // two bytes, giving 256.
    if (length & 0x80) {
      const size_t bytes = length & 0x7F;
      // Definite, minimal, at most four bytes: what DER allows and a token needs.
      if (bytes == 0 || bytes > 4 || FData.size() < 2 + bytes || FData[2] == 0) return std::nullopt;
      length = 0;
      for (size_t i = 0; i < bytes; ++i) length = length << 8 | FData[2 + i];
      // A length below 128 must use the one-byte form, so each length has a single accepted
      // encoding.
      if (length < 0x80) return std::nullopt;
      header += bytes;
    }
    // Subtracting is safe from wrapping because the header is known to fit; header + length could
    // overflow where size_t has 32 bits.
    if (FData.size() - header < length) return std::nullopt;
    const std::span<const uint8_t> contents = FData.subspan(header, length);
    // Only a successful Take moves on; after a refusal the reader still stands at the same
    // element.
    FData = FData.subspan(header + length);
    return contents;
  }

 private:
  std::span<const uint8_t> FData;
};

// Each number is stored in base 128, high bit set on all bytes but its last, so a final byte with
// that bit means a cut-off number. 2A 86 48 gives 42, then 6 * 128 + 72 = 840: "1.2.840".
std::optional<std::string> ObjectIdText(std::span<const uint8_t> der) {
  if (der.empty() || (der.back() & 0x80)) return std::nullopt;
  std::string text;
  uint64_t value = 0;
  bool first = true;
  for (uint8_t b : der) {
    // Checked before the shift, which would otherwise push the top bits out unnoticed.
    if (value > (UINT64_MAX >> 7)) return std::nullopt;
    value = value << 7 | (b & 0x7F);
    if (b & 0x80) continue;
    if (first) {
      // The first number packs two arcs as arc * 40 + second. Arc 2 has no limit of 39 on its
      // second, so everything from 80 up belongs to it: 96 becomes "2.16".
      const uint64_t arc = value < 80 ? value / 40 : 2;
      text = std::to_string(arc) + "." + std::to_string(value - arc * 40);
      first = false;
    } else {
      text += "." + std::to_string(value);
    }
    value = 0;
  }
  return text;
}

// Days since 1970-01-01. Years are counted from March, which puts the leap day last, and grouped
// in eras of 400 years or 146097 days. For 1970-01-01: year 1969, era 4, day 135080 of the era;
// 584388 + 135080 - 719468 = 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// "YYYYMMDDHHMMSS[.fraction]Z".
std::optional<int64_t> GeneralizedTimeSeconds(std::span<const uint8_t> text) {
  if (text.size() < 15 || text.back() != 'Z') return std::nullopt;
  // Does no bounds check of its own: the size test above covers the 14 digits it reads.
  const auto number = [&](size_t at, size_t digits) -> std::optional<int64_t> {
    int64_t value = 0;
    for (size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = number(0, 4), month = number(4, 2), day = number(6, 2), hour = number(8, 2),
             minute = number(10, 2), second = number(12, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  if (text.size() > 15) {
    // A fraction of a second: a dot and at least one digit; the whole second counts.
    if (text[14] != '.' || text.size() < 17) return std::nullopt;
    for (size_t i = 15; i + 1 < text.size(); ++i)
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = *year % 4 == 0 && (*year % 100 != 0 || *year % 400 == 0);
  // The month is tested first, since it indexes kDays; the table allows 29 days in February and
  // the leap test takes that back for other years.
  if (*month < 1 || *month > 12 || *day < 1 || *day > kDays[*month - 1] ||
      (*month == 2 && *day == 29 && !leap) || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  return DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace

std::span<const uint8_t> TimeStampContent(std::span<const uint8_t> content) {
  TDerReader reader(content);
  const auto wrapped = reader.Take(kOctetString);
  // Unwraps only when a single octet string fills the whole content; otherwise the input comes
  // back unchanged.
  return wrapped && reader.AtEnd() ? *wrapped : content;
}

std::optional<TTimeStampInfo> ReadTimeStampInfo(std::span<const uint8_t> der) {
  TDerReader outer(der);
  const auto info = outer.Take(kSequence);
  if (!info || !outer.AtEnd()) return std::nullopt;
  TDerReader fields(*info);
  const auto version = fields.Take(kInteger);
  if (!version || version->size() != 1 || (*version)[0] != 1) return std::nullopt;
  if (!fields.Take(kObjectId)) return std::nullopt;  // the authority's policy
  const auto imprint = fields.Take(kSequence);
  if (!imprint) return std::nullopt;
  TDerReader imprintFields(*imprint);
  const auto algorithm = imprintFields.Take(kSequence);
  const auto hashed = imprintFields.Take(kOctetString);
  if (!algorithm || !hashed || !imprintFields.AtEnd()) return std::nullopt;
  // The span points into the token's bytes, not into the temporary reader, so it stays valid.
  // Parameters after the identifier are not looked at.
  const auto algorithmId = TDerReader(*algorithm).Take(kObjectId);
  const std::optional<std::string> algorithmText =
      algorithmId ? ObjectIdText(*algorithmId) : std::nullopt;
  if (!algorithmText || !fields.Take(kInteger)) return std::nullopt;  // the serial number
  // Fields after the time are left unread, so a token that carries more of them is still accepted.
  const auto time = fields.Take(kGeneralizedTime);
  const std::optional<int64_t> seconds = time ? GeneralizedTimeSeconds(*time) : std::nullopt;
  if (!seconds) return std::nullopt;
  return TTimeStampInfo{*algorithmText, {hashed->begin(), hashed->end()}, *seconds};
}

}  // namespace qv
