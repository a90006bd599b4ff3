#pragma once
// Foundations of the GIF model: the module's exception and texts, the item and list bases,
// and the small stream routines shared by the writer and the reader.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_types.h"

namespace qv {

class TGIFImage;

// The module's texts; fixed English, never translated.
namespace gif_text {
inline constexpr char ColorTableOverflow[] = "Color table overflow";
inline constexpr char InvalidColorIndex[] = "Invalid color index";
inline constexpr char ColorTableEmpty[] = "Color table is empty";
inline constexpr char PrematureEndOfData[] = "Premature end of data";
inline constexpr char UnsupportedVersion[] = "Unsupported GIF version";
inline constexpr char ColorNotInTable[] = "Color not in color table";
inline constexpr char InvalidStreamOperation[] = "Invalid stream operation";
inline constexpr char ImageWidthTooSmall[] = "Image width too small for contained frames";
inline constexpr char ImageHeightTooSmall[] = "Image height too small for contained frames";
inline constexpr char ImageExceedsScreen[] = "Image exceeds Logical Screen size";
inline constexpr char InvalidBitsPerPixel[] = "Invalid Bits Per Pixel value";
inline constexpr char UnsupportedObject[] = "Object type not supported for operation";
inline constexpr char NoColorTable[] = "No global or local color table defined";
inline constexpr char InvalidPixelCoordinates[] = "Invalid pixel coordinates";
inline constexpr char ImageEmpty[] = "Image is empty";
inline constexpr char InvalidImageDimensions[] = "Invalid image dimensions";
inline constexpr char OutOfMemory[] = "Out of memory";
inline constexpr char UnsupportedClipboardFormat[] = "Unsupported clipboard format";
inline constexpr char FailedToStoreOnClipboard[] = "Failed to store GIF on clipboard";
inline constexpr char Saving[] = "Saving...";
inline constexpr char Loading[] = "Loading...";
inline constexpr char Copying[] = "Copying...";
}  // namespace gif_text

class GIFException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void RaiseGIFError(const std::string& message);

// Bits needed for a colour table of Colors entries: 0 for none, else 1..8.
int BitsForColors(int colors);

void StreamWriteByte(TByteStream& stream, uint8_t value);
uint8_t StreamReadByte(TByteStream& stream);
void ReadExact(TByteStream& stream, void* buffer, size_t size);
void StreamWriteWord(TByteStream& stream, uint16_t value);

// GIF text is in the system's ANSI code page, the program's strings are UTF-8. The Windows
// build installs the conversion at module start; elsewhere the bytes pass unchanged.
using TGIFTextConverter = std::string (*)(std::string_view);
void SetGIFTextConverters(TGIFTextConverter toAnsi, TGIFTextConverter fromAnsi);
std::string GIFTextToAnsi(std::string_view utf8);
std::string GIFTextFromAnsi(std::string_view ansi);

using TGIFStrings = std::vector<std::string>;
void WriteStringsAsSubBlocks(TByteStream& stream, const TGIFStrings& strings);
// Keep, when given, is asked with the size of each sub-block's line as it is kept (in UTF-8)
// before it is added; a refused one is passed over.
void ReadStringsFromSubBlocks(TByteStream& stream, TGIFStrings& strings,
                              const std::function<bool(size_t)>& keep = nullptr);

class TGIFItem : public TGIFPersistent {
 public:
  explicit TGIFItem(TGIFImage* gifImage) : FGIFImage(gifImage) {}

  TGIFImage* Image() const { return FGIFImage; }
  virtual TGIFVersion Version() const { return gv87a; }
  virtual void ReportWarning(TGIFSeverity severity, const std::string& message);
  // Not const: writing recomputes packed descriptor fields, as the file layout demands.
  virtual void SaveToStream(TByteStream& stream) = 0;
  void SaveToFile(const std::string& fileName);
  // Reading is in gif_reader.cpp.
  virtual void LoadFromStream(TByteStream& stream) = 0;
  void LoadFromFile(const std::string& fileName);

 protected:
  TGIFImage* FGIFImage;
};

// An owning list of items in order.
class TGIFList : public TGIFPersistent {
 public:
  explicit TGIFList(TGIFImage* image) : FImage(image) {}

  TGIFImage* Image() const { return FImage; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TGIFItem* GetItem(int index) const;
  // Replaces the item at Index and hands the old one back.
  std::unique_ptr<TGIFItem> SetItem(int index, std::unique_ptr<TGIFItem> item);

  int Add(std::unique_ptr<TGIFItem> item);
  void Insert(int index, std::unique_ptr<TGIFItem> item);
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);
  int IndexOf(const TGIFItem* item) const;
  TGIFItem* First() const { return GetItem(0); }
  TGIFItem* Last() const { return GetItem(Count() - 1); }
  // Frees the item.
  void Delete(int index);
  // Takes the item out without freeing it; null when it is not in the list.
  std::unique_ptr<TGIFItem> Remove(const TGIFItem* item);
  void Clear();

  virtual void ReportWarning(TGIFSeverity severity, const std::string& message);
  virtual void SaveToStream(TByteStream& stream);
  // Parent: the object the items are read for (the image, or the frame).
  virtual void LoadFromStream(TByteStream& stream, TGIFPersistent* parent) = 0;

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<std::unique_ptr<TGIFItem>> FItems;
  TGIFImage* FImage;
};

}  // namespace qv
