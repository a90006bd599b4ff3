#pragma once
// The settings dialog's Links page as the online part serves it: the link-history
// file, the host's deletion through the upload client and link opening.

#include "app/control_pnl.h"

namespace qv {

class TControlPnlLinks final : public IControlPnlLinks {
 public:
  std::vector<TLinkEntry> LoadLinkHistory() override;
  void UpdateLinkTitle(const std::string& link, const std::string& title) override;
  void DeleteLinkFromFile(const std::string& link) override;
  bool CanDeleteOnHost(const std::string& deleteHash) override;
  THostDeleteReply DeleteImageFromHost(const std::string& deleteHash,
                                       const std::function<bool()>& cancelled) override;
  void OpenLink(const std::string& link) override;
};

// True when the text reads as a date and time in the user's regional settings.
bool IsLinkDate(const std::string& text);

}  // namespace qv
