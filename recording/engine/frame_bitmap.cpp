/*
 * Holds a frame's pixels in one zeroed block and writes them out as a BMP file. SetSize works out
 * the padded row length and replaces the block, FileHeader builds the bytes that precede the
 * pixels, and SaveToFile writes the two in turn. Memory already has the file's row order and
 * padding, so the pixels need no conversion.
 */
#include "recording/engine/frame_bitmap.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/text/paths.h"

namespace qv {

namespace {

// Low byte first on every machine, as the format requires: 40 goes out as 28 00 in hex.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

TFrameBitmap::TFrameBitmap(int bitsPerPixel) : FBitsPerPixel(bitsPerPixel) {
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    throw std::invalid_argument("Invalid pixel format");
  for (uint32_t i = 0; i < Palette.size(); ++i) Palette[i] = i << 16 | i << 8 | i;
}

TFrameBitmap::TFrameBitmap(int width, int height, int bitsPerPixel) : TFrameBitmap(bitsPerPixel) {
  SetSize(width, height);
}

// Rows are rounded up to whole 32-bit units: 5 pixels at 24 bits give (120 + 31) / 32 * 4 = 16
// bytes, 15 of them used.
void TFrameBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0) throw std::invalid_argument("Invalid bitmap size");
  // In 64 bits: a 32-bit size_t wraps above 4 GiB. Rows are addressed with ptrdiff_t.
  const uint64_t stride =
      (static_cast<uint64_t>(FBitsPerPixel) * static_cast<uint64_t>(width) + 31) / 32 * 4;
  const uint64_t bytes = stride * static_cast<uint64_t>(height);
  constexpr uint64_t kLimit = static_cast<uint64_t>(PTRDIFF_MAX);
  if (stride > kLimit || bytes > kLimit) throw std::invalid_argument("Bitmap too large");
  // Allocated before any member changes, so a failure leaves the old bitmap and its size intact.
  TSystemBlock bits(static_cast<size_t>(bytes));  // all 0
  FBits = std::move(bits);
  FWidth = width;
  FHeight = height;
}

TImageView TFrameBitmap::View() const {
  return {FBits.Data(), FWidth, FHeight, FBitsPerPixel, Stride(), true};
}

uint64_t TFrameBitmap::ImageBytes() const {
  return static_cast<uint64_t>(Stride()) * static_cast<uint64_t>(FHeight);
}

std::vector<uint8_t> TFrameBitmap::FileHeader() const {
  const uint32_t paletteBytes = FBitsPerPixel == 8 ? 256 * 4 : 0;
  // The pixels start at byte 54, or at 1078 when the 1024 palette bytes of an 8-bit bitmap come
  // first.
  const uint32_t offBits = 14 + 40 + paletteBytes;
  const uint64_t imageBytes = ImageBytes();
  // The file size is stored in 32 bits and would wrap beyond this.
  if (offBits + imageBytes > 0xFFFFFFFFu) throw std::runtime_error("Bitmap too large");

  std::vector<uint8_t> header;
  header.reserve(offBits);
  header.push_back('B');
  header.push_back('M');
  Put32(header, static_cast<uint32_t>(offBits + imageBytes));
  Put32(header, 0);  // reserved
  Put32(header, offBits);
  Put32(header, 40);
  Put32(header, static_cast<uint32_t>(FWidth));
  Put32(header, static_cast<uint32_t>(FHeight));  // positive: bottom-up
  Put16(header, 1);                               // planes
  Put16(header, static_cast<uint32_t>(FBitsPerPixel));
  Put32(header, 0);  // BI_RGB
  Put32(header, static_cast<uint32_t>(imageBytes));
  Put32(header, 0);  // pixels per metre
  Put32(header, 0);
  Put32(header, FBitsPerPixel == 8 ? 256 : 0);  // colours used
  Put32(header, 0);
  if (FBitsPerPixel == 8)
    for (uint32_t c : Palette) Put32(header, c & 0x00FFFFFF);  // B, G, R, 0 in the file
  return header;
}

void TFrameBitmap::SaveToFile(const std::string& fileName) const {
  const std::vector<uint8_t> header = FileHeader();
  const uint64_t imageBytes = ImageBytes();
  // The system's reason goes with a failure: a full disk is told as such.
  const auto reason = [] { return std::generic_category().message(errno ? errno : EIO); };
  const std::filesystem::path path = PathFromUtf8(fileName);
  // Cleared so that a failure does not report the reason of some earlier call.
  errno = 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("Cannot create file \"" + fileName + "\": " + reason());
  file.write(reinterpret_cast<const char*>(header.data()),
             static_cast<std::streamsize>(header.size()));
  if (imageBytes)
    file.write(reinterpret_cast<const char*>(FBits.Data()),
               static_cast<std::streamsize>(imageBytes));
  // Closing flushes what is still buffered, so a write that fails only now is caught by the test
  // below.
  file.close();
  if (!file) {
    // Taken before the removal, which may change errno.
    const std::string why = reason();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw std::runtime_error("Cannot write file \"" + fileName + "\": " + why);
  }
}

}  // namespace qv
