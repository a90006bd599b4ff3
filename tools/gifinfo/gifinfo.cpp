// gifinfo FILE: a GIF file as our reader sees it: version, logical screen, frames with their
// rectangles and delays, and the loop count; warnings on stderr. Exit code 1 with the reason
// when the file cannot be read, 2 for a wrong command line.
#include <cstdio>
#include <exception>
#include <string>

#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"

namespace {

// The version bytes where the reader found the signature: at the start, or 4 bytes on.
std::string FileVersion(const std::string& FileName) {
  qv::FileByteStream Stream(FileName, qv::FileByteStream::Mode::Read);
  char B[10] = {};
  Stream.Read(B, sizeof B);
  const bool AtStart = (B[0] | 0x20) == 'g' && (B[1] | 0x20) == 'i' && (B[2] | 0x20) == 'f';
  return std::string(AtStart ? B + 3 : B + 7, 3);
}

const qv::TGIFAppExtNSLoop* FindLoop(qv::TGIFImage& Image) {
  for (int f = 0; f < Image.Images().Count(); ++f) {
    const qv::TGIFExtensionList& Extensions = Image.Images().GetImage(f)->Extensions();
    for (int e = 0; e < Extensions.Count(); ++e) {
      if (const auto* Loop =
              dynamic_cast<const qv::TGIFAppExtNSLoop*>(Extensions.GetExtension(e))) {
        return Loop;
      }
    }
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gifinfo FILE\n");
    return 2;
  }
  const std::string FileName = argv[1];
  qv::TGIFImage Image;
  Image.OnWarning = [](qv::TGIFPersistent*, qv::TGIFSeverity, const std::string& Message) {
    std::fprintf(stderr, "warning: %s\n", Message.c_str());
  };
  try {
    Image.LoadFromFile(FileName);
    std::printf("version %s\n", FileVersion(FileName).c_str());
  } catch (const std::exception& E) {
    std::fprintf(stderr, "gifinfo: %s\n", E.what());
    return 1;
  }
  std::printf("screen %dx%d\n", Image.Width(), Image.Height());
  std::printf("global colors %d\n", Image.GlobalColorMap().Count());
  std::printf("frames %d\n", Image.Images().Count());
  for (int f = 0; f < Image.Images().Count(); ++f) {
    const qv::TGIFSubImage& Frame = *Image.Images().GetImage(f);
    std::printf("frame %d: ", f + 1);
    if (Frame.Empty()) {
      std::printf("no image");
    } else {
      std::printf("%d,%d %dx%d", Frame.Left(), Frame.Top(), Frame.Width(), Frame.Height());
    }
    if (const qv::TGIFGraphicControlExtension* GCE = Frame.GraphicControlExtension()) {
      std::printf(" delay %d", GCE->Delay());
      if (GCE->Transparent()) std::printf(" transparent %d", GCE->TransparentColorIndex());
      std::printf(" disposal %d", static_cast<int>(GCE->Disposal()));
    }
    if (Frame.ColorMap().Count() > 0) std::printf(" local colors %d", Frame.ColorMap().Count());
    if (Frame.Interlaced()) std::printf(" interlaced");
    std::printf("\n");
  }
  if (const qv::TGIFAppExtNSLoop* Loop = FindLoop(Image)) {
    std::printf("loops %d%s\n", Loop->Loops(), Loop->Loops() == 0 ? " (endless)" : "");
  } else {
    std::printf("loops none\n");
  }
  return 0;
}
