/*
 * Writes, copies and registers the extension blocks of a GIF. Saving runs down the class chain:
 * the base writes the introducer and label, then the derived class adds its fields and data
 * sub-blocks, ending with a zero byte. A graphic control extension also keeps its frame's FGCE
 * pointer and transparency flag in step with itself. Each type has a static Class descriptor, and
 * two registries map a label or an application identifier to a descriptor, the entry added last
 * winning.
 */
#include "recording/gif/gif_extensions.h"

#include <algorithm>
#include <cstring>

#include "recording/gif/gif_image.h"

namespace qv {

namespace {

// Gives the descriptors one factory signature; the new extension gets only its frame, so other
// fields start at their defaults.
template <typename T>
std::unique_ptr<TGIFExtension> Make(TGIFSubImage* subImage) {
  return std::make_unique<T>(subImage);
}

// 0x21 is the extension introducer of the GIF format; the label after it tells the kinds apart.
void WriteLabel(TByteStream& stream, uint8_t label) {
  const uint8_t bytes[2] = {0x21, label};
  stream.Write(bytes, 2);
}

// The field need not end in a NUL: the text stops at the first one, or at size when there is none.
// Padding spaces are kept.
std::string FixedText(const char* chars, size_t size) {
  return std::string(chars, std::find(chars, chars + size, '\0'));
}

// Pads with spaces and cuts what is too long, without a terminator: "AB" in an 8-byte field
// becomes "AB" and six spaces.
void SetFixedText(char* chars, size_t size, const std::string& value) {
  std::memset(chars, ' ', size);
  std::memcpy(chars, value.data(), std::min(size, value.size()));
}

// Null when the extension belongs to no frame, so callers must test it before use.
TGIFColorMap* ActiveMapOf(TGIFSubImage* frame) {
  return frame ? &frame->ActiveColorMap() : nullptr;
}

// Each block writes its own length byte; the final zero length ends the list, even when there are
// no blocks.
void WriteBlocks(TByteStream& stream, const std::vector<std::unique_ptr<TGIFBlock>>& blocks) {
  for (const auto& block : blocks) block->SaveToStream(stream);
  StreamWriteByte(stream, 0);
}

}  // namespace

// Parent links form the chain that InheritsFrom walks. A null factory marks a class that serves
// only as a base and cannot be created through its descriptor.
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

// Descriptors are compared by address, so each class needs exactly one Class object. A class
// counts as inheriting from itself.
bool TGIFExtensionClass::InheritsFrom(const TGIFExtensionClass& ancestor) const {
  for (const TGIFExtensionClass* c = this; c; c = c->Parent) {
    if (c == &ancestor) return true;
  }
  return false;
}

// A null frame is allowed; the extension then has no image either, and the colour methods below
// raise an error.
TGIFExtension::TGIFExtension(TGIFSubImage* subImage)
    : TGIFItem(subImage ? subImage->Image() : nullptr), FSubImage(subImage) {}

void TGIFExtension::SaveToStream(TByteStream& stream) {
  WriteLabel(stream, ExtensionType());
}

// --- Graphic control

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage* subImage)
    : TGIFExtension(subImage) {
  // Only the first graphic control of a frame is linked; a later one leaves the existing link
  // alone.
  if (FSubImage && !FSubImage->FGCE) FSubImage->FGCE = this;
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  if (!FSubImage) return;
  if (Transparent()) FSubImage->FTransparent = false;
  // The check keeps the link intact when the extension being destroyed is not the one the frame
  // points to.
  if (FSubImage->FGCE == this) FSubImage->FGCE = nullptr;
}

void TGIFGraphicControlExtension::SaveToStream(TByteStream& stream) {
  TGIFExtension::SaveToStream(stream);
  const TGIFGCERec& r = FGCExtension;
  // 16-bit values go out low byte first whatever the machine's byte order: a DelayTime of 300
  // (0x012C) is written as 2C 01.
  const uint8_t bytes[6] = {r.BlockSize,
                            r.PackedFields,
                            static_cast<uint8_t>(r.DelayTime),
                            static_cast<uint8_t>(r.DelayTime >> 8),
                            r.TransparentColorIndex,
                            r.Terminator};
  stream.Write(bytes, sizeof bytes);
}

std::unique_ptr<TGIFExtension> TGIFGraphicControlExtension::Clone(TGIFSubImage* subImage) const {
  auto copy = std::make_unique<TGIFGraphicControlExtension>(subImage);
  copy->FGCExtension = FGCExtension;
  return copy;
}

// Bit 0 of the packed fields is the transparency flag. The frame holds a copy of it, so both must
// change together.
void TGIFGraphicControlExtension::SetTransparent(bool value) {
  FGCExtension.PackedFields =
      value ? (FGCExtension.PackedFields | 0x01) : (FGCExtension.PackedFields & ~0x01);
  if (FSubImage) FSubImage->FTransparent = value;
}

void TGIFGraphicControlExtension::SetTransparentColorIndex(uint8_t value) {
  TGIFColorMap* map = ActiveMapOf(FSubImage);
  // An empty map cannot judge the index, so any value passes. With 4 colours, 3 is kept while 4
  // warns and becomes 0.
  if (map && map->Count() > 0 && value >= map->Count()) {
    ReportWarning(gsWarning, gif_text::InvalidColorIndex);
    value = 0;
  }
  FGCExtension.TransparentColorIndex = value;
}

TColor TGIFGraphicControlExtension::TransparentColor() {
  TGIFColorMap* map = ActiveMapOf(FSubImage);
  if (!map) RaiseGIFError(gif_text::ColorTableEmpty);
  return map->GetColor(FGCExtension.TransparentColorIndex);
}

// May change the active colour map, as the colour goes through AddUnique. The transparency flag is
// left as it is; SetTransparent sets that.
void TGIFGraphicControlExtension::SetTransparentColor(TColor color) {
  TGIFColorMap* map = ActiveMapOf(FSubImage);
  if (!map) RaiseGIFError(gif_text::NoColorTable);
  FGCExtension.TransparentColorIndex = static_cast<uint8_t>(map->AddUnique(color));
}

void TGIFGraphicControlExtension::SetUserInput(bool value) {
  FGCExtension.PackedFields =
      value ? (FGCExtension.PackedFields | 0x02) : (FGCExtension.PackedFields & ~0x02);
}

void TGIFGraphicControlExtension::SetDisposal(TDisposalMethod value) {
  // The method sits in bits 2 to 4, and the mask keeps a larger value from spilling into its
  // neighbours. Packed fields of 0x01 with method 2 become 0x09.
  FGCExtension.PackedFields = static_cast<uint8_t>((FGCExtension.PackedFields & ~0x1C) |
                                                   ((static_cast<int>(value) << 2) & 0x1C));
}

// --- Plain text

void TGIFTextExtension::SaveToStream(TByteStream& stream) {
  TGIFExtension::SaveToStream(stream);
  const TGIFPlainTextExtensionRec& r = FPlainTextExtension;
  // One size byte, four 16-bit values low byte first and four single bytes make the 13 bytes; the
  // text follows in sub-blocks.
  const uint8_t bytes[13] = {r.BlockSize,
                             static_cast<uint8_t>(r.Left),
                             static_cast<uint8_t>(r.Left >> 8),
                             static_cast<uint8_t>(r.Top),
                             static_cast<uint8_t>(r.Top >> 8),
                             static_cast<uint8_t>(r.Width),
                             static_cast<uint8_t>(r.Width >> 8),
                             static_cast<uint8_t>(r.Height),
                             static_cast<uint8_t>(r.Height >> 8),
                             r.CellWidth,
                             r.CellHeight,
                             r.TextFGColorIndex,
                             r.TextBGColorIndex};
  stream.Write(bytes, sizeof bytes);
  WriteStringsAsSubBlocks(stream, FText);
}

std::unique_ptr<TGIFExtension> TGIFTextExtension::Clone(TGIFSubImage* subImage) const {
  auto copy = std::make_unique<TGIFTextExtension>(subImage);
  copy->FText = FText;
  copy->FPlainTextExtension = FPlainTextExtension;
  return copy;
}

TColor TGIFTextExtension::ForegroundColor() {
  TGIFColorMap* map = ActiveMapOf(FSubImage);
  if (!map) RaiseGIFError(gif_text::ColorTableEmpty);
  return map->GetColor(FPlainTextExtension.TextFGColorIndex);
}

TColor TGIFTextExtension::BackgroundColor() {
  TGIFColorMap* map = ActiveMapOf(FSubImage);
  if (!map) RaiseGIFError(gif_text::ColorTableEmpty);
  return map->GetColor(FPlainTextExtension.TextBGColorIndex);
}

// --- Comment

void TGIFCommentExtension::SaveToStream(TByteStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteStringsAsSubBlocks(stream, FText);
}

std::unique_ptr<TGIFExtension> TGIFCommentExtension::Clone(TGIFSubImage* subImage) const {
  auto copy = std::make_unique<TGIFCommentExtension>(subImage);
  copy->FText = FText;
  return copy;
}

// --- Application

TGIFApplicationRec MakeApplicationRec(const char (&identAndAuth)[12]) {
  // The array of 12 is an 11-character literal with its NUL, which is not copied: "NETSCAPE2.0"
  // splits into "NETSCAPE" and "2.0".
  TGIFApplicationRec rec;
  std::memcpy(rec.Identifier, identAndAuth, 8);
  std::memcpy(rec.Authentication, identAndAuth + 8, 3);
  return rec;
}

void TGIFApplicationExtension::SaveToStream(TByteStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // 11 is the 8-byte identifier plus the 3-byte authentication code. WriteDataBlocks must then
  // write the closing zero byte itself.
  StreamWriteByte(stream, 11);
  stream.Write(FIdent.Identifier, 8);
  stream.Write(FIdent.Authentication, 3);
  WriteDataBlocks(stream);
}

std::string TGIFApplicationExtension::Identifier() const {
  return FixedText(FIdent.Identifier, sizeof FIdent.Identifier);
}

std::string TGIFApplicationExtension::Authentication() const {
  return FixedText(FIdent.Authentication, sizeof FIdent.Authentication);
}

void TGIFApplicationExtension::SetIdentifier(const std::string& value) {
  SetFixedText(FIdent.Identifier, sizeof FIdent.Identifier, value);
}

void TGIFApplicationExtension::SetAuthentication(const std::string& value) {
  SetFixedText(FIdent.Authentication, sizeof FIdent.Authentication, value);
}

void TGIFApplicationExtension::RegisterExtension(const TGIFApplicationRec& eIdent,
                                                 const TGIFAppExtensionClass& eClass) {
  AppExtensionList().Add(eIdent, eClass);
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage* subImage) : TGIFApplicationExtension(subImage) {
  FIdent = MakeApplicationRec("NETSCAPE2.0");
}

std::unique_ptr<TGIFExtension> TGIFAppExtNSLoop::Clone(TGIFSubImage* subImage) const {
  auto copy = std::make_unique<TGIFAppExtNSLoop>(subImage);
  // Copied because the constructor always sets NETSCAPE2.0, while this one may carry another
  // identifier such as ANIMEXTS1.0.
  copy->FIdent = FIdent;
  copy->FLoops = FLoops;
  copy->FBufferSize = FBufferSize;
  return copy;
}

void TGIFAppExtNSLoop::WriteDataBlocks(TByteStream& stream) {
  // A sub-block of 3 bytes: the id 1 and the loop count, low byte first. 10 loops give 3, 1, 10,
  // 0.
  const uint8_t loop[4] = {3, 1, static_cast<uint8_t>(FLoops), static_cast<uint8_t>(FLoops >> 8)};
  stream.Write(loop, sizeof loop);
  // The buffer size is optional and left out when 0. Its sub-block has 5 bytes: the id 2 and a
  // 32-bit value, low byte first.
  if (FBufferSize != 0) {
    const uint8_t buffer[6] = {5,
                               2,
                               static_cast<uint8_t>(FBufferSize),
                               static_cast<uint8_t>(FBufferSize >> 8),
                               static_cast<uint8_t>(FBufferSize >> 16),
                               static_cast<uint8_t>(FBufferSize >> 24)};
    stream.Write(buffer, sizeof buffer);
  }
  StreamWriteByte(stream, 0);
}

void TGIFBlock::SaveToStream(TByteStream& stream) const {
  StreamWriteByte(stream, FSize);
  stream.Write(FData.data(), FSize);
}

// Reads only the data, not the length byte that SaveToStream writes, so FSize must already be set.
void TGIFBlock::LoadFromStream(TByteStream& stream) {
  ReadExact(stream, FData.data(), FSize);
}

std::unique_ptr<TGIFExtension> TGIFUnknownAppExtension::Clone(TGIFSubImage* subImage) const {
  auto copy = std::make_unique<TGIFUnknownAppExtension>(subImage);
  copy->FIdent = FIdent;
  // Blocks are owned by unique_ptr, so each is duplicated and the two extensions share nothing.
  for (const auto& block : FBlocks) copy->FBlocks.push_back(std::make_unique<TGIFBlock>(*block));
  return copy;
}

void TGIFUnknownAppExtension::WriteDataBlocks(TByteStream& stream) {
  WriteBlocks(stream, FBlocks);
}

// --- Unknown

void TGIFUnknownExtension::SaveToStream(TByteStream& stream) {
  TGIFExtension::SaveToStream(stream);
  WriteBlocks(stream, FBlocks);
}

std::unique_ptr<TGIFExtension> TGIFUnknownExtension::Clone(TGIFSubImage* subImage) const {
  // The label goes through the constructor, since the copy would otherwise start with the default
  // one.
  auto copy = std::make_unique<TGIFUnknownExtension>(subImage, FLabel);
  for (const auto& block : FBlocks) copy->FBlocks.push_back(std::make_unique<TGIFBlock>(*block));
  return copy;
}

// --- Registries

void TExtensionList::Add(uint8_t eLabel, const TGIFExtensionClass& eClass) {
  // Only the descriptor's address is stored, so it must outlive the list. An older entry for the
  // same label stays, hidden behind the new one.
  FEntries.emplace_back(eLabel, &eClass);
}

const TGIFExtensionClass* TExtensionList::FindExt(uint8_t eLabel) const {
  // Searching from the back lets a later registration override a built-in one; removing it brings
  // the earlier entry back.
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
    if (it->first == eLabel) return it->second;
  }
  return nullptr;
}

void TExtensionList::Remove(const TGIFExtensionClass& eClass) {
  // Descendants go too: passing TGIFExtension::Class would remove all four built-in entries.
  std::erase_if(FEntries, [&](const auto& entry) { return entry.second->InheritsFrom(eClass); });
}

void TAppExtensionList::Add(const TGIFApplicationRec& eIdent, const TGIFAppExtensionClass& eClass) {
  FEntries.emplace_back(eIdent, &eClass);
}

const TGIFAppExtensionClass* TAppExtensionList::FindExt(const TGIFApplicationRec& eIdent) const {
  for (auto it = FEntries.rbegin(); it != FEntries.rend(); ++it) {
    if (it->first == eIdent) return it->second;
  }
  return nullptr;
}

void TAppExtensionList::Remove(const TGIFAppExtensionClass& eClass) {
  // Passing TGIFApplicationExtension::Class removes both built-in loop entries, as their class
  // descends from it.
  std::erase_if(FEntries, [&](const auto& entry) { return entry.second->InheritsFrom(eClass); });
}

// Built on the first call, so other static initialisers can register classes whatever the order of
// start-up, and the built-in entries always come first.
TExtensionList& ExtensionList() {
  static TExtensionList list = [] {
    TExtensionList l;
    l.Add(TGIFTextExtension::Label, TGIFTextExtension::Class);
    l.Add(TGIFGraphicControlExtension::Label, TGIFGraphicControlExtension::Class);
    l.Add(TGIFCommentExtension::Label, TGIFCommentExtension::Class);
    l.Add(TGIFApplicationExtension::Label, TGIFApplicationExtension::Class);
    return l;
  }();
  return list;
}

TAppExtensionList& AppExtensionList() {
  static TAppExtensionList list = [] {
    TAppExtensionList l;
    // Both identifiers lead to the same class, as they share one loop block layout.
    l.Add(MakeApplicationRec("NETSCAPE2.0"), TGIFAppExtNSLoop::Class);
    l.Add(MakeApplicationRec("ANIMEXTS1.0"), TGIFAppExtNSLoop::Class);
    return l;
  }();
  return list;
}

}  // namespace qv
