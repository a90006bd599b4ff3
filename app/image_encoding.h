#pragma once
// Save and upload formats: their extensions and the MIME types of their encoders.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// Despite its name ExtGuid holds the encoder's MIME type ("N/A" for WebP, which
// has no image encoder and goes through the external converter).
struct TGuidExt {
  std::string Ext;  // with its dot
  std::string ExtGuid;
  friend bool operator==(const TGuidExt&, const TGuidExt&) = default;
};

inline constexpr const char* kNoEncoderMimeType = "N/A";

// Save-format index (FilterIndex): 1 GIF, 3 JPEG, 4 BMP, 5 WebP, anything else PNG.
TGuidExt GetImageTypeInfo(int saveIndex);
// By FileType: 1 PNG, anything else JPEG (".jpeg" for uploads, ".jpg" for saves).
std::string GetUploadFileExt();
std::string GetUploadMimeType();

// The name extension and MIME type of an upload by what its bytes are: PNG, GIF or
// JPEG by their signatures, else the upload format's. The upload then says what it
// sends.
TGuidExt UploadTypeOfPicture(std::span<const uint8_t> bytes);

// The save dialog's formats, in the order of the save-format index.
inline constexpr char SaveImageFilter[] =
    "GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File "
    "(*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|WebP (*.webp)|*.webp";

// The save-format index that a file name's extension names (".jpeg" counts as
// JPEG; any case), or 0 when it names none of the five.
int SaveIndexOfName(std::string_view fileName);
// The name typed in the save dialog as it is when its extension names one of the
// five formats, else with the format's extension appended: a saved picture always
// has an image extension.
std::string ChosenFileName(std::string_view typed, std::string_view extension);
// The format a typed name is written in: the one its extension names, else the
// dialog's filter's. A file's contents never contradict its name.
TGuidExt ChosenFileType(std::string_view typed, int filterIndex);

}  // namespace qv
