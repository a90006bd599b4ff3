#pragma once
// Reading GIF files into the image model (the LoadFromStream of every item lives in
// gif_reader.cpp): the reader's texts, and a frame count that decodes no pixels.

#include <string>

#include "recording/gif/byte_stream.h"

namespace qv {

namespace gif_text {
inline constexpr char InvalidSignature[] = "Invalid GIF signature";
inline constexpr char UnknownBlockType[] = "Unknown GIF block type";
inline constexpr char InvalidExtensionIntroducer[] = "Invalid extension introducer";
inline constexpr char UnknownExtensionType[] = "Unknown extension type";
inline constexpr char ExtensionLabelMismatch[] =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr char UnsupportedAppBlockSize[] = "Unsupported Application Extension block size";
inline constexpr char InvalidGIFData[] = "Invalid GIF data";
inline constexpr char CircularTableEntry[] = "Circular decoder table entry";
inline constexpr char BitBufferUnderRun[] = "Decoder bit buffer under-run";
inline constexpr char InvalidTrailer[] = "Invalid Image trailer";
}  // namespace gif_text

// The number of frames that TGIFImage::LoadFromStream gives for the file, found by reading it
// the same way with the image data passed over undecoded, so that nothing of a frame's size is
// allocated. Raises what a load raises, except for what only decoding finds (errors in the LZW
// codes) and the limit on the memory that decoded frames may take.
int GIFFrameCount(TByteStream& stream);
int GIFFrameCount(const std::string& fileName);

}  // namespace qv
