#include "online/control_pnl_links_win.h"

#include <windows.h>

#include <oleauto.h>

#include "app/settings_store.h"
#include "online/image_uploader.h"
#include "online/link_history_win.h"
#include "online/upload_validation.h"
#include "platform/http/http_client_win.h"
#include "platform/text/wide_win.h"
#include "platform/ui/application_win.h"

namespace qv {

bool IsLinkDate(const std::string& text) {
  std::wstring wide = ToWide(text);
  DATE date = 0;
  return !wide.empty() && SUCCEEDED(VarDateFromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &date));
}

std::vector<TLinkEntry> TControlPnlLinks::LoadLinkHistory() {
  std::vector<TLinkEntry> entries;
  for (TLinkRecord& r : ReadLinkHistory()) {
    std::string date = IsLinkDate(r.Date) ? std::move(r.Date) : LinkDateText();
    entries.push_back(
        {std::move(r.Link), std::move(r.DeleteHash), std::move(r.Title), std::move(date)});
  }
  return entries;
}

void TControlPnlLinks::UpdateLinkTitle(const std::string& link, const std::string& title) {
  qv::UpdateLinkTitle(link, title);
}

void TControlPnlLinks::DeleteLinkFromFile(const std::string& link) {
  qv::DeleteLinkFromFile(link);
}

THostDeleteResult TControlPnlLinks::DeleteImageFromHost(const std::string& deleteHash) {
  // The hash comes from a text file anyone can edit: it goes into the request's path.
  if (!IsValidDeleteHash(deleteHash)) return THostDeleteResult::hdNotDeleted;
  TImageUploader uploader(std::make_shared<THttpClientWin>(kUserAgent),
                          TUploadEndpoints{UploadServerHost, ServiceSiteHost, ImageHostAPIHost},
                          MainThread(),
                          [](const std::function<bool()>& done) { Application().WaitUntil(done); });
  uploader.ClientID = ImageHostClientID;
  try {
    const std::optional<TResponseDeleteImage> deleted = uploader.DeleteImage(deleteHash);
    if (!deleted) return THostDeleteResult::hdCancelled;
    return deleted->Success ? THostDeleteResult::hdDeleted : THostDeleteResult::hdNotDeleted;
  } catch (const std::exception&) {
    return THostDeleteResult::hdConnectionError;
  }
}

void TControlPnlLinks::OpenLink(const std::string& link) {
  qv::OpenLink(link);  // a refused link is dropped without a word, as a failed open is
}

}  // namespace qv
