#include "online/upload_form.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(UploadForm, EachStateShowsItsControls) {
  using S = TUploadFormState;
  // bar, link, notice, animation, foot, cancel, link buttons, system menu, "uploaded"
  const struct {
    S State;
    TUploadFormView View;
  } cases[] = {
      {S::ufsUploading, {true, false, false, false, true, true, false, true, false}},
      {S::ufsRetrying, {true, false, true, false, true, true, false, true, false}},
      {S::ufsDone, {false, true, false, false, true, false, true, true, true}},
      // The animation and Cancel: no button can start a second request meanwhile.
      {S::ufsDeleting, {false, false, false, true, true, true, false, false, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadFormView(c.State), c.View) << int(c.State);
}

// A bar only while part of the body is out; a marquee before (nothing known yet)
// and after (the server's turn), never a full bar that stands still.
TEST(UploadForm, ProgressCountsTheBodyAndRunsAsMarqueeAroundIt) {
  TUploadProgress p;
  EXPECT_TRUE(p.Marquee);  // not even connected
  p.WorkBegin(TWorkMode::wmWrite, 4000);
  EXPECT_TRUE(p.Marquee);
  EXPECT_EQ(p.Max, 4000);
  EXPECT_EQ(p.Position, 0);
  p.Work(TWorkMode::wmWrite, 1500);
  EXPECT_FALSE(p.Marquee);
  EXPECT_EQ(p.Position, 1500);
  p.Work(TWorkMode::wmWrite, 9000);  // never past the end
  EXPECT_EQ(p.Position, 4000);
  EXPECT_TRUE(p.Marquee);
  p.WorkBegin(TWorkMode::wmRead, 0);
  EXPECT_TRUE(p.Marquee);
  p.Work(TWorkMode::wmRead, 10);  // reading moves nothing
  EXPECT_EQ(p.Position, 4000);

  // A retry runs as a marquee until the next body is on its way.
  TUploadProgress retry;
  retry.Retry();
  EXPECT_TRUE(retry.Marquee);
  retry.WorkBegin(TWorkMode::wmWrite, 0);  // an empty body still gets a valid range
  EXPECT_EQ(retry.Max, 1);
  retry.Work(TWorkMode::wmWrite, 0);
  EXPECT_TRUE(retry.Marquee);
}

TEST(UploadForm, CentredIn) {
  EXPECT_EQ(CentredIn(362, 249), 56);
}

}  // namespace
}  // namespace qv
