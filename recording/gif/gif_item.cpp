/*
 * Provides the groundwork of the GIF model: byte and word access to streams, text kept as
 * sub-blocks, and a list that owns its items. Text passes through two process-wide converters,
 * which leave the bytes unchanged until others are set. A read that falls short raises, except
 * where a sub-block's size is expected: there the end of the stream just ends the text. Items and
 * lists pass their warnings to their image and drop them when they have none.
 */
#include "recording/gif/gif_item.h"

#include <algorithm>
#include <atomic>

#include "recording/gif/gif_image.h"

namespace qv {

namespace {

std::string PassThrough(std::string_view text) {
  return std::string(text);
}

std::atomic<TGIFTextConverter> ToAnsiConverter{&PassThrough};
std::atomic<TGIFTextConverter> FromAnsiConverter{&PassThrough};

}  // namespace

void RaiseGIFError(const std::string& message) {
  throw GIFException(message);
}

// The smallest count of bits whose power of two holds the colours, at least 1: 1 and 2 give 1, 3
// gives 2, 5 gives 3, 256 gives 8. There is no cap, so 257 would give 9.
int BitsForColors(int colors) {
  if (colors <= 0) return 0;
  int bits = 1;
  while ((1 << bits) < colors) ++bits;
  return bits;
}

void StreamWriteByte(TByteStream& stream, uint8_t value) {
  stream.Write(&value, 1);
}

uint8_t StreamReadByte(TByteStream& stream) {
  uint8_t value = 0;
  if (stream.Read(&value, 1) != 1) RaiseGIFError(gif_text::PrematureEndOfData);
  return value;
}

void ReadExact(TByteStream& stream, void* buffer, size_t size) {
  if (stream.Read(buffer, size) != size) RaiseGIFError(gif_text::PrematureEndOfData);
}

// Low byte first, as GIF stores words: 320 (0x0140) is written as 0x40, 0x01.
void StreamWriteWord(TByteStream& stream, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  stream.Write(bytes, 2);
}

void SetGIFTextConverters(TGIFTextConverter toAnsi, TGIFTextConverter fromAnsi) {
  ToAnsiConverter = toAnsi ? toAnsi : &PassThrough;
  FromAnsiConverter = fromAnsi ? fromAnsi : &PassThrough;
}

std::string GIFTextToAnsi(std::string_view utf8) {
  return ToAnsiConverter.load()(utf8);
}
std::string GIFTextFromAnsi(std::string_view ansi) {
  return FromAnsiConverter.load()(ansi);
}

// Converted before it is cut, because the limit of 255 counts bytes as stored: 600 bytes become
// blocks of 255, 255 and 90. An empty line writes nothing, since a size of 0 would end the chain;
// the final 0 does that.
void WriteStringsAsSubBlocks(TByteStream& stream, const TGIFStrings& strings) {
  for (const std::string& line : strings) {
    const std::string ansi = GIFTextToAnsi(line);
    for (size_t pos = 0; pos < ansi.size(); pos += 255) {
      const size_t size = std::min<size_t>(255, ansi.size() - pos);
      StreamWriteByte(stream, static_cast<uint8_t>(size));
      stream.Write(ansi.data() + pos, size);
    }
  }
  StreamWriteByte(stream, 0);
}

// One sub-block gives one line, cut at its first zero byte, so a line that was written as three
// blocks comes back as three lines. A refused line has already been read, which leaves the stream
// at the next size byte.
void ReadStringsFromSubBlocks(TByteStream& stream, TGIFStrings& strings,
                              const std::function<bool(size_t)>& keep) {
  strings.clear();
  uint8_t size = 0;
  char block[255];
  while (stream.Read(&size, 1) == 1 && size != 0) {
    ReadExact(stream, block, size);
    const std::string_view bytes(block, size);
    std::string line = GIFTextFromAnsi(bytes.substr(0, bytes.find('\0')));
    if (keep && !keep(line.size())) continue;
    strings.push_back(std::move(line));
  }
}

void TGIFItem::ReportWarning(TGIFSeverity severity, const std::string& message) {
  if (FGIFImage) FGIFImage->Warning(this, severity, message);
}

void TGIFItem::SaveToFile(const std::string& fileName) {
  SaveToFileReplacing(fileName, [this](TByteStream& stream) { SaveToStream(stream); });
}

// The limit is exclusive; Insert passes Count() + 1 so that the position after the last item is
// allowed. The exception is not a GIFException, so handlers for that type do not catch it.
void TGIFList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  }
}

TGIFItem* TGIFList::GetItem(int index) const {
  CheckIndex(index, Count());
  return FItems[index].get();
}

std::unique_ptr<TGIFItem> TGIFList::SetItem(int index, std::unique_ptr<TGIFItem> item) {
  CheckIndex(index, Count());
  std::swap(FItems[index], item);
  return item;
}

int TGIFList::Add(std::unique_ptr<TGIFItem> item) {
  FItems.push_back(std::move(item));
  return Count() - 1;
}

void TGIFList::Insert(int index, std::unique_ptr<TGIFItem> item) {
  CheckIndex(index, Count() + 1);
  FItems.insert(FItems.begin() + index, std::move(item));
}

void TGIFList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(FItems[index1], FItems[index2]);
}

// The new index counts after the removal, so it is where the item ends up: moving 0 to 2 in A B C
// D gives B C A D. Equal indexes return before the range check.
void TGIFList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex, Count());
  CheckIndex(newIndex, Count());
  std::unique_ptr<TGIFItem> item = std::move(FItems[curIndex]);
  FItems.erase(FItems.begin() + curIndex);
  FItems.insert(FItems.begin() + newIndex, std::move(item));
}

int TGIFList::IndexOf(const TGIFItem* item) const {
  for (int i = 0; i < Count(); ++i) {
    if (FItems[i].get() == item) return i;
  }
  return -1;
}

void TGIFList::Delete(int index) {
  CheckIndex(index, Count());
  // Out of the list first: an item's destructor may look at its owner's state.
  std::unique_ptr<TGIFItem> item = std::move(FItems[index]);
  FItems.erase(FItems.begin() + index);
}

// Looks for the address, not for equal contents; ownership passes to the caller.
std::unique_ptr<TGIFItem> TGIFList::Remove(const TGIFItem* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  std::unique_ptr<TGIFItem> taken = std::move(FItems[index]);
  FItems.erase(FItems.begin() + index);
  return taken;
}

void TGIFList::Clear() {
  // Out of the list first, then freed from index 0 up.
  std::vector<std::unique_ptr<TGIFItem>> items = std::move(FItems);
  FItems.clear();
  for (auto& item : items) item.reset();
}

void TGIFList::ReportWarning(TGIFSeverity severity, const std::string& message) {
  if (FImage) FImage->Warning(this, severity, message);
}

void TGIFList::SaveToStream(TByteStream& stream) {
  for (const auto& item : FItems) item->SaveToStream(stream);
}

}  // namespace qv
