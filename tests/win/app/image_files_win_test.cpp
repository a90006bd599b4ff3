/*
 * Tests copying a window into a bitmap and saving pictures under free file names. The capture
 * tests show a real form, let its messages run and compare the copied size and pixels with what
 * the form drew. The saving tests decode the written files with GDI+, which their fixture keeps
 * running, and check which leftover temporary files a save removes from its folder.
 */
#include "app/image_files_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
  // The child covers x 60 to 99 and y 45 to 74. The checks below read its first and last pixels
  // and the form's pixels just outside them.
  probe->SetBounds(60, 45, 40, 30);
  form->Show();
  // The form and its child paint while messages are handled, so a capture without this wait could
  // miss their colours.
  Pump(150);
  // The size is wrong on purpose: the capture has to give the bitmap the window's own size.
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
  // A client rectangle starts at 0, so its bottom is the client height; the frame must make the
  // capture taller.
  EXPECT_GT(bitmap.Height(), client.bottom);
}

TEST_F(WindowCapture, AWindowThatIsGoneFailsAndLeavesTheBitmap) {
  TDibSection bitmap(4, 4);
  auto* form = new TTestForm(App.get());
  // The handle is read while the form exists; after the delete it names no window.
  const HWND gone = form->Handle();
  delete form;
  for (HWND window : {gone, static_cast<HWND>(nullptr)}) {
    EXPECT_THROW(CaptureWindow(window, bitmap), EOSError);
    // A failed capture must not have resized the bitmap.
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

// The session lasts for the whole test because the tests decode files with GDI+ themselves.
class ImageFileNames : public ::testing::Test {
 protected:
  TGdiPlusSession GdiPlus;
  TTempFolder Folder;
};

TEST_F(ImageFileNames, SavesUnderTheFirstFreeNameAFileThatDecodesBack) {
  const TDibSection picture = TwoHalves();
  const std::string folder = Folder.File("Screen Images");  // made when missing
  // The index selects the format. PNG and BMP must match exactly, JPEG is lossy and GIF is limited
  // to a palette, so these two get a tolerance.
  const struct {
    int SaveIndex;
    const char* Ext;
    int Tolerance;
  } formats[] = {{2, ".png", 0}, {3, ".jpg", 24}, {4, ".bmp", 0}, {1, ".gif", 40}};
  for (const auto& f : formats) {
    // The second pass finds number 1 taken and must use 2. Each extension counts by itself:
    // Qvarlix_1.jpg is still free after Qvarlix_1.png was written.
    for (int n = 1; n <= 2; ++n) {
      const std::string name = MakeImageFileName(picture, f.SaveIndex, folder, "_", "Qvarlix");
      EXPECT_EQ(name, folder + "\\Qvarlix_" + std::to_string(n) + f.Ext);
      // GDI+ keeps the file open until this object goes at the end of the pass, which does not
      // hinder the next save under another name.
      Gdiplus::Bitmap decoded(ToWide(name).c_str());
      ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok) << name;
      EXPECT_EQ(decoded.GetWidth(), 40u) << name;
      EXPECT_EQ(decoded.GetHeight(), 30u) << name;
      Gdiplus::Color left, right;
      // Both points are well away from the seam at x = 20, where lossy formats mix the two
      // colours.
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
  // Not even an empty file may take up the first name.
  EXPECT_FALSE(std::filesystem::exists(Folder.Path() / "out" / "Qvarlix_1.png"));
}

// A file's time as of a day long before this run.
void MakeOld(const std::string& file) {
  // Only the right to change attributes is requested. Backup semantics are needed to open a
  // folder, as one of the aged entries is.
  const HANDLE h = CreateFileW(PathFromUtf8(file).wstring().c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << file;
  // The third field is the day of the week, which the conversion ignores, so 0 will do.
  SYSTEMTIME day{2020, 5, 0, 4, 12, 0, 0, 0};
  FILETIME old{};
  SystemTimeToFileTime(&day, &old);
  // Creation, access and write time are all set, so the file looks old by whichever one is read.
  EXPECT_TRUE(SetFileTime(h, &old, &old, &old));
  CloseHandle(h);
}

// What a crash left between the write and the rename goes when the program next saves in
// that folder: its own files of that kind from before this run, and nothing else.
TEST_F(ImageFileNames, ASaveRemovesTheProgramsStaleFilesBesideItAndNobodyElses) {
  const std::string folder = Folder.File("saves");
  std::filesystem::create_directories(PathFromUtf8(folder));
  const auto in = [&](const char* name) { return folder + "\\" + name; };
  // The names to be removed have a leading tilde, an image extension in either case, a number and
  // .tmp.
  const char* stale[] = {"~shot.png.1.tmp", "~Photo.JPG.2.tmp", "~rec.gif.1.tmp"};
  // Each of these lacks one condition: an image extension, the number, both of them, or the tilde.
  // The last has the right name but is held open during the save.
  const char* kept[] = {"~notes.txt.1.tmp", "~shot.png.tmp", "~WRL0001.tmp", "shot.png.1.tmp",
                        "~held.png.1.tmp"};
  for (const char* name : stale) WriteBytes(in(name), std::string("half a picture"));
  for (const char* name : kept) WriteBytes(in(name), std::string("someone's"));
  // A folder with a matching name must stay too.
  std::filesystem::create_directories(PathFromUtf8(in("~dir.png.1.tmp")));
  // Ageing comes after the writing, which would set the time to now again.
  for (const char* name :
       {"~shot.png.1.tmp", "~Photo.JPG.2.tmp", "~rec.gif.1.tmp", "~notes.txt.1.tmp",
        "~shot.png.tmp", "~WRL0001.tmp", "shot.png.1.tmp", "~held.png.1.tmp", "~dir.png.1.tmp"})
    MakeOld(in(name));
  // Written after the ageing, so only its time sets it apart from the stale files.
  WriteBytes(in("~now.png.1.tmp"), std::string("this run's"));  // another save's, now
  // Held open as a writer holds it.
  const HANDLE held = CreateFileW(PathFromUtf8(in("~held.png.1.tmp")).wstring().c_str(),
                                  GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The handle shares nothing, so Windows refuses to delete the file while it is open.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  // This save triggers the removal and must succeed although one leftover cannot be deleted.
  WriteFileBytes(in("shot.png"), {1, 2, 3});
  CloseHandle(held);

  for (const char* name : stale)
    EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(in(name)))) << name << " stayed";
  for (const char* name : kept)
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(in(name)))) << name << " went";
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(in("~dir.png.1.tmp"))));
  EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(in("~now.png.1.tmp"))));
  EXPECT_EQ(ReadBytes<std::vector<uint8_t>>(in("shot.png")), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace qv::test
