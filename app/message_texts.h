#pragma once
// The texts of message boxes, balloons, dynamic captions, hints and status lines.
// Each variable is named after its key in the language file and holds its Turkish
// default until LoadMessageTexts translates it. Only LoadMessageTexts writes them.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "widgets/color_form.h"

namespace qv {

class TLangManager;

// Section "MainForm"
extern std::string SaveFullScreen;
extern std::string SaveSelectedScreen;
extern std::string SilentModOn;
extern std::string SilentModOff;
extern std::string WarningMsg;
extern std::string DownloadUpgrade;
extern std::string ErrorImgType;
extern std::string BalloonDesc;
extern std::string SilentBalloon;
extern std::string UploadBusyBalloon;
extern std::string SelectArea;
extern std::string NoUpdate;
extern std::string NotPreDefinOption;
extern std::string DisplayStr;
extern std::string MonitorSettingsSaveDiscError;
extern std::string GlobalFileNotFound;
// Two "%s": the file and the system's reason.
extern std::string SaveFileError;
extern std::string FileExistsReplace;
extern std::string ScreenCopyFailed;
// One "%s": the folder.
extern std::string SaveFolderUnusable;
// Files and settings from outside. Two "%s": the file's size and the largest upload.
extern std::string ImageTooLargeToUpload;
// One "%s": the default folder taken instead.
extern std::string SavePathInvalid;
// Section "InfForm". One "%s": the hotkey that two of the program's commands share.
extern std::string ShortcutDuplicate;
extern std::string GlobalErrorTitle;

// Section "FormSizeMove"
extern std::string WidthCanGreaterThanZero;
extern std::string HeightCanGreaterThanZero;
extern std::string WidthNotGreaterThanScreenW;
extern std::string HeightNotGreaterThanScreenH;
extern std::string LeftOutScreen;
extern std::string TopOutScreen;

// Section "Silent"
extern std::string SilentOpenLink;
extern std::string SilentEditLink;
extern std::string SilentSaveLink;
extern std::string SilentDelLink;
extern std::string SilentGetLink;
extern std::string SilentNoYetGetLink;
extern std::string SilentDelAllObj;
extern std::string SilentDelAllObjCap;
extern std::string SilentCaption;
extern std::string SilentDelAllObjConfirm;

// Section "ControlPnl"
extern std::string HotkeyInvalidStr;
extern std::string HotkeyNeedsModifier;
extern std::string InvalidRecordTime;
extern std::string InvalidLoopCount;
extern std::string HotkeyAlreadyUsed;
extern std::string SettingsFormName;
extern std::string GridLink;
extern std::string GridTitle;
extern std::string GridDate;
extern std::string OriginalOutputSize;
extern std::string UseColorQuantizationAndDitheringWarning;
extern std::string RemoveDuplicateFrameWarning;
extern std::string MonitorAnyNoSelectedWarning;
extern std::string InvalidOutputSize;
extern std::string OutputSizeTooLarge;
extern std::string PrimaryScreenHint;
extern std::string ResolutionHint;
extern std::string UpdateCheckFailedMsg;
extern std::string LinkNotDeletable;
// The history file that cannot be read (two "%s": the file and why); a site delete
// whose line stays (one "%s": why).
extern std::string LinkHistoryUnreadable;
extern std::string LinkDeletedLineKept;

// Section "UploadForm"
extern std::string ErrorUploadMsg;
extern std::string OutOfService;
extern std::string ConnectionError;
extern std::string UploadCaption;
extern std::string UploadedCaption;
extern std::string DeleteConnectionError;
extern std::string DeletedImage;
extern std::string NotDeletedImage;
extern std::string NoUploadService;
extern std::string ImageNotOnHost;
extern std::string DeletingImage;
extern std::string DeleteFailed;
extern std::string NoLinkInReply;
extern std::string UploadWithdrawn;
extern std::string UploadLeftOnHost;
// Why a failed upload ends as it does, "%s" the wait a busy host asked for (WaitSeconds
// or WaitMinutes); the retry notices by what failed.
extern std::string UploadHostBusy;
extern std::string UploadRefused;
extern std::string WaitSeconds;
extern std::string WaitMinutes;
extern std::string RetryBusyNotice;
extern std::string RetryNoLinkNotice;
extern std::string RetryErrorNotice;
// Where the picture of a failed upload is (one "%s": the file).
extern std::string UploadPictureSaved;
extern std::string UploadPictureKept;
extern std::string UploadMayBeOnline;

// Section "GIFRecordProcessForm"
extern std::string GIFSaved;
extern std::string GIFSaveEnding;
extern std::string GIFSavingToMemory;
extern std::string Saving;
extern std::string GIFSavedAndUploading;
extern std::string GIFSavedAndUploaded;
extern std::string GIFUploading;
extern std::string GIFUploaded;
extern std::string GIFCanceledUpload;
extern std::string GIFFailedUpload;
extern std::string GIFStartingProcess;
extern std::string GIFCanceledCurrentProcess;
extern std::string GIFSaveStarting;
extern std::string GIFEncodingFrame;
extern std::string Capturing;
extern std::string GIFPaused;
extern std::string HaveProcessing;
extern std::string NoProcessing;
extern std::string ErrorSelectFileInFolder;
extern std::string GIFGettingLink;
extern std::string GIFNotSaved;
extern std::string GIFSaveFailed;
extern std::string GIFKeptAt;
extern std::string GIFSavedAt;
extern std::string GIFSavedNotUploaded;
extern std::string GIFLinkNotKept;
// The recording and the job: room for the frames, closing the window while a job runs.
extern std::string GIFNoRoomForFrames;
extern std::string GIFStoppedDiskLow;
extern std::string GIFRoomForSeconds;
extern std::string GIFKeptEarlier;
extern std::string GIFCloseDuringJob;
// A recording stopped or cut short: a frame not written, memory running out, frames lost.
extern std::string GIFStoppedFramesNotWritten;
extern std::string GIFStoppedMemoryLow;
extern std::string GIFStoppedNoMemory;
extern std::string GIFFramesLost;
extern std::string GIFOutOfMemoryPart;
extern std::string GIFNoMemoryToSave;

// Section "GIFCaptureMain"
extern std::string SelectAreaGIF;

// Section "DrawTextForm"
extern std::string MissingInputText;
extern std::string MissingInputCaption;
extern std::string TextTooLarge;

// Section "InfForm"
extern std::string ShortcutIgnored;

// Section "UpdateNotification"
extern std::string NewVersionNumber;

// Section "UpdateDownloadForm"
extern std::string StatusStr;
extern std::string StatusUploading;
extern std::string UpdateDownloadFormCaption;
// Why a downloaded setup was not started: SetupRefused with one of the reasons after it,
// or SetupStartFailed alone.
extern std::string SetupRefused;
extern std::string SetupCannotOpen;
extern std::string SetupSizeMismatch;
extern std::string SetupNotSigned;
extern std::string SetupBadSignature;
extern std::string SetupUntrusted;
extern std::string SetupOtherPublisher;
extern std::string SetupStartFailed;

// Section "Network": why a request failed, the detail (status line or system code)
// after the sentence; the download window's lead and caption; one more reason a
// setup is refused (after SetupRefused, as the reasons above).
extern std::string NetTimeout;
extern std::string NetConnectionFailed;
extern std::string NetCertificateRefused;
extern std::string NetInvalidReply;
extern std::string NetRedirected;
extern std::string NetErrorStatus;
extern std::string NetTooManyRedirects;
extern std::string NetFileTooLarge;
extern std::string SetupDownloadFailed;
extern std::string FileErrorCaption;
extern std::string SetupNotTimeValid;

// The six texts of the colour dialog. They have no built-in values: the dialog
// keeps its own texts until these are loaded from section "ColorForm".
extern TColorLang ColorLangTexts;

// Texts of the settings dialog that are never translated.
inline constexpr std::string_view DefaultBrowserSuffix = " (Default)";
inline constexpr std::string_view MonitorListLastSeparator = "ve";
inline constexpr std::string_view IntersectingMonitorsWarning =
    "%s Monitör seçtiğiniz monitörler ile kesiştiğinden, bu monitörleri de seçmeniz gerekir.";

// One load of a message text: its section and key, the variable and its default.
struct TMessageTextRow {
  std::string_view Section;
  std::string_view Key;
  std::string* Var;
  std::string_view Default;
};
// Every load in order: section by section, NoUpdate from "MainForm" and again from
// "ControlPnl".
std::span<const TMessageTextRow> MessageTextRows();

// The text part of the main form's ChangeLang. When the manager's code is blank it
// does nothing and returns false. Otherwise every text first returns to its default,
// so that a key the new language lacks never keeps the previous language's text;
// then each row is loaded (afterMainForm runs right after the "MainForm" section)
// and ColorLangTexts last, all read from the file at once. A failing query raises
// ELangError with every text at its default.
bool LoadMessageTexts(TLangManager& lang, const std::function<void()>& afterMainForm = {});

}  // namespace qv
