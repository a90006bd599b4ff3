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
std::string FileVersion(const std::string& fileName) {
  qv::TFileByteStream stream(fileName, qv::TFileByteStream::Mode::Read);
  char b[10] = {};
  stream.Read(b, sizeof b);
  const bool atStart = (b[0] | 0x20) == 'g' && (b[1] | 0x20) == 'i' && (b[2] | 0x20) == 'f';
  return std::string(atStart ? b + 3 : b + 7, 3);
}

const qv::TGIFAppExtNSLoop* FindLoop(qv::TGIFImage& image) {
  for (int f = 0; f < image.Images().Count(); ++f) {
    const qv::TGIFExtensionList& extensions = image.Images().GetImage(f)->Extensions();
    for (int e = 0; e < extensions.Count(); ++e) {
      if (const auto* loop =
              dynamic_cast<const qv::TGIFAppExtNSLoop*>(extensions.GetExtension(e))) {
        return loop;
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
  const std::string fileName = argv[1];
  qv::TGIFImage image;
  image.OnWarning = [](qv::TGIFPersistent*, qv::TGIFSeverity, const std::string& message) {
    std::fprintf(stderr, "warning: %s\n", message.c_str());
  };
  try {
    image.LoadFromFile(fileName);
    std::printf("version %s\n", FileVersion(fileName).c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gifinfo: %s\n", e.what());
    return 1;
  }
  std::printf("screen %dx%d\n", image.Width(), image.Height());
  std::printf("global colors %d\n", image.GlobalColorMap().Count());
  std::printf("frames %d\n", image.Images().Count());
  for (int f = 0; f < image.Images().Count(); ++f) {
    const qv::TGIFSubImage& frame = *image.Images().GetImage(f);
    std::printf("frame %d: ", f + 1);
    if (frame.Empty()) {
      std::printf("no image");
    } else {
      std::printf("%d,%d %dx%d", frame.Left(), frame.Top(), frame.Width(), frame.Height());
    }
    if (const qv::TGIFGraphicControlExtension* gce = frame.GraphicControlExtension()) {
      std::printf(" delay %d", gce->Delay());
      if (gce->Transparent()) std::printf(" transparent %d", gce->TransparentColorIndex());
      std::printf(" disposal %d", static_cast<int>(gce->Disposal()));
    }
    if (frame.ColorMap().Count() > 0) std::printf(" local colors %d", frame.ColorMap().Count());
    if (frame.Interlaced()) std::printf(" interlaced");
    std::printf("\n");
  }
  if (const qv::TGIFAppExtNSLoop* loop = FindLoop(image)) {
    std::printf("loops %d%s\n", loop->Loops(), loop->Loops() == 0 ? " (endless)" : "");
  } else {
    std::printf("loops none\n");
  }
  return 0;
}
