#include "online/control_pnl_links_win.h"

#include <windows.h>

#include <oleauto.h>

#include <unordered_map>

#include "app/message_texts.h"
#include "app/settings_store.h"
#include "online/host_delete_win.h"
#include "online/image_uploader.h"
#include "online/link_history_win.h"
#include "online/upload_validation.h"
#include "platform/http/http_client_win.h"
#include "platform/text/format.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"

namespace qv {

bool IsLinkDate(const std::string& text) {
  std::wstring wide = ToWide(text);
  DATE date = 0;
  return !wide.empty() && SUCCEEDED(VarDateFromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &date));
}

std::vector<TLinkEntry> TControlPnlLinks::LoadLinkHistory() {
  std::vector<TLinkRecord> records;
  try {
    records = ReadLinkHistory();
  } catch (const ELinkHistoryError& e) {
    throw ELinkHistoryUnreadable(FormatText(LinkHistoryUnreadable, {GetLinksFileName(), e.what()}));
  }
  std::vector<TLinkEntry> entries;
  entries.reserve(records.size());
  // The system's reading costs a good part of a millisecond a date: only dates not in
  // the form this program writes go to it, each text once.
  const TLinkDateFormat format = LinkDateFormat();
  std::unordered_map<std::string, bool> asked;
  std::string now;
  for (TLinkRecord& r : records) {
    bool date = IsLinkDateInFormat(r.Date, format);
    if (!date) {
      const auto [at, added] = asked.try_emplace(r.Date, false);
      if (added) at->second = IsLinkDate(r.Date);
      date = at->second;
    }
    if (!date) {
      if (now.empty()) now = LinkDateText();
      r.Date = now;
    }
    entries.push_back(
        {std::move(r.Link), std::move(r.DeleteHash), std::move(r.Title), std::move(r.Date)});
  }
  return entries;
}

void TControlPnlLinks::UpdateLinkTitle(const std::string& link, const std::string& title) {
  qv::UpdateLinkTitle(link, title);
}

void TControlPnlLinks::DeleteLinkFromFile(const std::string& link) {
  qv::DeleteLinkFromFile(link);
}

bool TControlPnlLinks::CanDeleteOnHost(const std::string& deleteHash) {
  return IsValidDeleteHash(deleteHash);
}

THostDeleteReply TControlPnlLinks::DeleteImageFromHost(const std::string& deleteHash,
                                                       const std::function<bool()>& cancelled) {
  // The hash comes from a text file anyone can edit: it goes into the request's path.
  if (!IsValidDeleteHash(deleteHash)) return {THostDeleteResult::hdNotDeleted, LinkNotDeletable};
  // A wait that ends before the answer cancels the request.
  TImageUploader uploader(std::make_shared<THttpClientWin>(kUserAgent),
                          TUploadEndpoints{UploadServerHost, ServiceSiteHost, ImageHostAPIHost},
                          MainThread(), [&cancelled](const std::function<bool()>& done) {
                            Application().WaitUntil([&] { return done() || cancelled(); });
                          });
  uploader.ClientID = ImageHostClientID;
  const THostDelete result = DeleteOnHost(uploader, deleteHash);
  THostDeleteReply reply{THostDeleteResult::hdCancelled, HostDeleteText(result, HostDeleteTexts())};
  switch (result.End) {
    case THostDeleteEnd::hdeDeleted:
      reply.Result = THostDeleteResult::hdDeleted;
      break;
    case THostDeleteEnd::hdeGone:
      reply.Result = THostDeleteResult::hdGone;
      break;
    case THostDeleteEnd::hdeRefused:
      reply.Result = THostDeleteResult::hdNotDeleted;
      break;
    case THostDeleteEnd::hdeTimeout:
    case THostDeleteEnd::hdeUnreachable:
      reply.Result = THostDeleteResult::hdConnectionError;
      break;
    case THostDeleteEnd::hdeCancelled:
      break;
  }
  return reply;
}

void TControlPnlLinks::OpenLink(const std::string& link) {
  qv::OpenLink(link);  // a refused link is dropped without a word, as a failed open is
}

}  // namespace qv
