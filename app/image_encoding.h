#pragma once
// Save and upload formats: their extensions and the MIME types of their encoders.

#include <string>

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

}  // namespace qv
