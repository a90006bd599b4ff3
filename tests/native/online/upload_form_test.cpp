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
      // Only the animation: no button can start a second request meanwhile.
      {S::ufsDeleting, {false, false, false, true, false, false, false, false, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(UploadFormView(c.State), c.View) << int(c.State);
}

TEST(UploadForm, ProgressCountsTheBodyThenRunsAsMarquee) {
  TUploadProgress p;
  p.WorkBegin(TWorkMode::wmWrite, 4000);
  EXPECT_FALSE(p.Marquee);
  EXPECT_EQ(p.Max, 4000);
  EXPECT_EQ(p.Position, 0);
  p.Work(TWorkMode::wmWrite, 1500);
  EXPECT_EQ(p.Position, 1500);
  p.Work(TWorkMode::wmWrite, 9000);  // never past the end
  EXPECT_EQ(p.Position, 4000);
  p.WorkBegin(TWorkMode::wmRead, 0);
  EXPECT_TRUE(p.Marquee);
  p.Work(TWorkMode::wmRead, 10);  // reading moves nothing
  EXPECT_EQ(p.Position, 4000);

  // A retry runs as a marquee until the next body starts.
  TUploadProgress retry;
  retry.Retry();
  EXPECT_TRUE(retry.Marquee);
  retry.WorkBegin(TWorkMode::wmWrite, 0);  // an empty body still gets a valid range
  EXPECT_FALSE(retry.Marquee);
  EXPECT_EQ(retry.Max, 1);
}

TEST(UploadForm, FinalErrorNamesTheServiceOrTheFailure) {
  EXPECT_EQ(FinalErrorText("Failed.", "Out of service.", true, "HTTP 500"), "Out of service.");
  EXPECT_EQ(FinalErrorText("Failed.", "Out of service.", false, "Cannot connect"),
            "Failed.\r\nCannot connect");
  EXPECT_EQ(CentredIn(362, 249), 56);
}

}  // namespace
}  // namespace qv
