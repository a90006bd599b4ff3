#include "online/host_delete.h"

#include "online/upload_replies.h"

namespace qv {

namespace {

bool IsGoneStatus(int status) {
  return status == 404 || status == 410;
}

std::string Lead(std::string_view lead, const std::string& reason) {
  return reason.empty() ? std::string(lead) : std::string(lead) + "\r\n" + reason;
}

// Why a success status deleted nothing: the host's own error text; none when its JSON
// says no more; anything but the host's JSON is no answer of the host's.
std::string AnswerReason(const THostDelete& result, const THostDeleteTexts& texts) {
  if (std::string error = HostErrorText(result.Answer); !error.empty()) return error;
  return JsonMember(result.Answer, "success") ? std::string() : std::string(texts.InvalidReply);
}

}  // namespace

THostDelete DeleteOnHost(TImageUploader& uploader, const std::string& deleteHash) {
  try {
    const std::optional<TResponseDeleteImage> deleted = uploader.DeleteImage(deleteHash);
    THostDelete result;
    if (!deleted) return result;
    result.End = deleted->Success                      ? THostDeleteEnd::hdeDeleted
                 : IsGoneStatus(deleted->ResponseCode) ? THostDeleteEnd::hdeGone
                                                       : THostDeleteEnd::hdeRefused;
    result.Answer = deleted->ResponseData;
    return result;
  } catch (const std::exception& e) {
    const std::optional<THttpErrorKind> kind = uploader.GetLastErrorKind();
    THostDelete result{THostDeleteEnd::hdeRefused, {}, e.what()};
    // Only a request that got no answer is out of reach: a status, a redirect or an
    // answer too large is the host's word.
    if (kind == THttpErrorKind::hekTimeout) {
      result.End = THostDeleteEnd::hdeTimeout;
    } else if (kind == THttpErrorKind::hekConnection || kind == THttpErrorKind::hekTLS ||
               kind == THttpErrorKind::hekAborted || kind == THttpErrorKind::hekRequest) {
      result.End = THostDeleteEnd::hdeUnreachable;
    } else if (IsGoneStatus(uploader.GetResponseCode())) {
      result.End = THostDeleteEnd::hdeGone;
    }
    return result;
  }
}

std::string HostDeleteText(const THostDelete& result, const THostDeleteTexts& texts) {
  switch (result.End) {
    case THostDeleteEnd::hdeDeleted:
      return std::string(texts.Deleted);
    case THostDeleteEnd::hdeGone:
      return std::string(texts.Gone);
    case THostDeleteEnd::hdeRefused:
      if (!result.Failure.empty()) return Lead(texts.Failed, result.Failure);
      if (const std::string reason = AnswerReason(result, texts); !reason.empty())
        return Lead(texts.Failed, reason);
      return std::string(texts.NotDeleted);
    case THostDeleteEnd::hdeTimeout:
      return Lead(texts.Failed, result.Failure);
    case THostDeleteEnd::hdeUnreachable:
      return Lead(texts.ConnectionError, result.Failure);
    case THostDeleteEnd::hdeCancelled:
      break;
  }
  return {};
}

}  // namespace qv
