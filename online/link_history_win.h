#pragma once
// The link-history file in the user's local application data: a new file is UTF-8
// with its byte-order mark; an older one keeps its encoding (the ANSI code page, or
// UTF-16 by its mark). And opening a link in the chosen browser. Values are UTF-8.

#include <string>
#include <vector>

#include "online/link_history.h"

namespace qv {

// The file's full path, its folder created (EOSError when it cannot be); empty when
// the local application-data folder is unknown.
std::string GetLinksFileName();
// Now as the history writes it: short date, a blank, the time (left out at midnight).
std::string LinkDateText();
// The pictures LinkDateText writes by.
TLinkDateFormat LinkDateFormat();

// Nothing when CheckNotLinkSave is on. Throws on a folder or file failure.
void AddLinkToFile(const std::string& link, const std::string& deleteHash, const std::string& title,
                   const std::string& linkDate);
void UpdateLinkTitle(const std::string& link, const std::string& title);
void DeleteLinkFromFile(const std::string& link);
std::vector<TLinkRecord> ReadLinkHistory();

// Opens an http or https link in BrowserPath's program (as one argument) when that
// file exists, else with the default browser. Anything else is refused: false.
bool OpenLink(const std::string& link);

}  // namespace qv
