#include "online/host_delete.h"

#include "online/upload_replies.h"

namespace qv {

namespace {

bool IsGoneStatus(int status) {
  return status == 404 || status == 410;
}

}  // namespace

THostDelete DeleteOnHost(TImageUploader& uploader, const std::string& deleteHash) {
  try {
    const std::optional<TResponseDeleteImage> deleted = uploader.DeleteImage(deleteHash);
    if (!deleted) return {THostDeleteEnd::hdeCancelled, {}};
    if (deleted->Success) return {THostDeleteEnd::hdeDeleted, {}};
    if (IsGoneStatus(deleted->ResponseCode)) return {THostDeleteEnd::hdeGone, {}};
    // A 200 that does not say it deleted: what came back, so the user sees why.
    std::string answer = "HTTP " + std::to_string(deleted->ResponseCode);
    const std::string excerpt = ReplyExcerpt(deleted->ResponseData);
    if (!excerpt.empty()) answer += ": " + excerpt;
    return {THostDeleteEnd::hdeRefused, answer};
  } catch (const std::exception& e) {
    const std::optional<THttpErrorKind> kind = uploader.GetLastErrorKind();
    // Only a reply the client gave up on is no answer; every status is the host's word.
    if (kind && *kind != THttpErrorKind::hekStatus && *kind != THttpErrorKind::hekTooLarge &&
        *kind != THttpErrorKind::hekRedirect && *kind != THttpErrorKind::hekInvalid)
      return {THostDeleteEnd::hdeUnreachable, {}};
    if (IsGoneStatus(uploader.GetResponseCode())) return {THostDeleteEnd::hdeGone, {}};
    return {THostDeleteEnd::hdeRefused, e.what()};
  }
}

std::string HostDeleteText(const THostDelete& result, const THostDeleteTexts& texts) {
  switch (result.End) {
    case THostDeleteEnd::hdeDeleted:
      return std::string(texts.Deleted);
    case THostDeleteEnd::hdeGone:
      return std::string(texts.Gone);
    case THostDeleteEnd::hdeRefused:
      return result.Answer.empty() ? std::string(texts.NotDeleted)
                                   : std::string(texts.NotDeleted) + "\r\n" + result.Answer;
    case THostDeleteEnd::hdeUnreachable:
      return std::string(texts.ConnectionError);
    case THostDeleteEnd::hdeCancelled:
      break;
  }
  return {};
}

}  // namespace qv
