#pragma once
// A deletion on the image host as its user is told of it: the upload window and the
// settings dialog's Links page run it alike.

#include <string>
#include <string_view>

#include "online/image_uploader.h"

namespace qv {

enum class THostDeleteEnd {
  hdeDeleted,      // the host confirmed it
  hdeGone,         // the host no longer has the image (deleted already, or never there)
  hdeRefused,      // the host answered, but did not delete it
  hdeUnreachable,  // no answer: connection, certificate, time-out
  hdeCancelled
};

struct THostDelete {
  THostDeleteEnd End = THostDeleteEnd::hdeCancelled;
  std::string Answer;  // the host's answer when it refused
};

// Runs the uploader's DeleteImage (its wait, its cancel) and sorts how it ended.
THostDelete DeleteOnHost(TImageUploader& uploader, const std::string& deleteHash);

struct THostDeleteTexts {
  std::string_view Deleted;
  std::string_view Gone;
  std::string_view NotDeleted;
  std::string_view ConnectionError;
};

// The box's text; empty for a cancel.
std::string HostDeleteText(const THostDelete& result, const THostDeleteTexts& texts);

}  // namespace qv
