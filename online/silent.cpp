/*
 * Runs one capture's upload through a fresh session and works out where a list row's parts go. Run
 * clears the last outcome, lets the callbacks fill the message and the out-of-service flag during
 * StartUploadImage, then turns the result into a TEnd. The session is kept afterwards, since
 * FailureText and Cancel go through it. The placement functions hold no state.
 */
#include "online/silent.h"

#include <algorithm>
#include <cmath>

#include "app/message_texts.h"

namespace qv {

std::optional<TUploadFormat> UploadFormatOf(std::span<const uint8_t> stream) {
  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static constexpr uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  auto startsWith = [&](std::span<const uint8_t> mark) {
    // The length is compared first, so a stream shorter than the mark, even an empty one, is not
    // read past its end.
    return stream.size() >= mark.size() && std::equal(mark.begin(), mark.end(), stream.begin());
  };
  if (startsWith(kPng)) return TUploadFormat{"image/png", ".png"};
  if (startsWith(kJpeg)) return TUploadFormat{"image/jpeg", ".jpeg"};
  return std::nullopt;
}

TSilentUpload::TSilentUpload(
    TImageUploader& uploader,
    std::function<void(const std::string& link, const std::string& deleteHash)> addLink)
    : FUploader(uploader), FAddLink(std::move(addLink)) {}

TSilentUpload::TEnd TSilentUpload::Run(const std::string& fileName) {
  FLink.clear();
  FMessage.clear();
  FOutOfService = false;
  TUploadSessionEvents events;
  // Copied, not moved, so that a later Run still has it.
  events.AddLink = FAddLink;
  events.OnHistoryError = [this](const std::string& message) { FMessage = message; };
  events.OnFinalError = [this](const std::string& message, bool outOfService) {
    FMessage = message;
    FOutOfService = outOfService;
  };
  events.OnRefused = [this](const std::string& message) { FMessage = message; };
  FSession = std::make_unique<TUploadSession>(FUploader, std::move(events), WRepeatMax);
  const TUploadSession::TResult result = FSession->StartUploadImage(fileName);
  switch (result) {
    case TUploadSession::TResult::urLinked:
      FLink = FSession->GettedLinks();
      return TEnd::seLinked;
    case TUploadSession::TResult::urFailed:
      return FOutOfService ? TEnd::seOutOfService : TEnd::seFailed;
    case TUploadSession::TResult::urRefused:
      return TEnd::seRefused;
    case TUploadSession::TResult::urCancelled:
      break;
  }
  return TEnd::seCancelled;
}

std::string TSilentUpload::FailureText() const {
  // Before the first Run there is no session to ask, so the general upload text stands in.
  return FSession ? FSession->FailureText() : ErrorUploadMsg;
}

void TSilentUpload::Cancel() {
  if (FSession) FSession->Cancel();
}

int SilentThumbPictureHeight(int captureWidth, int captureHeight) {
  if (captureWidth <= 0 || captureHeight <= 0) return 1;
  // A 1920 by 1080 capture gives 61.875, rounded to 62; multiplying as double keeps a large height
  // from overflowing int.
  const long h = std::lround(double(captureHeight) * kSilentThumbWidth / captureWidth);
  return h < 1 ? 1 : static_cast<int>(h);
}

TRect SilentLinkFieldRect(int fieldHeight) {
  const int left = kSilentThumbRect.Right + 10;
  const int bottom = kSilentThumbRect.Bottom - 25;
  return {left, bottom - fieldHeight, left + 300, bottom};
}

std::array<int, 4> SilentLabelLefts(const std::array<int, 4>& widths) {
  std::array<int, 4> lefts{};
  int left = SilentLinkFieldRect(0).Left + 7;
  // Widths 40, 50, 30 and 60 give lefts 132, 184, 246 and 288; the last width moves nothing.
  for (size_t i = 0; i < lefts.size(); ++i) {
    lefts[i] = left;
    left += widths[i] + 12;
  }
  return lefts;
}

int SilentLabelTop(int labelHeight) {
  return kSilentThumbRect.Bottom - 4 - labelHeight;
}

TPoint SilentBusyPlacement(int formWidth, int formHeight, int width, int height) {
  // A 32 by 32 picture in a 400 by 300 form goes to (184, 118).
  return {(formWidth - width) / 2, (formHeight - height) / 2 - height / 2};
}

TPoint SilentStopPlacement(TPoint busy, int busySize, int stopWidth, int stopHeight) {
  return {busy.X + (busySize - stopWidth) / 2 - 1, busy.Y + (busySize - stopHeight) / 2 - 1};
}

}  // namespace qv
