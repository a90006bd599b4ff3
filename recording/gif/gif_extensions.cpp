#include "recording/gif/gif_extensions.h"

#include <algorithm>
#include <cstring>

#include "recording/gif/gif_image.h"

namespace qv {

namespace {

template <typename T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage* ASubImage) {
  return std::make_unique<T>(ASubImage);
}

void WriteLabel(ByteStream& Stream, std::uint8_t Label) {
  const std::uint8_t Bytes[2] = {0x21, Label};
  Stream.Write(Bytes, 2);
}

std::string FixedText(const char* Chars, std::size_t Size) {
  return std::string(Chars, std::find(Chars, Chars + Size, '\0'));
}

void SetFixedText(char* Chars, std::size_t Size, const std::string& Value) {
  std::memset(Chars, ' ', Size);
  std::memcpy(Chars, Value.data(), std::min(Size, Value.size()));
}

TGIFColorMap* ActiveMapOf(TGIFSubImage* Frame) {
  return Frame ? &Frame->ActiveColorMap() : nullptr;
}

void WriteBlocks(ByteStream& Stream, const std::vector<std::unique_ptr<TGIFBlock>>& Blocks) {
  for (const auto& Block : Blocks) Block->SaveToStream(Stream);
  StreamWriteByte(Stream, 0);
}

}  // namespace

const TGIFExtensionClass TGIFExtension::Class{"TGIFExtension", nullptr, nullptr};
const TGIFExtensionClass TGIFGraphicControlExtension::Class{
    "TGIFGraphicControlExtension", &TGIFExtension::Class, &Make<TGIFGraphicControlExtension>};
const TGIFExtensionClass TGIFTextExtension::Class{"TGIFTextExtension", &TGIFExtension::Class,
                                                  &Make<TGIFTextExtension>};
const TGIFExtensionClass TGIFCommentExtension::Class{"TGIFCommentExtension", &TGIFExtension::Class,
                                                     &Make<TGIFCommentExtension>};
const TGIFExtensionClass TGIFApplicationExtension::Class{"TGIFApplicationExtension",
                                                         &TGIFExtension::Class, nullptr};
const TGIFExtensionClass TGIFAppExtNSLoop::Class{
    "TGIFAppExtNSLoop", &TGIFApplicationExtension::Class, &Make<TGIFAppExtNSLoop>};
const TGIFExtensionClass TGIFUnknownAppExtension::Class{
    "TGIFUnknownAppExtension", &TGIFApplicationExtension::Class, &Make<TGIFUnknownAppExtension>};
const TGIFExtensionClass TGIFUnknownExtension::Class{"TGIFUnknownExtension", &TGIFExtension::Class,
                                                     &Make<TGIFUnknownExtension>};

bool TGIFExtensionClass::InheritsFrom(const TGIFExtensionClass& Ancestor) const {
  for (const TGIFExtensionClass* C = this; C; C = C->Parent) {
    if (C == &Ancestor) return true;
  }
  return false;
}

TGIFExtension::TGIFExtension(TGIFSubImage* ASubImage)
    : TGIFItem(ASubImage ? ASubImage->Image() : nullptr), FSubImage(ASubImage) {}

void TGIFExtension::SaveToStream(ByteStream& Stream) {
  WriteLabel(Stream, ExtensionType());
}

// --- Graphic control

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* ASubImage)
    : TGIFExtension(ASubImage) {
  if (FSubImage && !FSubImage->FGCE) FSubImage->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (!FSubImage) return;
  if (Transparent()) FSubImage->FTransparent = false;
  if (FSubImage->FGCE == this) FSubImage->FGCE = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(ByteStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  const TGIFGCERec& R = FGCExtension;
  const std::uint8_t Bytes[6] = {R.BlockSize,
                                 R.PackedFields,
                                 static_cast<std::uint8_t>(R.DelayTime),
                                 static_cast<std::uint8_t>(R.DelayTime >> 8),
                                 R.TransparentColorIndex,
                                 R.Terminator};
  Stream.Write(Bytes, sizeof Bytes);
}

std::unique_ptr<TGIFExtension> TGIFGraphicControlExtension::Clone(TGIFSubImage* ASubImage) const {
  auto Copy = std::make_unique<TGIFGraphicControlExtension>(ASubImage);
  Copy->FGCExtension = FGCExtension;
  return Copy;
}

void TGIFGraphicControlExtension::SetTransparent(bool Value) {
  FGCExtension.PackedFields =
      Value ? (FGCExtension.PackedFields | 0x01) : (FGCExtension.PackedFields & ~0x01);
  if (FSubImage) FSubImage->FTransparent = Value;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(std::uint8_t Value) {
  TGIFColorMap* Map = ActiveMapOf(FSubImage);
  if (Map && Map->Count() > 0 && Value >= Map->Count()) {
    ReportWarning(gsWarning, gif_text::InvalidColorIndex);
    Value = 0;
  }
  FGCExtension.TransparentColorIndex = Value;
}

TColor TGIFGraphicControlExtension::TransparentColor() {
  TGIFColorMap* Map = ActiveMapOf(FSubImage);
  if (!Map) RaiseGIFError(gif_text::ColorTableEmpty);
  return Map->GetColor(FGCExtension.TransparentColorIndex);
}

void TGIFGraphicControlExtension::SetTransparentColor(TColor Color) {
  TGIFColorMap* Map = ActiveMapOf(FSubImage);
  if (!Map) RaiseGIFError(gif_text::NoColorTable);
  FGCExtension.TransparentColorIndex = static_cast<std::uint8_t>(Map->AddUnique(Color));
}

void TGIFGraphicControlExtension::SetUserInput(bool Value) {
  FGCExtension.PackedFields =
      Value ? (FGCExtension.PackedFields | 0x02) : (FGCExtension.PackedFields & ~0x02);
}

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod Value) {
  FGCExtension.PackedFields = static_cast<std::uint8_t>((FGCExtension.PackedFields & ~0x1C) |
                                                        ((static_cast<int>(Value) << 2) & 0x1C));
}

// --- Plain text

void TGIFTextExtension::SaveToStream(ByteStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  const TGIFPlainTextExtensionRec& R = FPlainTextExtension;
  const std::uint8_t Bytes[13] = {R.BlockSize,
                                  static_cast<std::uint8_t>(R.Left),
                                  static_cast<std::uint8_t>(R.Left >> 8),
                                  static_cast<std::uint8_t>(R.Top),
                                  static_cast<std::uint8_t>(R.Top >> 8),
                                  static_cast<std::uint8_t>(R.Width),
                                  static_cast<std::uint8_t>(R.Width >> 8),
                                  static_cast<std::uint8_t>(R.Height),
                                  static_cast<std::uint8_t>(R.Height >> 8),
                                  R.CellWidth,
                                  R.CellHeight,
                                  R.TextFGColorIndex,
                                  R.TextBGColorIndex};
  Stream.Write(Bytes, sizeof Bytes);
  WriteStringsAsSubBlocks(Stream, FText);
}

std::unique_ptr<TGIFExtension> TGIFTextExtension::Clone(TGIFSubImage* ASubImage) const {
  auto Copy = std::make_unique<TGIFTextExtension>(ASubImage);
  Copy->FText = FText;
  Copy->FPlainTextExtension = FPlainTextExtension;
  return Copy;
}

TColor TGIFTextExtension::ForegroundColor() {
  TGIFColorMap* Map = ActiveMapOf(FSubImage);
  if (!Map) RaiseGIFError(gif_text::ColorTableEmpty);
  return Map->GetColor(FPlainTextExtension.TextFGColorIndex);
}

TColor TGIFTextExtension::BackgroundColor() {
  TGIFColorMap* Map = ActiveMapOf(FSubImage);
  if (!Map) RaiseGIFError(gif_text::ColorTableEmpty);
  return Map->GetColor(FPlainTextExtension.TextBGColorIndex);
}

// --- Comment

void TGIFCommentExtension::SaveToStream(ByteStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteStringsAsSubBlocks(Stream, FText);
}

std::unique_ptr<TGIFExtension> TGIFCommentExtension::Clone(TGIFSubImage* ASubImage) const {
  auto Copy = std::make_unique<TGIFCommentExtension>(ASubImage);
  Copy->FText = FText;
  return Copy;
}

// --- Application

TGIFApplicationRec MakeApplicationRec(const char (&IdentAndAuth)[12]) {
  TGIFApplicationRec Rec;
  std::memcpy(Rec.Identifier, IdentAndAuth, 8);
  std::memcpy(Rec.Authentication, IdentAndAuth + 8, 3);
  return Rec;
}

void TGIFApplicationExtension::SaveToStream(ByteStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  StreamWriteByte(Stream, 11);
  Stream.Write(FIdent.Identifier, 8);
  Stream.Write(FIdent.Authentication, 3);
  WriteDataBlocks(Stream);
}

std::string TGIFApplicationExtension::Identifier() const {
  return FixedText(FIdent.Identifier, sizeof FIdent.Identifier);
}

std::string TGIFApplicationExtension::Authentication() const {
  return FixedText(FIdent.Authentication, sizeof FIdent.Authentication);
}

void TGIFApplicationExtension::SetIdentifier(const std::string& Value) {
  SetFixedText(FIdent.Identifier, sizeof FIdent.Identifier, Value);
}

void TGIFApplicationExtension::SetAuthentication(const std::string& Value) {
  SetFixedText(FIdent.Authentication, sizeof FIdent.Authentication, Value);
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& eIdent,
                                                 const TGIFAppExtensionClass& eClass) {
  AppExtensionList().Add(eIdent, eClass);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* ASubImage) : TGIFApplicationExtension(ASubImage) {
  FIdent = MakeApplicationRec("NETSCAPE2.0");
}

std::unique_ptr<TGIFExtension> TGIFAppExtNSLoop::Clone(TGIFSubImage* ASubImage) const {
  auto Copy = std::make_unique<TGIFAppExtNSLoop>(ASubImage);
  Copy->FIdent = FIdent;
  Copy->FLoops = FLoops;
  Copy->FBufferSize = FBufferSize;
  return Copy;
}

void TGIFAppExtNSLoop::WriteDataBlocks(ByteStream& Stream) {
  const std::uint8_t Loop[4] = {3, 1, static_cast<std::uint8_t>(FLoops),
                                static_cast<std::uint8_t>(FLoops >> 8)};
  Stream.Write(Loop, sizeof Loop);
  if (FBufferSize != 0) {
    const std::uint8_t Buffer[6] = {5,
                                    2,
                                    static_cast<std::uint8_t>(FBufferSize),
                                    static_cast<std::uint8_t>(FBufferSize >> 8),
                                    static_cast<std::uint8_t>(FBufferSize >> 16),
                                    static_cast<std::uint8_t>(FBufferSize >> 24)};
    Stream.Write(Buffer, sizeof Buffer);
  }
  StreamWriteByte(Stream, 0);
}

void TGIFBlock::SaveToStream(ByteStream& Stream) const {
  StreamWriteByte(Stream, FSize);
  Stream.Write(FData.data(), FSize);
}

void TGIFBlock::LoadFromStream(ByteStream& Stream) {
  ReadExact(Stream, FData.data(), FSize);
}

std::unique_ptr<TGIFExtension> TGIFUnknownAppExtension::Clone(TGIFSubImage* ASubImage) const {
  auto Copy = std::make_unique<TGIFUnknownAppExtension>(ASubImage);
  Copy->FIdent = FIdent;
  for (const auto& Block : FBlocks) Copy->FBlocks.push_back(std::make_unique<TGIFBlock>(*Block));
  return Copy;
}

void TGIFUnknownAppExtension::WriteDataBlocks(ByteStream& Stream) {
  WriteBlocks(Stream, FBlocks);
}

// --- Unknown

void TGIFUnknownExtension::SaveToStream(ByteStream& Stream) {
  TGIFExtension::SaveToStream(Stream);
  WriteBlocks(Stream, FBlocks);
}

std::unique_ptr<TGIFExtension> TGIFUnknownExtension::Clone(TGIFSubImage* ASubImage) const {
  auto Copy = std::make_unique<TGIFUnknownExtension>(ASubImage, FLabel);
  for (const auto& Block : FBlocks) Copy->FBlocks.push_back(std::make_unique<TGIFBlock>(*Block));
  return Copy;
}

// --- Registries

void TExtensionList::Add(std::uint8_t eLabel, const TGIFExtensionClass& eClass) {
  FEntries.emplace_back(eLabel, &eClass);
}

const TGIFExtensionClass* TExtensionList::FindExt(std::uint8_t eLabel) const {
  for (auto It = FEntries.rbegin(); It != FEntries.rend(); ++It) {
    if (It->first == eLabel) return It->second;
  }
  return nullptr;
}

void TExtensionList::Remove(const TGIFExtensionClass& eClass) {
  std::erase_if(FEntries, [&](const auto& Entry) { return Entry.second->InheritsFrom(eClass); });
}

void TAppExtensionList::Add(const TGIFApplicationRec& eIdent, const TGIFAppExtensionClass& eClass) {
  FEntries.emplace_back(eIdent, &eClass);
}

const TGIFAppExtensionClass* TAppExtensionList::FindExt(const TGIFApplicationRec& eIdent) const {
  for (auto It = FEntries.rbegin(); It != FEntries.rend(); ++It) {
    if (It->first == eIdent) return It->second;
  }
  return nullptr;
}

void TAppExtensionList::Remove(const TGIFAppExtensionClass& eClass) {
  std::erase_if(FEntries, [&](const auto& Entry) { return Entry.second->InheritsFrom(eClass); });
}

TExtensionList& ExtensionList() {
  static TExtensionList List = [] {
    TExtensionList L;
    L.Add(TGIFTextExtension::Label, TGIFTextExtension::Class);
    L.Add(TGIFGraphicControlExtension::Label, TGIFGraphicControlExtension::Class);
    L.Add(TGIFCommentExtension::Label, TGIFCommentExtension::Class);
    L.Add(TGIFApplicationExtension::Label, TGIFApplicationExtension::Class);
    return L;
  }();
  return List;
}

TAppExtensionList& AppExtensionList() {
  static TAppExtensionList List = [] {
    TAppExtensionList L;
    L.Add(MakeApplicationRec("NETSCAPE2.0"), TGIFAppExtNSLoop::Class);
    L.Add(MakeApplicationRec("ANIMEXTS1.0"), TGIFAppExtNSLoop::Class);
    return L;
  }();
  return List;
}

}  // namespace qv
