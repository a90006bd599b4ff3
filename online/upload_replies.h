#pragma once
// The image service's replies: the tag reader shared with the link history and the
// version document, the upload reply's status and fields, and the result records.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qv {

// Text between the first "<tag>" and the first "</tag>" after it; empty when the
// tag or the text is blank or either mark is missing. Case-sensitive.
std::string GetTagValue(std::string_view tag, std::string_view text);

// Decimal integer of the whole text (blanks around it allowed), else `def`.
int32_t StrToIntDef(std::string_view text, int32_t def);

// A failure with the code the caller reads back (an HTTP or reply status; 0 when none).
class EUploadError : public std::runtime_error {
 public:
  EUploadError(const std::string& message, int code) : std::runtime_error(message), FCode(code) {}
  int Code() const { return FCode; }

 private:
  int FCode;
};

struct TResponseUploadImage {
  bool Success = false;
  std::string ResponseData;
  std::string ImageLink;
  std::string DeleteHash;
  std::string Id;
  int ResponseCode = 0;
  std::string ErrorMessage;
  int Size = 0;
  int Width = 0;
  int Height = 0;
  std::string User;
};

struct TResponsePostSite {
  bool Success = false;
  std::string ResponseData;
  int ResponseCode = 0;
};

struct TResponseDeleteImage {
  bool Success = false;
  std::string ResponseData;
  int ResponseCode = 0;
};

struct TResponseGetURL {
  bool Success = false;
  std::string ResponseData;
  int ResponseCode = 0;
  uint16_t Major = 0;
  uint16_t Minor = 0;
  uint16_t Build = 0;
  uint16_t ReBuild = 0;
  std::string Link;
};

// The reply's own status: the "status" attribute of its root element (one nested
// deeper, or in the text, is not it). Throws EUploadError(NetInvalidReply, 0) when the
// root element has none.
int ParseResponseStatus(std::string_view reply);

// The raw text of a JSON object's own member `key` (of duplicate keys the last, as
// common readers take it); nothing when the text is not one whole JSON object or has
// no such member.
std::optional<std::string_view> JsonMember(std::string_view json, std::string_view key);
// The text of a raw JSON string value; nothing for any other value.
std::optional<std::string> JsonStringValue(std::string_view value);

// The image host's answer to a deletion says it happened: its JSON object's own
// "success" member is true. Anything else (false, nested, not the host's JSON at all)
// is no deletion.
bool IsDeleteConfirmed(std::string_view reply);

// The host's own words for a refusal: the "error" text of its JSON reply, its own or
// that of its "data" member (where the image host puts it), printable and short;
// empty when there is none.
std::string HostErrorText(std::string_view reply);

// A reply's text as a message may quote it: printable ASCII only, at most `limit`
// characters, "..." when cut.
std::string ReplyExcerpt(std::string_view reply, size_t limit = 120);

// The upload reply as a record. A status other than 200 throws EUploadError with the
// reply's "error" element and that status; a reply without status throws as above.
TResponseUploadImage ParseUploadReply(std::string_view reply);

}  // namespace qv
