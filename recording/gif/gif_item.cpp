#include "recording/gif/gif_item.h"

#include <algorithm>
#include <atomic>

#include "recording/gif/gif_image.h"

namespace qv {

namespace {

std::string PassThrough(std::string_view Text) {
  return std::string(Text);
}

std::atomic<TGIFTextConverter> ToAnsiConverter{&PassThrough};
std::atomic<TGIFTextConverter> FromAnsiConverter{&PassThrough};

}  // namespace

void RaiseGIFError(const std::string& Message) {
  throw GIFException(Message);
}

int BitsForColors(int Colors) {
  if (Colors <= 0) return 0;
  int Bits = 1;
  while ((1 << Bits) < Colors) ++Bits;
  return Bits;
}

void StreamWriteByte(ByteStream& Stream, std::uint8_t Value) {
  Stream.Write(&Value, 1);
}

std::uint8_t StreamReadByte(ByteStream& Stream) {
  std::uint8_t Value = 0;
  if (Stream.Read(&Value, 1) != 1) RaiseGIFError(gif_text::PrematureEndOfData);
  return Value;
}

void ReadExact(ByteStream& Stream, void* Buffer, std::size_t Size) {
  if (Stream.Read(Buffer, Size) != Size) RaiseGIFError(gif_text::PrematureEndOfData);
}

void StreamWriteWord(ByteStream& Stream, std::uint16_t Value) {
  const std::uint8_t Bytes[2] = {static_cast<std::uint8_t>(Value),
                                 static_cast<std::uint8_t>(Value >> 8)};
  Stream.Write(Bytes, 2);
}

void SetGIFTextConverters(TGIFTextConverter ToAnsi, TGIFTextConverter FromAnsi) {
  ToAnsiConverter = ToAnsi ? ToAnsi : &PassThrough;
  FromAnsiConverter = FromAnsi ? FromAnsi : &PassThrough;
}

std::string GIFTextToAnsi(std::string_view Utf8) {
  return ToAnsiConverter.load()(Utf8);
}
std::string GIFTextFromAnsi(std::string_view Ansi) {
  return FromAnsiConverter.load()(Ansi);
}

void WriteStringsAsSubBlocks(ByteStream& Stream, const TGIFStrings& Strings) {
  for (const std::string& Line : Strings) {
    const std::string Ansi = GIFTextToAnsi(Line);
    for (std::size_t Pos = 0; Pos < Ansi.size(); Pos += 255) {
      const std::size_t Size = std::min<std::size_t>(255, Ansi.size() - Pos);
      StreamWriteByte(Stream, static_cast<std::uint8_t>(Size));
      Stream.Write(Ansi.data() + Pos, Size);
    }
  }
  StreamWriteByte(Stream, 0);
}

void ReadStringsFromSubBlocks(ByteStream& Stream, TGIFStrings& Strings) {
  Strings.clear();
  std::uint8_t Size = 0;
  char Block[255];
  while (Stream.Read(&Size, 1) == 1 && Size != 0) {
    ReadExact(Stream, Block, Size);
    const std::string_view Bytes(Block, Size);
    Strings.push_back(GIFTextFromAnsi(Bytes.substr(0, Bytes.find('\0'))));
  }
}

void TGIFItem::ReportWarning(TGIFSeverity Severity, const std::string& Message) {
  if (FGIFImage) FGIFImage->Warning(this, Severity, Message);
}

void TGIFItem::SaveToFile(const std::string& FileName) {
  SaveToFileReplacing(FileName, [this](ByteStream& Stream) { SaveToStream(Stream); });
}

void TGIFList::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index >= Limit) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(Index) + ")");
  }
}

TGIFItem* TGIFList::GetItem(int Index) const {
  CheckIndex(Index, Count());
  return FItems[Index].get();
}

std::unique_ptr<TGIFItem> TGIFList::SetItem(int Index, std::unique_ptr<TGIFItem> Item) {
  CheckIndex(Index, Count());
  std::swap(FItems[Index], Item);
  return Item;
}

int TGIFList::Add(std::unique_ptr<TGIFItem> Item) {
  FItems.push_back(std::move(Item));
  return Count() - 1;
}

void TGIFList::Insert(int Index, std::unique_ptr<TGIFItem> Item) {
  CheckIndex(Index, Count() + 1);
  FItems.insert(FItems.begin() + Index, std::move(Item));
}

void TGIFList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1, Count());
  CheckIndex(Index2, Count());
  std::swap(FItems[Index1], FItems[Index2]);
}

void TGIFList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex, Count());
  CheckIndex(NewIndex, Count());
  std::unique_ptr<TGIFItem> Item = std::move(FItems[CurIndex]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(Item));
}

int TGIFList::IndexOf(const TGIFItem* Item) const {
  for (int i = 0; i < Count(); ++i) {
    if (FItems[i].get() == Item) return i;
  }
  return -1;
}

void TGIFList::Delete(int Index) {
  CheckIndex(Index, Count());
  // Out of the list first: an item's destructor may look at its owner's state.
  std::unique_ptr<TGIFItem> Item = std::move(FItems[Index]);
  FItems.erase(FItems.begin() + Index);
}

std::unique_ptr<TGIFItem> TGIFList::Remove(const TGIFItem* Item) {
  const int Index = IndexOf(Item);
  if (Index < 0) return nullptr;
  std::unique_ptr<TGIFItem> Taken = std::move(FItems[Index]);
  FItems.erase(FItems.begin() + Index);
  return Taken;
}

void TGIFList::Clear() {
  // Out of the list first, then freed from index 0 up.
  std::vector<std::unique_ptr<TGIFItem>> Items = std::move(FItems);
  FItems.clear();
  for (auto& Item : Items) Item.reset();
}

void TGIFList::ReportWarning(TGIFSeverity Severity, const std::string& Message) {
  if (FImage) FImage->Warning(this, Severity, Message);
}

void TGIFList::SaveToStream(ByteStream& Stream) {
  for (const auto& Item : FItems) Item->SaveToStream(Stream);
}

}  // namespace qv
