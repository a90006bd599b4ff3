#include "app/image_files_win.h"

#include <gtest/gtest.h>

#include "app/image_encoding.h"
#include "platform/os/sys_error_win.h"
#include "tests/support/probe_controls_win.h"
#include "tests/support/test_paths.h"
#include "tests/support/ui_test_support_win.h"

namespace qv::test {
namespace {

using WindowCapture = TUiTest;

TEST_F(WindowCapture, CopiesTheWholeWindowAsOpaquePixels) {
  auto* form = new TTestForm(App.get(), 120, 90);
  form->SetColor(RGB(200, 30, 30));
  auto* probe = new TProbeControl(form, "probe", RGB(30, 60, 210));
  probe->SetParent(form);
  probe->SetBounds(60, 45, 40, 30);
  form->Show();
  Pump(150);
  TDibSection bitmap(3, 3);
  CaptureWindow(form->Handle(), bitmap);
  ASSERT_EQ(bitmap.Width(), 120);
  ASSERT_EQ(bitmap.Height(), 90);
  const TPixelView& v = bitmap.View();
  EXPECT_PIXEL_NEAR(v.At(5, 5), 0xC81E1Eu, 4);
  EXPECT_PIXEL_NEAR(v.At(59, 44), 0xC81E1Eu, 4);
  EXPECT_PIXEL_NEAR(v.At(60, 45), 0x1E3CD2u, 4);
  EXPECT_PIXEL_NEAR(v.At(99, 74), 0x1E3CD2u, 4);
  EXPECT_PIXEL_NEAR(v.At(100, 75), 0xC81E1Eu, 4);
  for (int y = 0; y < v.Height; y += 7)
    for (int x = 0; x < v.Width; x += 7) ASSERT_EQ(PixelAlpha(v.At(x, y)), 255u) << x << "," << y;
}

TEST_F(WindowCapture, IncludesTheFrameOfAFramedWindow) {
  auto* form = new TForm(App.get());
  form->BorderStyle = TFormBorderStyle::bsSingle;
  form->SetBounds(100, 100, 260, 180);
  form->Show();
  Pump(100);
  RECT window{}, client{};
  GetWindowRect(form->Handle(), &window);
  GetClientRect(form->Handle(), &client);
  TDibSection bitmap;
  CaptureWindow(form->Handle(), bitmap);
  EXPECT_EQ(bitmap.Width(), window.right - window.left);
  EXPECT_EQ(bitmap.Height(), window.bottom - window.top);
  EXPECT_GT(bitmap.Height(), client.bottom);
}

TEST_F(WindowCapture, AWindowThatIsGoneFailsAndLeavesTheBitmap) {
  TDibSection bitmap(4, 4);
  auto* form = new TTestForm(App.get());
  const HWND gone = form->Handle();
  delete form;
  for (HWND window : {gone, static_cast<HWND>(nullptr)}) {
    EXPECT_THROW(CaptureWindow(window, bitmap), EOSError);
    EXPECT_EQ(bitmap.Width(), 4);
  }
}

// A 40x30 picture: left half red, right half blue, opaque.
TDibSection TwoHalves() {
  TDibSection bitmap(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) bitmap.View().At(x, y) = x < 20 ? 0xFFD02020u : 0xFF2040D0u;
  return bitmap;
}

class ImageFileNames : public ::testing::Test {
 protected:
  TGdiPlusSession GdiPlus;
  TTempFolder Folder;
};

TEST_F(ImageFileNames, SavesUnderTheFirstFreeNameAFileThatDecodesBack) {
  const TDibSection picture = TwoHalves();
  const std::string folder = Folder.File("Screen Images");  // made when missing
  const struct {
    int SaveIndex;
    const char* Ext;
    int Tolerance;
  } formats[] = {{2, ".png", 0}, {3, ".jpg", 24}, {4, ".bmp", 0}, {1, ".gif", 40}};
  for (const auto& f : formats) {
    for (int n = 1; n <= 2; ++n) {
      const std::string name = MakeImageFileName(picture, f.SaveIndex, folder, "_", "Qvarlix");
      EXPECT_EQ(name, folder + "\\Qvarlix_" + std::to_string(n) + f.Ext);
      Gdiplus::Bitmap decoded(ToWide(name).c_str());
      ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok) << name;
      EXPECT_EQ(decoded.GetWidth(), 40u) << name;
      EXPECT_EQ(decoded.GetHeight(), 30u) << name;
      Gdiplus::Color left, right;
      decoded.GetPixel(5, 15, &left);
      decoded.GetPixel(34, 15, &right);
      EXPECT_PIXEL_NEAR(left.GetValue(), 0xD02020u, f.Tolerance) << name;
      EXPECT_PIXEL_NEAR(right.GetValue(), 0x2040D0u, f.Tolerance) << name;
      EXPECT_EQ(left.GetA(), 255) << name;
    }
  }
}

TEST_F(ImageFileNames, AnEmptyBitmapWritesNothing) {
  const TDibSection empty;
  EXPECT_ANY_THROW(MakeImageFileName(empty, 2, Folder.File("out"), "_", "Qvarlix"));
  EXPECT_FALSE(std::filesystem::exists(Folder.Path() / "out" / "Qvarlix_1.png"));
}

}  // namespace
}  // namespace qv::test
