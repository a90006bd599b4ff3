// What the encoder reads frame files into goes back to the system once a run has ended, also
// a run whose frame files another process broke.
#include "recording/engine/gif_frame_encoder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "recording/engine/error_manager.h"
#include "tests/support/private_bytes_win.h"
#include "tests/support/test_paths.h"

namespace qv {
namespace {

TEST(TGIFEncoderWin, ARunOfBrokenFrameFilesGivesBackTheBuffersItReadFramesInto) {
  test::TTempFolder folder;
  // A full-HD frame file that the reader refuses only once it has read all of it: it says
  // its pixels are compressed.
  const std::string file = folder.File("0.bmp");
  TFrameBitmap(1920, 1080, 32).SaveToFile(file);
  std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).seekp(30).put(1);
  for (const int concurrency : {1, 4}) {
    SCOPED_TRACE(concurrency);
    std::vector<std::unique_ptr<TFrameStream>> frames;
    for (int i = 0; i < 8; ++i) {
      frames.push_back(std::make_unique<TFrameStream>(fstDisk));
      frames.back()->FileWritten(file);
    }
    TErrorManager errors;
    std::vector<std::string> reports;
    errors.OnException = [&](TObject*, const std::exception& e) { reports.push_back(e.what()); };
    TGIFEncoder encoder;
    encoder.SetErrorManager(&errors);
    encoder.Concurrency = concurrency;
    for (const auto& frame : frames) encoder.AddToFrameList(frame.get());
    const int64_t before = OwnPrivateBytes();
    ASSERT_TRUE(encoder.SendStarterSignal());
    encoder.SendFinalizerSignal(true);
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_EQ(encoder.LostFrames(), 8);  // each left out, none ends the run
    // Each buffer is a frame file of 8 MB.
    EXPECT_LT(OwnPrivateBytes() - before, int64_t{4} << 20) << "kept after the run";
  }
}

}  // namespace
}  // namespace qv
