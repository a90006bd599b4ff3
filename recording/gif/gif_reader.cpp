// Reading of the image model: header, frames, extensions and trailer. The file comes from the
// user and is not trusted: every field is checked where it is read, and what a file can make
// us allocate is bounded.
#include "recording/gif/gif_reader.h"

#include <algorithm>
#include <cstring>

#include "recording/gif/gif_image.h"
#include "recording/gif/lzw_decoder.h"

namespace qv {

namespace {

constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t ImageSeparator = 0x2C;

// LZW codes are at least 2 bits and, from a table of 4096 entries, give at most 4096 pixels
// each; so no data gives more than this many pixels per byte (sub-block lengths included).
constexpr int64_t MaxPixelsPerByte = 4096;
// Small frames pass whatever follows them; a frame whose data was cut off keeps its fill.
constexpr int64_t PixelsWithoutData = 65536;

uint16_t Word(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Reads rather than seeks: a memory stream grows when sought past its end. False when the
// stream ends first.
bool SkipBytes(TByteStream& stream, size_t count) {
  uint8_t scratch[256];
  while (count > 0) {
    const size_t n = std::min(count, sizeof scratch);
    if (stream.Read(scratch, n) != n) return false;
    count -= n;
  }
  return true;
}

bool ReadByte(TByteStream& stream, uint8_t& value) {
  return stream.Read(&value, 1) == 1;
}

void StepBack(TByteStream& stream) {
  stream.Seek(-1, SeekOrigin::Current);
}

bool IsSignature(const char* bytes) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return upper(bytes[0]) == 'G' && upper(bytes[1]) == 'I' && upper(bytes[2]) == 'F';
}

int Percent(int64_t done, int64_t total) {
  return total > 0 ? static_cast<int>((done * 200 + total) / (2 * total)) : 100;
}

// The frames being loaded for the image that Frame belongs to; null for a frame of no image.
TGIFImageList* LoadingFrames(const TGIFSubImage* frame) {
  TGIFImage* image = frame ? frame->Image() : nullptr;
  return image ? &image->Images() : nullptr;
}

// Whether an extension's sub-block that keeps Size bytes is kept: not while only the frames
// are counted; otherwise it is charged to the load.
bool KeepBlock(const TGIFSubImage* frame, size_t size) {
  TGIFImageList* frames = LoadingFrames(frame);
  if (!frames) return true;
  if (frames->SkipImageData) return false;
  frames->ChargeLoad(TGIFImageList::BlockLoadCharge + static_cast<int64_t>(size));
  return true;
}

// Data sub-blocks up to the terminator, each kept as KeepBlock says; a stream that ends
// instead of a length byte ends them too.
void ReadBlocks(TByteStream& stream, std::vector<std::unique_ptr<TGIFBlock>>& blocks,
                const TGIFSubImage* frame) {
  const TGIFImageList::TLoadScope scope(LoadingFrames(frame));
  blocks.clear();
  uint8_t size = 0;
  uint8_t scratch[255];
  while (ReadByte(stream, size) && size != 0) {
    if (!KeepBlock(frame, size)) {
      ReadExact(stream, scratch, size);
      continue;
    }
    auto block = std::make_unique<TGIFBlock>(size);
    block->LoadFromStream(stream);
    blocks.push_back(std::move(block));
  }
}

// Text is charged as it is kept: a byte of the ANSI code page takes up to 3 in UTF-8.
void ReadTextBlocks(TByteStream& stream, TGIFStrings& text, const TGIFSubImage* frame) {
  const TGIFImageList::TLoadScope scope(LoadingFrames(frame));
  ReadStringsFromSubBlocks(stream, text, [frame](size_t size) { return KeepBlock(frame, size); });
}

// Passes over sub-blocks up to and including the terminator; false when the stream ends first.
bool SkipBlocks(TByteStream& stream) {
  uint8_t size = 0;
  for (;;) {
    if (!ReadByte(stream, size)) return false;
    if (size == 0) return true;
    if (!SkipBytes(stream, size)) return false;
  }
}

// Just after an introducer: a label byte follows that no registered class reads.
bool UnknownLabelFollows(TByteStream& stream) {
  const int64_t start = stream.Position();
  uint8_t label = 0;
  const bool unknown = ReadByte(stream, label) && !ExtensionList().FindExt(label);
  stream.SetPosition(start);
  return unknown;
}

const TGIFExtensionClass* SubExtension(const TGIFExtensionClass& extensionClass,
                                       TByteStream& stream) {
  if (extensionClass.InheritsFrom(TGIFApplicationExtension::Class)) {
    return TGIFApplicationExtension::FindSubExtension(extensionClass, stream);
  }
  return &extensionClass;
}

}  // namespace

// --- Items

void TGIFItem::LoadFromFile(const std::string& fileName) {
  TFileByteStream stream(fileName, TFileByteStream::Mode::Read);
  LoadFromStream(stream);
}

void TGIFHeader::LoadFromStream(TByteStream& stream) {
  const int64_t start = stream.Position();
  char signature[6];
  ReadExact(stream, signature, sizeof signature);
  if (!IsSignature(signature)) {
    // Some files carry 4 bytes before the signature.
    stream.SetPosition(start + 4);
    ReadExact(stream, signature, sizeof signature);
    if (!IsSignature(signature)) RaiseGIFError(gif_text::InvalidSignature);
  }
  uint8_t d[7];
  ReadExact(stream, d, sizeof d);
  FLogicalScreenDescriptor = TLogicalScreenDescriptor{Word(d), Word(d + 2), d[4], d[5], d[6]};
  if (d[4] & 0x80) {
    FColorMap.LoadFromStream(stream, 2 << (d[4] & 0x07));
  } else {
    FColorMap.Clear();
  }
}

void TGIFTrailer::LoadFromStream(TByteStream& stream) {
  uint8_t byte = 0;
  if (ReadByte(stream, byte) && byte != Trailer) ReportWarning(gsWarning, gif_text::InvalidTrailer);
}

// --- Frames

TGIFImageList::TLoadScope::TLoadScope(TGIFImageList* list) : FList(list) {
  if (FList && FList->FLoadDepth++ == 0) FList->FLoadedBytes = 0;
}

TGIFImageList::TLoadScope::~TLoadScope() {
  if (FList) --FList->FLoadDepth;
}

void TGIFImageList::ChargeLoad(int64_t bytes) {
  if (FLoadedBytes + bytes > MaxLoadBytes) RaiseGIFError(gif_text::OutOfMemory);
  FLoadedBytes += bytes;
}

void TGIFImageList::LoadFromStream(TByteStream& stream, TGIFPersistent* /*Parent: Image()*/) {
  const TLoadScope scope(this);
  const int64_t streamSize = stream.Size();
  uint8_t byte = 0;
  const auto nextBlock = [&] {
    do {
      if (!ReadByte(stream, byte)) return false;
    } while (byte == 0);
    return true;
  };
  if (!nextBlock()) return;
  while (byte != TGIFTrailer::Trailer) {
    StepBack(stream);
    if (byte != ExtensionIntroducer && byte != ImageSeparator) {
      // The trailer check then reads this byte.
      ReportWarning(gsWarning, gif_text::UnknownBlockType);
      return;
    }
    // Frame objects cost memory too, whatever their size: a file of tiny frames is bounded.
    ChargeLoad(FrameLoadCharge);
    auto frame = std::make_unique<TGIFSubImage>(Image());
    frame->LoadFromStream(stream);
    Add(std::move(frame));
    if (Image()) {
      Image()->Progress(this, psRunning, Percent(stream.Position(), streamSize), RenderFramesOnLoad,
                        gif_text::Loading);
    }
    // At the end of the stream the trailer check finds no byte, which it accepts.
    if (!nextBlock()) return;
  }
  StepBack(stream);
}

void TGIFSubImage::LoadFromStream(TByteStream& stream) {
  const TGIFImageList::TLoadScope scope(LoadingFrames(this));
  Clear();
  FExtensions.LoadFromStream(stream, this);
  uint8_t byte = 0;
  if (!ReadByte(stream, byte)) return;
  StepBack(stream);
  if (byte == TGIFTrailer::Trailer || byte == 0) return;

  // Read from whatever byte stands here; the frame keeps a true separator, so that it is
  // written back as an image.
  uint8_t d[10];
  ReadExact(stream, d, sizeof d);
  FImageDescriptor =
      TImageDescriptor{ImageSeparator, Word(d + 1), Word(d + 3), Word(d + 5), Word(d + 7), d[9]};
  if (Width() == 0 || Height() == 0) {
    FImageDescriptor.Width = static_cast<uint16_t>(FGIFImage ? FGIFImage->Width() : 0);
    FImageDescriptor.Height = static_cast<uint16_t>(FGIFImage ? FGIFImage->Height() : 0);
    ReportWarning(gsWarning, gif_text::ImageExceedsScreen);
  }

  // The sizes come from the file: the frame must fit a 16-bit screen, stay within the model's
  // size, and not claim more pixels than the rest of the file could encode.
  const int64_t pixels = int64_t{Width()} * Height();
  const int64_t remaining = stream.Size() - stream.Position();
  if (Left() + Width() > 0xFFFF || Top() + Height() > 0xFFFF || pixels > MaxPixels ||
      pixels > PixelsWithoutData + MaxPixelsPerByte * remaining) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  const bool decode = !FGIFImage || !FGIFImage->Images().SkipImageData;
  if (decode && FGIFImage) FGIFImage->Images().ChargeLoad(pixels);

  if (FImageDescriptor.PackedFields & 0x80) {
    FColorMap.LoadFromStream(stream, 2 << (FImageDescriptor.PackedFields & 0x07));
  }
  if (decode) {
    DecodeImageData(*this, stream);
    if (RenderFramesOnLoad) SetHasBitmap(true);
  } else {
    SkipImageData(stream);
  }
}

void TGIFExtensionList::LoadFromStream(TByteStream& stream, TGIFPersistent* parent) {
  auto* frame = static_cast<TGIFSubImage*>(parent);
  const TGIFImageList::TLoadScope scope(LoadingFrames(frame));
  uint8_t byte = 0;
  if (!ReadByte(stream, byte)) return;
  while (byte != ImageSeparator && byte != TGIFTrailer::Trailer) {
    if (byte != ExtensionIntroducer) {
      // The frame's descriptor is then read from this byte.
      ReportWarning(gsWarning, gif_text::InvalidExtensionIntroducer);
      break;
    }
    const TGIFExtensionClass* extensionClass = TGIFExtension::FindExtensionClass(stream);
    if (!extensionClass) {
      // Other writers use labels of their own (gifsicle a frame's name): such an extension
      // is passed over by its sub-blocks, and kept.
      if (!UnknownLabelFollows(stream)) RaiseGIFError(gif_text::UnknownExtensionType);
      extensionClass = &TGIFUnknownExtension::Class;
    }
    // The base application class only stands for "not yet known"; with a block size it does
    // not know either, the extension is kept as an unknown one with its data.
    if (!extensionClass->Create) extensionClass = &TGIFUnknownAppExtension::Class;
    StepBack(stream);
    TGIFImageList* frames = LoadingFrames(frame);
    const bool keep = !frames || !frames->SkipImageData;
    if (keep && frames) frames->ChargeLoad(TGIFImageList::ExtensionLoadCharge);
    std::unique_ptr<TGIFExtension> extension = extensionClass->Create(frame);
    extension->LoadFromStream(stream);
    // Read all the same: a count raises what a load raises.
    if (keep) Add(std::move(extension));
    if (!ReadByte(stream, byte)) return;
  }
  StepBack(stream);
}

// --- Extensions

const TGIFExtensionClass* TGIFExtension::FindExtensionClass(TByteStream& stream) {
  const int64_t start = stream.Position();
  uint8_t label = 0;
  const TGIFExtensionClass* extensionClass = nullptr;
  if (ReadByte(stream, label)) extensionClass = ExtensionList().FindExt(label);
  // Ends: a different class is only chosen after reading an identifier.
  while (extensionClass) {
    const TGIFExtensionClass* next = SubExtension(*extensionClass, stream);
    if (next == extensionClass) break;
    extensionClass = next;
  }
  stream.SetPosition(start);
  return extensionClass;
}

void TGIFExtension::LoadFromStream(TByteStream& stream) {
  uint8_t bytes[2];
  ReadExact(stream, bytes, sizeof bytes);
  if (bytes[0] != ExtensionIntroducer) RaiseGIFError(gif_text::InvalidExtensionIntroducer);
  if (bytes[1] != ExtensionType()) RaiseGIFError(gif_text::ExtensionLabelMismatch);
}

void TGIFGraphicControlExtension::LoadFromStream(TByteStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // The fields as far as the block's size reaches, the rest of a longer block and any further
  // sub-blocks passed over: what follows the extension is then read from its true place.
  TGIFGCERec& r = FGCExtension;
  uint8_t fields[4] = {r.PackedFields, static_cast<uint8_t>(r.DelayTime),
                       static_cast<uint8_t>(r.DelayTime >> 8), r.TransparentColorIndex};
  uint8_t size = 0;
  size_t given = 0;
  bool whole = ReadByte(stream, size);
  if (whole && size > 0) {
    given = std::min<size_t>(size, sizeof fields);
    whole = stream.Read(fields, given) == given && SkipBytes(stream, size - given) &&
            SkipBlocks(stream);
  }
  // A transparent flag without its index says nothing usable.
  if (given < sizeof fields) fields[0] &= ~0x01;
  r = TGIFGCERec{4, fields[0], Word(fields + 1), fields[3], 0};
  if (!whole) {
    ReportWarning(gsWarning, gif_text::PrematureEndOfData);
  } else if (Transparent() && FSubImage) {
    FSubImage->FTransparent = true;
  }
}

void TGIFTextExtension::LoadFromStream(TByteStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  uint8_t b[13];
  ReadExact(stream, b, sizeof b);
  FPlainTextExtension = TGIFPlainTextExtensionRec{
      b[0], Word(b + 1), Word(b + 3), Word(b + 5), Word(b + 7), b[9], b[10], b[11], b[12]};
  ReadTextBlocks(stream, FText, FSubImage);
}

void TGIFCommentExtension::LoadFromStream(TByteStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadTextBlocks(stream, FText, FSubImage);
}

const TGIFAppExtensionClass* TGIFApplicationExtension::FindSubExtension(
    const TGIFAppExtensionClass& self, TByteStream& stream) {
  const int64_t start = stream.Position();
  uint8_t size = 0;
  if (!ReadByte(stream, size)) return nullptr;
  if (size == 10) {
    char ident[10];
    if (stream.Read(ident, sizeof ident) != sizeof ident) return nullptr;
    return &TGIFUnknownAppExtension::Class;
  }
  char ident[11];
  if (size != 11 || stream.Read(ident, sizeof ident) != sizeof ident) {
    stream.SetPosition(start);
    return &self;
  }
  TGIFApplicationRec rec;
  std::memcpy(rec.Identifier, ident, 8);
  std::memcpy(rec.Authentication, ident + 8, 3);
  const TGIFAppExtensionClass* found = AppExtensionList().FindExt(rec);
  return found ? found : &TGIFUnknownAppExtension::Class;
}

void TGIFApplicationExtension::LoadFromStream(TByteStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  const uint8_t size = StreamReadByte(stream);
  if (size == 10) FIdent = TGIFApplicationRec{};
  if (size < 10) RaiseGIFError(gif_text::UnsupportedAppBlockSize);
  char ident[11];
  ReadExact(stream, ident, sizeof ident);
  std::memcpy(FIdent.Identifier, ident, 8);
  std::memcpy(FIdent.Authentication, ident + 8, 3);
  if (size == 10) {
    // The eleventh byte read was the first data sub-block's length.
    StepBack(stream);
  } else {
    SkipBytes(stream, size - 11u);
  }
  ReadDataBlocks(stream);
}

void TGIFAppExtNSLoop::ReadDataBlocks(TByteStream& stream) {
  for (;;) {
    const uint8_t length = StreamReadByte(stream);
    if (length == 0) return;
    const uint8_t id = StreamReadByte(stream);
    uint8_t field[4];
    switch (id & 0x07) {
      case 1:
        if (length < 3) RaiseGIFError(gif_text::InvalidGIFData);
        ReadExact(stream, field, 2);
        FLoops = Word(field);
        SkipBytes(stream, length - 3u);
        break;
      case 2:
        if (length < 5) RaiseGIFError(gif_text::InvalidGIFData);
        ReadExact(stream, field, 4);
        FBufferSize = Word(field) | (uint32_t{Word(field + 2)} << 16);
        SkipBytes(stream, length - 5u);
        break;
      default:
        SkipBytes(stream, length - 1u);
        break;
    }
  }
}

void TGIFUnknownAppExtension::ReadDataBlocks(TByteStream& stream) {
  ReadBlocks(stream, FBlocks, FSubImage);
}

void TGIFUnknownExtension::LoadFromStream(TByteStream& stream) {
  uint8_t bytes[2];
  ReadExact(stream, bytes, sizeof bytes);
  if (bytes[0] != ExtensionIntroducer) RaiseGIFError(gif_text::InvalidExtensionIntroducer);
  FLabel = bytes[1];
  ReadBlocks(stream, FBlocks, FSubImage);
}

// --- The image

void TGIFImage::LoadFromStream(TByteStream& stream) {
  Progress(this, psStarting, 0, false, gif_text::Loading);
  Clear();
  const int64_t start = stream.Position();
  try {
    FHeader.LoadFromStream(stream);
    FImages.LoadFromStream(stream, this);
    FitScreenToFrames();
    TGIFTrailer(this).LoadFromStream(stream);
  } catch (...) {
    stream.SetPosition(start);
    Progress(this, psEnding, 0, true, gif_text::Loading);
    throw;
  }
  Progress(this, psEnding, 100, true, gif_text::Loading);
}

void TGIFImage::LoadFromFile(const std::string& fileName) {
  TFileByteStream stream(fileName, TFileByteStream::Mode::Read);
  LoadFromStream(stream);
}

int GIFFrameCount(TByteStream& stream) {
  TGIFImage image;
  image.Images().SkipImageData = true;
  image.LoadFromStream(stream);
  return image.Images().Count();
}

int GIFFrameCount(const std::string& fileName) {
  TFileByteStream stream(fileName, TFileByteStream::Mode::Read);
  return GIFFrameCount(stream);
}

}  // namespace qv
