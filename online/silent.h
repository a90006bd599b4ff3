#pragma once
// The silent-mode list's own rules: one capture's upload (four attempts in all, a
// refusal ends at once, and which box the end shows) and where a row's parts go.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "online/upload_session.h"
#include "platform/ui/geometry.h"

namespace qv {

// The format a capture's upload stream was encoded in at capture time, by its
// signature: a later change of the setting must not relabel it. Nothing for a
// stream that is neither PNG nor JPEG.
struct TUploadFormat {
  std::string MimeType;
  std::string Ext;
};
std::optional<TUploadFormat> UploadFormatOf(std::span<const uint8_t> stream);

class TSilentUpload {
 public:
  static constexpr int WRepeatMax = 3;
  enum class TEnd { seLinked, seOutOfService, seFailed, seRefused, seCancelled };

  // `addLink` writes the history line of a new link; what it throws ends as Message().
  TSilentUpload(
      TImageUploader& uploader,
      std::function<void(const std::string& link, const std::string& deleteHash)> addLink);

  // Each run starts afresh: nothing of an earlier capture's replies is reused.
  TEnd Run(const std::string& fileName);
  // From the busy picture's stop button while Run waits: it ends as seCancelled,
  // with nothing stored and nothing to show.
  void Cancel();

  const std::string& LinkUrl() const { return FLink; }
  // seRefused: the service's text. seFailed: the last attempt's failure. seLinked: the
  // history's failure, when it failed.
  const std::string& Message() const { return FMessage; }
  // The box of a failed upload (seOutOfService, seFailed, seRefused), as the upload
  // window tells it.
  std::string FailureText() const;

 private:
  TImageUploader& FUploader;
  std::function<void(const std::string&, const std::string&)> FAddLink;
  std::unique_ptr<TUploadSession> FSession;
  std::string FLink;
  std::string FMessage;
  bool FOutOfService = false;
};

// One row of the list: 70 high, the thumbnail at (5, 3), the link field right of it
// and the four command labels under the field.
inline constexpr int kSilentRowHeight = 70;
inline constexpr int kSilentThumbWidth = 110;
inline constexpr int kSilentThumbHeight = 64;
inline constexpr TRect kSilentThumbRect{5, 3, 5 + kSilentThumbWidth, 3 + kSilentThumbHeight};

// The thumbnail's picture: 110 wide and as high as keeps the capture's proportions
// (at least 1).
int SilentThumbPictureHeight(int captureWidth, int captureHeight);
// The link field: 300 wide, 10 right of the thumbnail, its bottom 25 above the
// thumbnail's.
TRect SilentLinkFieldRect(int fieldHeight);
// The labels' lefts: the first 7 right of the field's left, each next 12 right of
// the one before; their bottom 4 above the thumbnail's.
std::array<int, 4> SilentLabelLefts(const std::array<int, 4>& widths);
int SilentLabelTop(int labelHeight);

// The busy animation centred across the form, its middle a half of its height above
// the form's; the stop button centred on it, one pixel up and left.
TPoint SilentBusyPlacement(int formWidth, int formHeight, int width, int height);
TPoint SilentStopPlacement(TPoint busy, int busySize, int stopWidth, int stopHeight);

}  // namespace qv
