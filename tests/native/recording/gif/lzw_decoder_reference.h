#pragma once
// A plain decoder of GIF image data, one pixel at a time through the expansion stack, written
// from the decoding rules with no shortcut: the oracle for the fast decoder. It keeps our
// policies: a short sub-block is followed by the next, a code is never made of bits from past
// the terminator, no further code once the data has ended, and the rest of the data is
// skipped after the last pixel.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/gif/gif_image.h"
#include "recording/gif/lzw_decoder.h"

namespace qv::test {

struct ReferenceResult {
  std::vector<uint8_t> Pixels;
  std::vector<std::string> Warnings;
  std::optional<std::string> Error;
  size_t End = 0;  // where reading stopped
};

class ReferenceDecoder {
 public:
  ReferenceDecoder(const std::vector<uint8_t>& Data, size_t Offset) : In(Data), Pos(Offset) {}

  // Image data from the current offset (code size byte first) into Width x Height pixels.
  ReferenceResult DecodeImage(int Width, int Height, bool Interlaced, uint8_t Fill) {
    ReferenceResult R;
    R.Pixels.assign(static_cast<size_t>(Width) * Height, Fill);
    int Size = 0;
    if (!Byte(Size)) {
      R.End = Pos;
      R.Warnings = Warnings;
      return R;
    }
    Init(Size > 8 ? 8 : Size);
    try {
      DecodePixels(R.Pixels, Width, Height, Interlaced);
    } catch (const std::string& E) {
      R.Error = E;
      try {
        ExtraPixel();
      } catch (const std::string&) {
      }
    }
    if (!R.Error) {
      try {
        ExtraPixel();
        if (!ZeroBlockSeen && !EndSeen) SkipBlocks();
      } catch (const std::string& E) {
        R.Error = E;
      }
    }
    R.End = Pos;
    R.Warnings = Warnings;
    return R;
  }

 private:
  bool Byte(int& Value) {
    if (Pos >= In.size()) return false;
    Value = In[Pos++];
    return true;
  }

  void SkipBlocks() {
    int Len = 0;
    while (Byte(Len) && Len != 0) {
      if (Pos + Len > In.size()) {
        Pos = In.size();
        return;
      }
      Pos += Len;
    }
  }

  void Init(int Size) {
    InitialCodeSize = Size;
    CodeSize = Size + 1;
    ClearCode = 1 << Size;
    EndCode = ClearCode + 1;
    CodeLimit = 2 * ClearCode;
    NextCode = ClearCode + 2;
  }

  void DecodePixels(std::vector<uint8_t>& Out, int Width, int Height, bool Interlaced) {
    if (!Interlaced) {
      for (size_t i = 0; i < Out.size(); ++i) {
        const int V = NextPixel();
        if (V < 0) return;
        Out[i] = static_cast<uint8_t>(V);
      }
      return;
    }
    const int First[4] = {0, 4, 2, 1};
    const int Step[4] = {8, 8, 4, 2};
    for (int Pass = 0; Pass < 4; ++Pass) {
      for (int Y = First[Pass]; Y < Height; Y += Step[Pass]) {
        for (int X = 0; X < Width; ++X) {
          const int V = NextPixel();
          if (V < 0) return;
          Out[static_cast<size_t>(Y) * Width + X] = static_cast<uint8_t>(V);
        }
      }
    }
  }

  void ExtraPixel() {
    if (!EndSeen && !DataEnded) NextPixel();
  }

  int ReadCode(int W) {
    if (Fresh) {
      Fresh = false;
      return ClearCode;
    }
    if (CurrentBit + W >= LastBit) {
      if (Done) return EndOfBits();
      do {
        Buffer.at(0) = Buffer.at(LastByte - 2);
        Buffer.at(1) = Buffer.at(LastByte - 1);
        int Len = 0;
        if (!Byte(Len)) {
          DataEnded = true;
          return -1;
        }
        if (Len == 0) {
          ZeroBlockSeen = Done = true;
        } else {
          if (Pos + Len > In.size()) {
            Warnings.push_back("Premature end of data");
            Len = static_cast<int>(In.size() - Pos);
          }
          for (int i = 0; i < Len; ++i) Buffer.at(2 + i) = In[Pos++];
        }
        LastByte = 2 + Len;
        CurrentBit = CurrentBit - LastBit + 16;
        LastBit = LastByte * 8;
      } while (CurrentBit + W > LastBit && !Done);
      if (CurrentBit + W > LastBit) return EndOfBits();
    }
    int Code = 0;
    for (int b = 0; b < W; ++b) {
      const int Bit = CurrentBit + b;
      Code |= ((Buffer.at(Bit / 8) >> (Bit % 8)) & 1) << b;
    }
    CurrentBit += W;
    return Code;
  }

  int EndOfBits() {
    if (CurrentBit >= LastBit) Warnings.push_back("Decoder bit buffer under-run");
    DataEnded = true;
    return -1;
  }

  int NextLZWValue() {
    int Code = ReadCode(CodeSize);
    if (Code < 0) return Code;
    if (Code == ClearCode) {
      for (int i = 0; i < 4096; ++i) {
        Prefix[i] = 0;
        Suffix[i] = i < ClearCode ? i : 0;
      }
      CodeSize = InitialCodeSize + 1;
      CodeLimit = 2 * ClearCode;
      NextCode = ClearCode + 2;
      Stack.clear();
      do {
        Code = ReadCode(CodeSize);
      } while (Code == ClearCode);
      if (Code != EndCode) {
        FirstCode = OldCode = Code;
        return Code;
      }
    }
    if (Code == EndCode) {
      EndSeen = true;
      if (!ZeroBlockSeen) SkipBlocks();
      return -2;
    }
    const int Incoming = Code;
    if (Code >= NextCode) {
      Stack.push_back(FirstCode);
      Code = OldCode;
    }
    while (Code >= ClearCode) {
      Stack.push_back(Suffix[Code]);
      if (Prefix[Code] == Code || Stack.size() >= 8192)
        throw std::string("Circular decoder table entry");
      Code = Prefix[Code];
    }
    FirstCode = Suffix[Code];
    Stack.push_back(FirstCode);
    if (NextCode < 4096) {
      Prefix[NextCode] = OldCode;
      Suffix[NextCode] = FirstCode;
      ++NextCode;
      if (NextCode >= CodeLimit && CodeLimit < 4096) {
        CodeLimit *= 2;
        ++CodeSize;
      }
    }
    OldCode = Incoming;
    const int Top = Stack.back();
    Stack.pop_back();
    return Top;
  }

  int NextPixel() {
    if (!Stack.empty()) {
      const int Top = Stack.back();
      Stack.pop_back();
      return Top;
    }
    return NextLZWValue();
  }

  const std::vector<uint8_t>& In;
  size_t Pos;
  std::vector<std::string> Warnings;

  int InitialCodeSize = 0, CodeSize = 0, ClearCode = 0, EndCode = 0, NextCode = 0, CodeLimit = 0;
  int FirstCode = 0, OldCode = 0;
  bool Fresh = true, Done = false, ZeroBlockSeen = false, EndSeen = false, DataEnded = false;
  // Checked: every access must stay in the decoder's 2 + 255 + 4 bytes.
  std::vector<uint8_t> Buffer = std::vector<uint8_t>(2 + 255 + 4);
  int CurrentBit = 0, LastBit = 0, LastByte = 2;
  int Prefix[4096] = {};
  int Suffix[4096] = {};
  std::vector<int> Stack;
};

// The same image data through the codec's DecodeImageData, in the same terms.
inline ReferenceResult DecodeWithCodec(const std::vector<uint8_t>& Data, int Width, int Height,
                                       bool Interlaced, uint8_t Fill) {
  ReferenceResult R;
  TGIFImage Image;
  Image.OnWarning = [&R](TGIFPersistent*, TGIFSeverity, const std::string& Message) {
    R.Warnings.push_back(Message);
  };
  TGIFSubImage Frame(&Image);
  Frame.ImageDescriptor().Width = static_cast<uint16_t>(Width);
  Frame.ImageDescriptor().Height = static_cast<uint16_t>(Height);
  Frame.SetInterlaced(Interlaced);
  if (Fill != 0) {
    auto GCE = std::make_unique<TGIFGraphicControlExtension>(&Frame);
    GCE->Record().TransparentColorIndex = Fill;
    GCE->SetTransparent(true);
    Frame.Extensions().Add(std::move(GCE));
  }
  MemoryByteStream Stream(Data);
  try {
    DecodeImageData(Frame, Stream);
    R.Pixels.assign(Frame.Data(), Frame.Data() + Frame.DataSize());
  } catch (const GIFException& E) {
    R.Error = E.what();
  }
  R.End = static_cast<size_t>(Stream.Position());
  return R;
}

// "" when the codec decodes Data as the reference does; else what differs.
inline std::string DifferenceFromReference(const std::vector<uint8_t>& Data, int Width, int Height,
                                           bool Interlaced, uint8_t Fill) {
  const ReferenceResult A = DecodeWithCodec(Data, Width, Height, Interlaced, Fill);
  const ReferenceResult B = ReferenceDecoder(Data, 0).DecodeImage(Width, Height, Interlaced, Fill);
  if (A.Error != B.Error)
    return "error: " + A.Error.value_or("none") + " / " + B.Error.value_or("none");
  if (A.Warnings != B.Warnings) {
    return "warnings: " + std::to_string(A.Warnings.size()) + " / " +
           std::to_string(B.Warnings.size());
  }
  if (!A.Error && A.Pixels != B.Pixels) return "pixels";
  // After an error the stream's place does not matter: the caller goes back to the start.
  if (!A.Error && A.End != B.End) {
    return "end: " + std::to_string(A.End) + " / " + std::to_string(B.End);
  }
  return "";
}

}  // namespace qv::test
