/*
 * Decodes the same GIF image data with a plain reference and with the codec, and reports the first
 * difference as text. In the reference, DecodeImage sets the code sizes, DecodePixels places the
 * pixels in row order, NextPixel empties Stack before it asks NextLZWValue for another code, and
 * ReadCode cuts codes out of Buffer, which it refills by sub-block. EndSeen, DataEnded and
 * ZeroBlockSeen tell the outer steps how much of the data is already consumed.
 */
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

// One object decodes one image: Init sets the code sizes only, so Fresh, the end flags, the bit
// position and the warnings would carry over. In is a reference, so the vector must outlive the
// object.
class ReferenceDecoder {
 public:
  ReferenceDecoder(const std::vector<uint8_t>& data, size_t offset) : In(data), Pos(offset) {}

  // Image data from the current offset (code size byte first) into Width x Height pixels.
  ReferenceResult DecodeImage(int width, int height, bool interlaced, uint8_t fill) {
    ReferenceResult r;
    r.Pixels.assign(static_cast<size_t>(width) * height, fill);
    int size = 0;
    if (!Byte(size)) {
      r.End = Pos;
      r.Warnings = Warnings;
      return r;
    }
    Init(size > 8 ? 8 : size);
    // Only the decoder's own std::string errors are caught. An out_of_range from Buffer.at passes
    // through to the caller.
    try {
      DecodePixels(r.Pixels, width, height, interlaced);
    } catch (const std::string& e) {
      r.Error = e;
      try {
        ExtraPixel();
      } catch (const std::string&) {
      }
    }
    if (!r.Error) {
      try {
        ExtraPixel();
        // ExtraPixel has consumed an end code standing right after the last pixel. Once the end
        // code or the terminator was met, skipping again would eat into whatever follows the image
        // data.
        if (!ZeroBlockSeen && !EndSeen) SkipBlocks();
      } catch (const std::string& e) {
        r.Error = e;
      }
    }
    r.End = Pos;
    r.Warnings = Warnings;
    return r;
  }

 private:
  bool Byte(int& value) {
    if (Pos >= In.size()) return false;
    value = In[Pos++];
    return true;
  }

  void SkipBlocks() {
    int len = 0;
    while (Byte(len) && len != 0) {
      if (Pos + len > In.size()) {
        Pos = In.size();
        return;
      }
      Pos += len;
    }
  }

  // Size 2 gives 3-bit codes, clear 4, end 5, first free entry 6 and limit 8. The caller caps size
  // at 8, so literals fit in a byte.
  void Init(int size) {
    InitialCodeSize = size;
    CodeSize = size + 1;
    ClearCode = 1 << size;
    EndCode = ClearCode + 1;
    CodeLimit = 2 * ClearCode;
    NextCode = ClearCode + 2;
  }

  void DecodePixels(std::vector<uint8_t>& out, int width, int height, bool interlaced) {
    if (!interlaced) {
      for (size_t i = 0; i < out.size(); ++i) {
        const int v = NextPixel();
        if (v < 0) return;
        out[i] = static_cast<uint8_t>(v);
      }
      return;
    }
    // Ten rows are filled in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const int first[4] = {0, 4, 2, 1};
    const int step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = first[pass]; y < height; y += step[pass]) {
        for (int x = 0; x < width; ++x) {
          const int v = NextPixel();
          if (v < 0) return;
          out[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(v);
        }
      }
    }
  }

  void ExtraPixel() {
    if (!EndSeen && !DataEnded) NextPixel();
  }

  int ReadCode(int w) {
    // The first call makes up a clear code without using any bits, so the tables are set up even
    // when the data doesn't start with one.
    if (Fresh) {
      Fresh = false;
      return ClearCode;
    }
    // A code that ends exactly on the last bit also refills first, so the terminator may be read
    // before the final code is returned.
    if (CurrentBit + w >= LastBit) {
      if (Done) return EndOfBits();
      do {
        Buffer.at(0) = Buffer.at(LastByte - 2);
        Buffer.at(1) = Buffer.at(LastByte - 1);
        int len = 0;
        if (!Byte(len)) {
          DataEnded = true;
          return -1;
        }
        if (len == 0) {
          ZeroBlockSeen = Done = true;
        } else {
          if (Pos + len > In.size()) {
            Warnings.push_back("Premature end of data");
            len = static_cast<int>(In.size() - Pos);
          }
          for (int i = 0; i < len; ++i) Buffer.at(2 + i) = In[Pos++];
        }
        LastByte = 2 + len;
        // The last two bytes move to the front, so unread bits now end at bit 16. With CurrentBit
        // 36 and LastBit 40, four bits remain and start at 12. Codes have at most 12 bits, so two
        // bytes are enough.
        CurrentBit = CurrentBit - LastBit + 16;
        LastBit = LastByte * 8;
      } while (CurrentBit + w > LastBit && !Done);
      if (CurrentBit + w > LastBit) return EndOfBits();
    }
    int code = 0;
    for (int b = 0; b < w; ++b) {
      const int bit = CurrentBit + b;
      code |= ((Buffer.at(bit / 8) >> (bit % 8)) & 1) << b;
    }
    CurrentBit += w;
    return code;
  }

  int EndOfBits() {
    // Warns only when no bits are left over; a partial code ends the data silently.
    if (CurrentBit >= LastBit) Warnings.push_back("Decoder bit buffer under-run");
    DataEnded = true;
    return -1;
  }

  int NextLZWValue() {
    int code = ReadCode(CodeSize);
    if (code < 0) return code;
    if (code == ClearCode) {
      for (int i = 0; i < 4096; ++i) {
        Prefix[i] = 0;
        Suffix[i] = i < ClearCode ? i : 0;
      }
      CodeSize = InitialCodeSize + 1;
      CodeLimit = 2 * ClearCode;
      NextCode = ClearCode + 2;
      Stack.clear();
      do {
        code = ReadCode(CodeSize);
      } while (code == ClearCode);
      if (code != EndCode) {
        // The first code after a clear adds no entry and is returned unexpanded, even a negative
        // one, which stops DecodePixels.
        FirstCode = OldCode = code;
        return code;
      }
    }
    if (code == EndCode) {
      EndSeen = true;
      if (!ZeroBlockSeen) SkipBlocks();
      return -2;
    }
    const int incoming = code;
    // The code isn't in the table yet: its string is the previous one plus that string's first
    // pixel. With code size 2, code 1 then 6 pushes 1 twice, giving pixels 1, 1, 1 in all.
    if (code >= NextCode) {
      Stack.push_back(FirstCode);
      code = OldCode;
    }
    while (code >= ClearCode) {
      Stack.push_back(Suffix[code]);
      // Codes beyond the table are kept in OldCode, so an entry can become its own prefix. The
      // size limit stops longer cycles.
      if (Prefix[code] == code || Stack.size() >= 8192)
        throw std::string("Circular decoder table entry");
      code = Prefix[code];
    }
    FirstCode = Suffix[code];
    Stack.push_back(FirstCode);
    if (NextCode < 4096) {
      Prefix[NextCode] = OldCode;
      Suffix[NextCode] = FirstCode;
      ++NextCode;
      // When NextCode reaches 8 at 3 bits, the next code is read with 4. At limit 4096 the width
      // stays 12.
      if (NextCode >= CodeLimit && CodeLimit < 4096) {
        CodeLimit *= 2;
        ++CodeSize;
      }
    }
    OldCode = incoming;
    const int top = Stack.back();
    Stack.pop_back();
    return top;
  }

  int NextPixel() {
    if (!Stack.empty()) {
      const int top = Stack.back();
      Stack.pop_back();
      return top;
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
inline ReferenceResult DecodeWithCodec(const std::vector<uint8_t>& data, int width, int height,
                                       bool interlaced, uint8_t fill) {
  ReferenceResult r;
  TGIFImage image;
  image.OnWarning = [&r](TGIFPersistent*, TGIFSeverity, const std::string& message) {
    r.Warnings.push_back(message);
  };
  TGIFSubImage frame(&image);
  frame.ImageDescriptor().Width = static_cast<uint16_t>(width);
  frame.ImageDescriptor().Height = static_cast<uint16_t>(height);
  frame.SetInterlaced(interlaced);
  // Fill reaches the codec as a transparent colour index; for 0 no extension is added.
  if (fill != 0) {
    auto gce = std::make_unique<TGIFGraphicControlExtension>(&frame);
    gce->Record().TransparentColorIndex = fill;
    gce->SetTransparent(true);
    frame.Extensions().Add(std::move(gce));
  }
  TMemoryByteStream stream(data);
  try {
    DecodeImageData(frame, stream);
    r.Pixels.assign(frame.Data(), frame.Data() + frame.DataSize());
  } catch (const GIFException& e) {
    r.Error = e.what();
  }
  r.End = static_cast<size_t>(stream.Position());
  return r;
}

// "" when the codec decodes Data as the reference does; else what differs.
inline std::string DifferenceFromReference(const std::vector<uint8_t>& data, int width, int height,
                                           bool interlaced, uint8_t fill) {
  const ReferenceResult a = DecodeWithCodec(data, width, height, interlaced, fill);
  const ReferenceResult b = ReferenceDecoder(data, 0).DecodeImage(width, height, interlaced, fill);
  if (a.Error != b.Error)
    return "error: " + a.Error.value_or("none") + " / " + b.Error.value_or("none");
  // Texts and order are compared too, so equal counts in the message mean the wording or order
  // differs.
  if (a.Warnings != b.Warnings) {
    return "warnings: " + std::to_string(a.Warnings.size()) + " / " +
           std::to_string(b.Warnings.size());
  }
  // After an error the codec's result has no pixels while the reference keeps those decoded so
  // far, so they can't be compared.
  if (!a.Error && a.Pixels != b.Pixels) return "pixels";
  // After an error the stream's place does not matter: the caller goes back to the start.
  if (!a.Error && a.End != b.End) {
    return "end: " + std::to_string(a.End) + " / " + std::to_string(b.End);
  }
  return "";
}

}  // namespace qv::test
