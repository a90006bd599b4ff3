#pragma once
// Save and upload formats: their extensions and the MIME types of their encoders.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// A GUID in the system's layout.
struct TEncoderGuid {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  std::array<uint8_t, 8> Data4{};
  friend bool operator==(const TEncoderGuid&, const TEncoderGuid&) = default;
};
// GDI+'s EncoderQuality, {1d5be4b5-fa4a-452d-9cdd-5db35105e7eb}, and its value type.
inline constexpr TEncoderGuid kEncoderQuality = {
    0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};
inline constexpr uint32_t kEncoderParameterValueTypeLong = 4;

// One parameter for an image encoder: its category, the type of its values, and them.
struct TEncoderParameter {
  TEncoderGuid Guid;
  uint32_t Type = 0;
  std::vector<uint32_t> Values;
};
// What EncodeGPImage hands the encoder of `mimeType`: for "image/jpeg" (exactly) the
// quality as one long EncoderQuality, for every other type nothing.
std::vector<TEncoderParameter> EncoderParametersFor(std::string_view mimeType, uint8_t jpegQuality);

// The largest file the image service takes (an animated GIF). A bigger one would
// only fail after being read, decoded and sent whole.
inline constexpr int64_t kMaxUploadFileSize = int64_t{200} << 20;

// The save dialog's formats, in the order of the save-format index.
inline constexpr char SaveImageFilter[] =
    "GIF Image (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Image File "
    "(*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|WebP (*.webp)|*.webp";

// The save-format index that a file name's extension names (".jpeg" counts as
// JPEG; any case), or 0 when it names none of the five.
int SaveIndexOfName(std::string_view fileName);
// The name typed in the save dialog as it is when its extension names one of the
// five formats, else with the format's extension appended: a saved picture always
// has an image extension. Trailing dots and blanks go, before the extension too.
std::string ChosenFileName(std::string_view typed, std::string_view extension);
// The format a typed name is written in: the one its extension names, else the
// dialog's filter's. A file's contents never contradict its name.
TGuidExt ChosenFileType(std::string_view typed, int filterIndex);

}  // namespace qv
