// A server reply is outside input: parsing it either throws the upload error or gives
// a record whose fields are pieces of the reply; a delete is confirmed only by a
// "success" member of its own, and what a message quotes of it is short and printable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/upload_replies.h"
#include "platform/text/ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  try {
    const qv::TResponseUploadImage r = qv::ParseUploadReply(reply);
    if (!r.Success || r.ResponseCode != 200) std::abort();
    for (const std::string* field : {&r.ImageLink, &r.DeleteHash, &r.Id})
      if (!field->empty() && reply.find(*field) == std::string_view::npos) std::abort();
  } catch (const qv::EUploadError& e) {
    if (e.Code() == 200) std::abort();
  }
  (void)qv::GetTagValue("link", reply);
  // Confirmed only by a whole JSON object (after a byte-order mark), which a "true" must be in.
  const std::string_view unmarked = reply.starts_with("\xEF\xBB\xBF") ? reply.substr(3) : reply;
  const std::string_view trimmed = qv::TrimBlank(unmarked);
  if (qv::IsDeleteConfirmed(reply) &&
      (trimmed.front() != '{' || trimmed.back() != '}' || reply.find("true") == reply.npos))
    std::abort();
  const std::string error = qv::HostErrorText(reply);
  if (error.size() > 123) std::abort();
  for (char c : error)
    if (c < ' ' || c >= 0x7F) std::abort();
  const std::string excerpt = qv::ReplyExcerpt(reply);
  if (excerpt.size() > 123) std::abort();
  for (char c : excerpt)
    if (c < ' ' || c >= 0x7F) std::abort();
  return 0;
}
