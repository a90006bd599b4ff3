#include "online/update_routines_win.h"

#include <windows.h>

#include <shlobj.h>

#include <stdexcept>

#include "app/app_globals.h"
#include "app/file_names_win.h"
#include "app/settings_store.h"
#include "online/thread_image_uploader.h"
#include "online/update_windows_win.h"
#include "platform/http/http_client_win.h"
#include "platform/ui/application_win.h"

namespace qv {

std::unique_ptr<TUpdateManager> UpdateManager;

namespace {

// Kept for the tray's new-version item, which shows the popup again.
void RememberNewVersion(const TVersionControlInfo& v) {
  UpgradeInfo = TUpgradeInfo{true, v.Major, v.Minor, v.Build, v.ReBuild, v.Link};
}

}  // namespace

void CreateUpdateManager() {
  auto http = std::make_shared<THttpClientWin>(kUserAgent);
  // A site that does not answer is told within seconds, not after a minute and a half.
  http->SetTimeouts(10000, 10000, 15000, 15000);
  UpdateManager = std::make_unique<TUpdateManager>(std::move(http));
}

void FreeUpdateManager() {
  UpdateManager.reset();
}

std::string UpdateSetupFileName() {
  // The user's own folder: writable without elevation, and nobody else can plant a
  // file (a DLL the setup would load, say) beside the setup.
  const std::string appData = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, true);
  if (appData.empty()) throw std::runtime_error("The local application data folder is unknown");
  const std::string folder = appData + "\\Qvarlix\\Update";
  ForceDirectories(folder);
  return folder + "\\" + kSetupFileName;
}

void SetUpdateCallback(TOnNewVersion newVersion, TReferenceNotifyEvent noUpdates,
                       TReferenceNotifyStrEvent error) {
  UpdateManager->OnNewVersion =
      newVersion ? std::move(newVersion) : TOnNewVersion([](const TVersionControlInfo& v) {
        RememberNewVersion(v);
        ShowUpdateNotification(v);
      });
  // The check nobody asked for fails without a word: the next start tries again.
  UpdateManager->OnError = std::move(error);
  UpdateManager->OnNoUpdates = std::move(noUpdates);
}

bool CheckForUpdate(TOnNewVersion newVersion, TReferenceNotifyEvent noUpdates,
                    TReferenceNotifyStrEvent error) {
  if (!UpdateManager) CreateUpdateManager();
  const bool reports = newVersion || noUpdates || error;
  // A check that runs already (the start-up one, say) reports to whoever asks last:
  // the asker hears its outcome rather than nothing.
  if (UpdateManager->IsChecking() && reports) {
    SetUpdateCallback(std::move(newVersion), std::move(noUpdates), std::move(error));
    return true;
  }
  if (UpdateManager->IsRunning()) return false;
  // Without a site there is nothing to ask: the start-up check stays silent.
  if (!IsValidHostSetting(ServiceSiteHost) && !reports) return false;
  SetUpdateCallback(std::move(newVersion), std::move(noUpdates), std::move(error));
  UpdateManager->CheckingLink = "https://" + ServiceSiteHost + kVersionDocumentPath;
  return UpdateManager->CheckVersion(
      MakeVersionInfo(uint16_t(CurrentVersion.Major), uint16_t(CurrentVersion.Minor),
                      uint16_t(CurrentVersion.Build), uint16_t(CurrentVersion.ReBuild)));
}

void ShowUpdateNotification(TVersionControlInfo versionInfo) {
  delete UpdateNotification;  // clears the global
  UpdateNotification = new TUpdateNotification(&Application());
  UpdateNotification->SetVersionInfo(versionInfo);
  UpdateNotification->Show();
  SetForegroundWindow(UpdateNotification->Handle());
}

bool DownloadUpdating(const std::string& link, const std::string& target) {
  if (!UpdateManager) CreateUpdateManager();
  // A check that still runs would drop the download silently and leave the window waiting.
  if (UpdateManager->IsRunning()) return false;
  UpdateDownloadForm = new TUpdateDownloadForm(&Application());
  UpdateManager->OnDownloadBegin = [](TUpdateManager*, int64_t size) {
    if (UpdateDownloadForm) UpdateDownloadForm->OnDownloadBegin(nullptr, size);
  };
  UpdateManager->OnDownloading = [](TUpdateManager*, int64_t size) {
    if (UpdateDownloadForm) UpdateDownloadForm->OnDownloading(nullptr, size);
  };
  UpdateManager->OnDownloadEnd = [](TUpdateManager*, const std::string& file) {
    if (UpdateDownloadForm) UpdateDownloadForm->OnDownloadEnd(nullptr, file);
  };
  UpdateManager->OnDownloadFileError = [](TUpdateManager*, const std::string& message) {
    if (UpdateDownloadForm) UpdateDownloadForm->OnDownloadError(nullptr, message);
  };
  UpdateManager->DownloadFile(link, target);
  UpdateDownloadForm->Show();
  SetForegroundWindow(UpdateDownloadForm->Handle());
  UpdateDownloadForm->Invalidate();
  return true;
}

}  // namespace qv
