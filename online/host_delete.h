#pragma once
// A deletion on the image host as its user is told of it: the upload window, the
// settings dialog's Links page and an upload that could not be finished run it alike.

#include <string>
#include <string_view>

#include "online/image_uploader.h"

namespace qv {

enum class THostDeleteEnd {
  hdeDeleted,      // the host confirmed it
  hdeGone,         // the host no longer has the image (deleted already, or never there)
  hdeRefused,      // the host answered, but did not delete it
  hdeTimeout,      // the host did not answer in time
  hdeUnreachable,  // no answer: connection, certificate
  hdeCancelled
};

struct THostDelete {
  THostDeleteEnd End = THostDeleteEnd::hdeCancelled;
  std::string Answer;   // the body of the host's answer, when it completed with one
  std::string Failure;  // why the request failed, in the user's words (an error status
                        // by its status line), when it did
};

// Runs the uploader's DeleteImage (its wait, its cancel) and sorts how it ended.
THostDelete DeleteOnHost(TImageUploader& uploader, const std::string& deleteHash);

struct THostDeleteTexts {
  std::string_view Deleted;
  std::string_view Gone;
  std::string_view NotDeleted;       // the host said no, and not why
  std::string_view ConnectionError;  // leads a connection's failure
  std::string_view Failed;           // leads every other failure
  std::string_view InvalidReply;     // an answer that is not the host's
};

// The box's text: what happened, then why, once; of the host's answer only its own
// error text or its status. Empty for a cancel.
std::string HostDeleteText(const THostDelete& result, const THostDeleteTexts& texts);

}  // namespace qv
