#pragma once
// What the user reads when a request to a server failed: one plain, translated
// sentence per kind of failure, the detail (a status line or the system's code) after it.

#include <string>

#include "platform/http/http_client.h"

namespace qv {

std::string HttpFailureText(const EHttpError& error);

}  // namespace qv
