#pragma once
// The update glue of the program: the one update manager, the version check with the
// default or the caller's reports, the popup for a newer version and the start of
// the setup download. Main thread only.

#include <memory>
#include <string>

#include "online/update_manager.h"

namespace qv {

extern std::unique_ptr<TUpdateManager> UpdateManager;

inline constexpr char kSetupFileName[] = "quenvarlix_setup.exe";
inline constexpr char kSetupParameters[] = "/SILENT /SUPPRESSMSGBOXES";

void CreateUpdateManager();
// Stops a running job and frees the manager (at shutdown).
void FreeUpdateManager();

// Starts a check of the service site's version document; while a check runs already,
// a call with reports of its own gives them that check's outcome (true). False when
// another job runs (then nothing is installed) or, for the start-up check without reports of its
// own, when no site is configured. A missing newVersion shows the popup; a missing noUpdates or
// error reports nothing (the start-up check fails silently).
bool CheckForUpdate(TOnNewVersion newVersion = {}, TReferenceNotifyEvent noUpdates = {},
                    TReferenceNotifyStrEvent error = {});
void SetUpdateCallback(TOnNewVersion newVersion, TReferenceNotifyEvent noUpdates,
                       TReferenceNotifyStrEvent error);
// Replaces the popup shown before with one for this version (a copy: it may be the old
// popup's own).
void ShowUpdateNotification(TVersionControlInfo versionInfo);
// "quenvarlix_setup.exe" in the user's "Qvarlix\Update" folder under the local
// application data, which it creates.
std::string UpdateSetupFileName();
// Opens the download window and starts the download into `target`; false, with no
// window opened, while the manager runs another job.
bool DownloadUpdating(const std::string& link, const std::string& target = UpdateSetupFileName());

}  // namespace qv
