#pragma once
// The texts of a deletion on the image host, in the user's language.

#include "online/host_delete.h"

namespace qv {

THostDeleteTexts HostDeleteTexts();

}  // namespace qv
