// Any bytes as a GIF file chosen for upload, read from a real file as the program reads
// one: the frame count and the load from the file give what they give from memory (the
// same count, or the same failure), so the file stream's reads and seeks at its end
// behave as the memory stream's.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "recording/gif/byte_stream.h"
#include "recording/gif/gif_image.h"
#include "recording/gif/gif_reader.h"

namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "gif file: %s\n", what.c_str());
    std::abort();
  }
}

// One file per process, removed at its end (libFuzzer ends through exit).
char Path[] = "/tmp/qv_gif_file_fuzz_XXXXXX";

const char* FileName() {
  static const bool made = [] {
    const int fd = mkstemp(Path);
    Check(fd >= 0, "no temporary file");
    close(fd);
    std::atexit([] { std::remove(Path); });
    return true;
  }();
  (void)made;
  return Path;
}

struct TOutcome {
  int Count = -1;
  std::string Error;
};

template <class Read>
TOutcome Outcome(Read read) {
  TOutcome o;
  try {
    o.Count = read();
  } catch (const qv::GIFException& e) {
    o.Error = e.what();
  }
  return o;
}

// A short input may still claim frames of many megapixels; keep each run small.
void KeepSmall(qv::TGIFImage& image) {
  image.Images().MaxLoadBytes = int64_t{1} << 26;
  image.OnWarning = [](qv::TGIFPersistent*, qv::TGIFSeverity, const std::string&) {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  std::FILE* f = std::fopen(FileName(), "wb");
  Check(f != nullptr, "cannot write the file");
  Check(size == 0 || std::fwrite(data, 1, size, f) == size, "short write");
  std::fclose(f);

  const TOutcome fromFile = Outcome([] { return qv::GIFFrameCount(FileName()); });
  const TOutcome fromMemory = Outcome([&] {
    qv::TMemoryByteStream stream(bytes);
    return qv::GIFFrameCount(stream);
  });
  Check(fromFile.Count == fromMemory.Count && fromFile.Error == fromMemory.Error,
        "frame count from the file differs: " + fromFile.Error + " / " + fromMemory.Error);

  const TOutcome loadedFromFile = Outcome([] {
    qv::TGIFImage image;
    KeepSmall(image);
    image.LoadFromFile(FileName());
    return image.Images().Count();
  });
  const TOutcome loadedFromMemory = Outcome([&] {
    qv::TGIFImage image;
    KeepSmall(image);
    qv::TMemoryByteStream stream(bytes);
    image.LoadFromStream(stream);
    return image.Images().Count();
  });
  Check(loadedFromFile.Count == loadedFromMemory.Count &&
            loadedFromFile.Error == loadedFromMemory.Error,
        "load from the file differs: " + loadedFromFile.Error + " / " + loadedFromMemory.Error);
  return 0;
}
