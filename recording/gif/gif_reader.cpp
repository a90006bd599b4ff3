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

constexpr std::uint8_t ExtensionIntroducer = 0x21;
constexpr std::uint8_t ImageSeparator = 0x2C;

// LZW codes are at least 2 bits and, from a table of 4096 entries, give at most 4096 pixels
// each; so no data gives more than this many pixels per byte (sub-block lengths included).
constexpr std::int64_t MaxPixelsPerByte = 4096;
// Small frames pass whatever follows them; a frame whose data was cut off keeps its fill.
constexpr std::int64_t PixelsWithoutData = 65536;

std::uint16_t Word(const std::uint8_t* Bytes) {
  return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8));
}

// Reads rather than seeks: a memory stream grows when sought past its end. False when the
// stream ends first.
bool SkipBytes(ByteStream& Stream, std::size_t Count) {
  std::uint8_t Scratch[256];
  while (Count > 0) {
    const std::size_t N = std::min(Count, sizeof Scratch);
    if (Stream.Read(Scratch, N) != N) return false;
    Count -= N;
  }
  return true;
}

bool ReadByte(ByteStream& Stream, std::uint8_t& Value) {
  return Stream.Read(&Value, 1) == 1;
}

void StepBack(ByteStream& Stream) {
  Stream.Seek(-1, SeekOrigin::Current);
}

bool IsSignature(const char* Bytes) {
  const auto Upper = [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; };
  return Upper(Bytes[0]) == 'G' && Upper(Bytes[1]) == 'I' && Upper(Bytes[2]) == 'F';
}

int Percent(std::int64_t Done, std::int64_t Total) {
  return Total > 0 ? static_cast<int>((Done * 200 + Total) / (2 * Total)) : 100;
}

// Data sub-blocks up to the terminator, each kept; a stream that ends instead of a length
// byte ends them too.
void ReadBlocks(ByteStream& Stream, std::vector<std::unique_ptr<TGIFBlock>>& Blocks) {
  Blocks.clear();
  std::uint8_t Size = 0;
  while (ReadByte(Stream, Size) && Size != 0) {
    auto Block = std::make_unique<TGIFBlock>(Size);
    Block->LoadFromStream(Stream);
    Blocks.push_back(std::move(Block));
  }
}

// Passes over sub-blocks up to and including the terminator; false when the stream ends first.
bool SkipBlocks(ByteStream& Stream) {
  std::uint8_t Size = 0;
  for (;;) {
    if (!ReadByte(Stream, Size)) return false;
    if (Size == 0) return true;
    if (!SkipBytes(Stream, Size)) return false;
  }
}

// Just after an introducer: a label byte follows that no registered class reads.
bool UnknownLabelFollows(ByteStream& Stream) {
  const std::int64_t Start = Stream.Position();
  std::uint8_t Label = 0;
  const bool Unknown = ReadByte(Stream, Label) && !ExtensionList().FindExt(Label);
  Stream.SetPosition(Start);
  return Unknown;
}

const TGIFExtensionClass* SubExtension(const TGIFExtensionClass& Class, ByteStream& Stream) {
  if (Class.InheritsFrom(TGIFApplicationExtension::Class)) {
    return TGIFApplicationExtension::FindSubExtension(Class, Stream);
  }
  return &Class;
}

}  // namespace

// --- Items

void TGIFItem::LoadFromFile(const std::string& FileName) {
  FileByteStream Stream(FileName, FileByteStream::Mode::Read);
  LoadFromStream(Stream);
}

void TGIFHeader::LoadFromStream(ByteStream& Stream) {
  const std::int64_t Start = Stream.Position();
  char Signature[6];
  ReadExact(Stream, Signature, sizeof Signature);
  if (!IsSignature(Signature)) {
    // Some files carry 4 bytes before the signature.
    Stream.SetPosition(Start + 4);
    ReadExact(Stream, Signature, sizeof Signature);
    if (!IsSignature(Signature)) RaiseGIFError(gif_text::InvalidSignature);
  }
  std::uint8_t D[7];
  ReadExact(Stream, D, sizeof D);
  FLogicalScreenDescriptor = TLogicalScreenDescriptor{Word(D), Word(D + 2), D[4], D[5], D[6]};
  if (D[4] & 0x80) {
    FColorMap.LoadFromStream(Stream, 2 << (D[4] & 0x07));
  } else {
    FColorMap.Clear();
  }
}

void TGIFTrailer::LoadFromStream(ByteStream& Stream) {
  std::uint8_t Byte = 0;
  if (ReadByte(Stream, Byte) && Byte != Trailer) ReportWarning(gsWarning, gif_text::InvalidTrailer);
}

// --- Frames

void TGIFImageList::LoadFromStream(ByteStream& Stream, TGIFPersistent* /*Parent: Image()*/) {
  FLoadedBytes = 0;
  const std::int64_t StreamSize = Stream.Size();
  std::uint8_t Byte = 0;
  const auto NextBlock = [&] {
    do {
      if (!ReadByte(Stream, Byte)) return false;
    } while (Byte == 0);
    return true;
  };
  if (!NextBlock()) return;
  while (Byte != TGIFTrailer::Trailer) {
    StepBack(Stream);
    if (Byte != ExtensionIntroducer && Byte != ImageSeparator) {
      // The trailer check then reads this byte.
      ReportWarning(gsWarning, gif_text::UnknownBlockType);
      return;
    }
    // Frame objects cost memory too, whatever their size: a file of tiny frames is bounded.
    if (FLoadedBytes + FrameLoadCharge > MaxLoadBytes) RaiseGIFError(gif_text::OutOfMemory);
    auto Frame = std::make_unique<TGIFSubImage>(Image());
    Frame->LoadFromStream(Stream);
    FLoadedBytes += FrameLoadCharge + Frame->DataSize();
    Add(std::move(Frame));
    if (Image()) {
      Image()->Progress(this, psRunning, Percent(Stream.Position(), StreamSize), RenderFramesOnLoad,
                        gif_text::Loading);
    }
    // At the end of the stream the trailer check finds no byte, which it accepts.
    if (!NextBlock()) return;
  }
  StepBack(Stream);
}

void TGIFSubImage::LoadFromStream(ByteStream& Stream) {
  Clear();
  FExtensions.LoadFromStream(Stream, this);
  std::uint8_t Byte = 0;
  if (!ReadByte(Stream, Byte)) return;
  StepBack(Stream);
  if (Byte == TGIFTrailer::Trailer || Byte == 0) return;

  // Read from whatever byte stands here; the frame keeps a true separator, so that it is
  // written back as an image.
  std::uint8_t D[10];
  ReadExact(Stream, D, sizeof D);
  FImageDescriptor =
      TImageDescriptor{ImageSeparator, Word(D + 1), Word(D + 3), Word(D + 5), Word(D + 7), D[9]};
  if (Width() == 0 || Height() == 0) {
    FImageDescriptor.Width = static_cast<std::uint16_t>(FGIFImage ? FGIFImage->Width() : 0);
    FImageDescriptor.Height = static_cast<std::uint16_t>(FGIFImage ? FGIFImage->Height() : 0);
    ReportWarning(gsWarning, gif_text::ImageExceedsScreen);
  }

  // The sizes come from the file: the frame must fit a 16-bit screen, stay within the model's
  // size, and not claim more pixels than the rest of the file could encode.
  const std::int64_t Pixels = std::int64_t{Width()} * Height();
  const std::int64_t Remaining = Stream.Size() - Stream.Position();
  if (Left() + Width() > 0xFFFF || Top() + Height() > 0xFFFF || Pixels > MaxPixels ||
      Pixels > PixelsWithoutData + MaxPixelsPerByte * Remaining) {
    RaiseGIFError(gif_text::InvalidImageDimensions);
  }
  const bool Decode = !FGIFImage || !FGIFImage->Images().SkipImageData;
  if (Decode && FGIFImage) {
    const TGIFImageList& Frames = FGIFImage->Images();
    if (Frames.LoadedBytes() + TGIFImageList::FrameLoadCharge + Pixels > Frames.MaxLoadBytes) {
      RaiseGIFError(gif_text::OutOfMemory);
    }
  }

  if (FImageDescriptor.PackedFields & 0x80) {
    FColorMap.LoadFromStream(Stream, 2 << (FImageDescriptor.PackedFields & 0x07));
  }
  if (Decode) {
    DecodeImageData(*this, Stream);
    if (RenderFramesOnLoad) SetHasBitmap(true);
  } else {
    SkipImageData(Stream);
  }
}

void TGIFExtensionList::LoadFromStream(ByteStream& Stream, TGIFPersistent* Parent) {
  auto* Frame = static_cast<TGIFSubImage*>(Parent);
  std::uint8_t Byte = 0;
  if (!ReadByte(Stream, Byte)) return;
  while (Byte != ImageSeparator && Byte != TGIFTrailer::Trailer) {
    if (Byte != ExtensionIntroducer) {
      // The frame's descriptor is then read from this byte.
      ReportWarning(gsWarning, gif_text::InvalidExtensionIntroducer);
      break;
    }
    const TGIFExtensionClass* Class = TGIFExtension::FindExtensionClass(Stream);
    if (!Class) {
      // Other writers use labels of their own (gifsicle a frame's name): such an extension
      // is passed over by its sub-blocks, and kept.
      if (!UnknownLabelFollows(Stream)) RaiseGIFError(gif_text::UnknownExtensionType);
      Class = &TGIFUnknownExtension::Class;
    }
    // The base application class only stands for "not yet known"; with a block size it does
    // not know either, the extension is kept as an unknown one with its data.
    if (!Class->Create) Class = &TGIFUnknownAppExtension::Class;
    StepBack(Stream);
    std::unique_ptr<TGIFExtension> Extension = Class->Create(Frame);
    Extension->LoadFromStream(Stream);
    Add(std::move(Extension));
    if (!ReadByte(Stream, Byte)) return;
  }
  StepBack(Stream);
}

// --- Extensions

const TGIFExtensionClass* TGIFExtension::FindExtensionClass(ByteStream& Stream) {
  const std::int64_t Start = Stream.Position();
  std::uint8_t Label = 0;
  const TGIFExtensionClass* Class = nullptr;
  if (ReadByte(Stream, Label)) Class = ExtensionList().FindExt(Label);
  // Ends: a different class is only chosen after reading an identifier.
  while (Class) {
    const TGIFExtensionClass* Next = SubExtension(*Class, Stream);
    if (Next == Class) break;
    Class = Next;
  }
  Stream.SetPosition(Start);
  return Class;
}

void TGIFExtension::LoadFromStream(ByteStream& Stream) {
  std::uint8_t Bytes[2];
  ReadExact(Stream, Bytes, sizeof Bytes);
  if (Bytes[0] != ExtensionIntroducer) RaiseGIFError(gif_text::InvalidExtensionIntroducer);
  if (Bytes[1] != ExtensionType()) RaiseGIFError(gif_text::ExtensionLabelMismatch);
}

void TGIFGraphicControlExtension::LoadFromStream(ByteStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  // The fields as far as the block's size reaches, the rest of a longer block and any further
  // sub-blocks passed over: what follows the extension is then read from its true place.
  TGIFGCERec& R = FGCExtension;
  std::uint8_t Fields[4] = {R.PackedFields, static_cast<std::uint8_t>(R.DelayTime),
                            static_cast<std::uint8_t>(R.DelayTime >> 8), R.TransparentColorIndex};
  std::uint8_t Size = 0;
  std::size_t Given = 0;
  bool Whole = ReadByte(Stream, Size);
  if (Whole && Size > 0) {
    Given = std::min<std::size_t>(Size, sizeof Fields);
    Whole = Stream.Read(Fields, Given) == Given && SkipBytes(Stream, Size - Given) &&
            SkipBlocks(Stream);
  }
  // A transparent flag without its index says nothing usable.
  if (Given < sizeof Fields) Fields[0] &= ~0x01;
  R = TGIFGCERec{4, Fields[0], Word(Fields + 1), Fields[3], 0};
  if (!Whole) {
    ReportWarning(gsWarning, gif_text::PrematureEndOfData);
  } else if (Transparent() && FSubImage) {
    FSubImage->FTransparent = true;
  }
}

void TGIFTextExtension::LoadFromStream(ByteStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  std::uint8_t B[13];
  ReadExact(Stream, B, sizeof B);
  FPlainTextExtension = TGIFPlainTextExtensionRec{
      B[0], Word(B + 1), Word(B + 3), Word(B + 5), Word(B + 7), B[9], B[10], B[11], B[12]};
  ReadStringsFromSubBlocks(Stream, FText);
}

void TGIFCommentExtension::LoadFromStream(ByteStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  ReadStringsFromSubBlocks(Stream, FText);
}

const TGIFAppExtensionClass* TGIFApplicationExtension::FindSubExtension(
    const TGIFAppExtensionClass& Self, ByteStream& Stream) {
  const std::int64_t Start = Stream.Position();
  std::uint8_t Size = 0;
  if (!ReadByte(Stream, Size)) return nullptr;
  if (Size == 10) {
    char Ident[10];
    if (Stream.Read(Ident, sizeof Ident) != sizeof Ident) return nullptr;
    return &TGIFUnknownAppExtension::Class;
  }
  char Ident[11];
  if (Size != 11 || Stream.Read(Ident, sizeof Ident) != sizeof Ident) {
    Stream.SetPosition(Start);
    return &Self;
  }
  TGIFApplicationRec Rec;
  std::memcpy(Rec.Identifier, Ident, 8);
  std::memcpy(Rec.Authentication, Ident + 8, 3);
  const TGIFAppExtensionClass* Found = AppExtensionList().FindExt(Rec);
  return Found ? Found : &TGIFUnknownAppExtension::Class;
}

void TGIFApplicationExtension::LoadFromStream(ByteStream& Stream) {
  TGIFExtension::LoadFromStream(Stream);
  const std::uint8_t Size = StreamReadByte(Stream);
  if (Size == 10) FIdent = TGIFApplicationRec{};
  if (Size < 10) RaiseGIFError(gif_text::UnsupportedAppBlockSize);
  char Ident[11];
  ReadExact(Stream, Ident, sizeof Ident);
  std::memcpy(FIdent.Identifier, Ident, 8);
  std::memcpy(FIdent.Authentication, Ident + 8, 3);
  if (Size == 10) {
    // The eleventh byte read was the first data sub-block's length.
    StepBack(Stream);
  } else {
    SkipBytes(Stream, Size - 11u);
  }
  ReadDataBlocks(Stream);
}

void TGIFAppExtNSLoop::ReadDataBlocks(ByteStream& Stream) {
  for (;;) {
    const std::uint8_t Length = StreamReadByte(Stream);
    if (Length == 0) return;
    const std::uint8_t Id = StreamReadByte(Stream);
    std::uint8_t Field[4];
    switch (Id & 0x07) {
      case 1:
        if (Length < 3) RaiseGIFError(gif_text::InvalidGIFData);
        ReadExact(Stream, Field, 2);
        FLoops = Word(Field);
        SkipBytes(Stream, Length - 3u);
        break;
      case 2:
        if (Length < 5) RaiseGIFError(gif_text::InvalidGIFData);
        ReadExact(Stream, Field, 4);
        FBufferSize = Word(Field) | (std::uint32_t{Word(Field + 2)} << 16);
        SkipBytes(Stream, Length - 5u);
        break;
      default:
        SkipBytes(Stream, Length - 1u);
        break;
    }
  }
}

void TGIFUnknownAppExtension::ReadDataBlocks(ByteStream& Stream) {
  ReadBlocks(Stream, FBlocks);
}

void TGIFUnknownExtension::LoadFromStream(ByteStream& Stream) {
  std::uint8_t Bytes[2];
  ReadExact(Stream, Bytes, sizeof Bytes);
  if (Bytes[0] != ExtensionIntroducer) RaiseGIFError(gif_text::InvalidExtensionIntroducer);
  FLabel = Bytes[1];
  ReadBlocks(Stream, FBlocks);
}

// --- The image

void TGIFImage::LoadFromStream(ByteStream& Stream) {
  Progress(this, psStarting, 0, false, gif_text::Loading);
  Clear();
  const std::int64_t Start = Stream.Position();
  try {
    FHeader.LoadFromStream(Stream);
    FImages.LoadFromStream(Stream, this);
    FitScreenToFrames();
    TGIFTrailer(this).LoadFromStream(Stream);
  } catch (...) {
    Stream.SetPosition(Start);
    Progress(this, psEnding, 0, true, gif_text::Loading);
    throw;
  }
  Progress(this, psEnding, 100, true, gif_text::Loading);
}

void TGIFImage::LoadFromFile(const std::string& FileName) {
  FileByteStream Stream(FileName, FileByteStream::Mode::Read);
  LoadFromStream(Stream);
}

int GIFFrameCount(ByteStream& Stream) {
  TGIFImage Image;
  Image.Images().SkipImageData = true;
  Image.LoadFromStream(Stream);
  return Image.Images().Count();
}

int GIFFrameCount(const std::string& FileName) {
  FileByteStream Stream(FileName, FileByteStream::Mode::Read);
  return GIFFrameCount(Stream);
}

}  // namespace qv
